#pragma once
// A machine behind a network that lets it reach the host and nobody else (a
// firewall between it and the other members, a wireless network that keeps
// its clients apart): the game's own UDP transport, with every packet of a
// link that does not lead to the host's game port lost, both ways. The links
// themselves come up; nothing the sessions say on them arrives.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/net_transport.h"

class HostOnlyTransport : public NetTransport {
 public:
  HostOnlyTransport(std::unique_ptr<NetTransport> inner, uint16_t hostPort)
      : inner_(std::move(inner)), hostPort_(hostPort) {}

  bool Listen(const std::string& sessionName) override { return inner_->Listen(sessionName); }
  void Discover(std::vector<NetSessionInfo>* out, uint32_t waitMs) override { inner_->Discover(out, waitMs); }
  void AskSessions() override { inner_->AskSessions(); }
  void TakeAnswers(std::vector<NetSessionInfo>* out) override { inner_->TakeAnswers(out); }
  int Connect(const NetSessionInfo& session) override { return inner_->Connect(session); }
  uint16_t LocalPort() const override { return inner_->LocalPort(); }
  NetSessionInfo RemoteAddress(int link) const override { return inner_->RemoteAddress(link); }
  bool Send(int link, const uint8_t* data, size_t size) override {
    if (!ToHost(link)) {
      ++lost_;
      return true;  // gone on the way, as far as the sender can tell
    }
    return inner_->Send(link, data, size);
  }
  bool Poll(NetTransportEvent* event) override {
    while (inner_->Poll(event)) {
      if (event->kind != NetTransportEvent::kReceived || ToHost(event->link)) return true;
      ++lost_;
    }
    return false;
  }
  void Disconnect(int link) override { inner_->Disconnect(link); }
  void DisconnectAfterSending(int link) override { inner_->DisconnectAfterSending(link); }
  void Flush() override { inner_->Flush(); }
  int WaitForTraffic(uint32_t ms) override { return inner_->WaitForTraffic(ms); }
  void Close() override { inner_->Close(); }

  int lost() const { return lost_; }

 private:
  bool ToHost(int link) const { return inner_->RemoteAddress(link).port == hostPort_; }

  std::unique_ptr<NetTransport> inner_;
  uint16_t hostPort_;
  int lost_ = 0;
};
