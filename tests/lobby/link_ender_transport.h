#pragma once
// A machine whose link to one port ends when the test says so (a file
// appears): the game's own UDP transport, which then drops its links to that
// port, so that ENet's disconnect tells the other end, and tells its own
// session that they ended, as ENet tells of a link that timed out. Both ends
// lose that link; every other link stays. (A starved machine whose link a
// busy peer timed out and disconnected meets the same.)
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "net/net_transport.h"

class LinkEnderTransport : public NetTransport {
 public:
  LinkEnderTransport(std::unique_ptr<NetTransport> inner, uint16_t port, std::string trigger)
      : inner_(std::move(inner)), port_(port), trigger_(std::move(trigger)) {}

  bool Listen(const std::string& sessionName) override { return inner_->Listen(sessionName); }
  void Discover(std::vector<NetSessionInfo>* out, uint32_t waitMs) override { inner_->Discover(out, waitMs); }
  void AskSessions() override { inner_->AskSessions(); }
  void TakeAnswers(std::vector<NetSessionInfo>* out) override { inner_->TakeAnswers(out); }
  bool NamedHost(NetSessionInfo* out) const override { return inner_->NamedHost(out); }
  int Connect(const NetSessionInfo& session) override { return Opened(inner_->Connect(session)); }
  int ConnectMember(const NetSessionInfo& member, uint32_t mark) override {
    return Opened(inner_->ConnectMember(member, mark));
  }
  void ExpectMember(uint32_t mark) override { inner_->ExpectMember(mark); }
  uint16_t LocalPort() const override { return inner_->LocalPort(); }
  NetSessionInfo RemoteAddress(int link) const override { return inner_->RemoteAddress(link); }
  bool IsOwnAddress(const std::string& address) const override { return inner_->IsOwnAddress(address); }
  bool Send(int link, const uint8_t* data, size_t size) override { return inner_->Send(link, data, size); }
  bool SendUnordered(int link, const uint8_t* data, size_t size) override {
    return inner_->SendUnordered(link, data, size);
  }
  bool Poll(NetTransportEvent* event) override {
    EndWhenTold();
    if (!ended_.empty()) {
      *event = std::move(ended_.front());
      ended_.pop_front();
      return true;
    }
    if (!inner_->Poll(event)) return false;
    if (event->kind == NetTransportEvent::kConnected) live_.insert(event->link);
    if (event->kind == NetTransportEvent::kDisconnected) live_.erase(event->link);
    return true;
  }
  void LinkProven(int link) override { inner_->LinkProven(link); }
  void Disconnect(int link) override {
    live_.erase(link);
    inner_->Disconnect(link);
  }
  void DisconnectAfterSending(int link) override {
    live_.erase(link);
    inner_->DisconnectAfterSending(link);
  }
  void Flush() override { inner_->Flush(); }
  int WaitForTraffic(uint32_t ms) override {
    return ended_.empty() ? inner_->WaitForTraffic(ms) : 1;
  }
  void Close() override { inner_->Close(); }

  // How many links it ended.
  int endedLinks() const { return endedLinks_; }

 private:
  int Opened(int link) {
    if (link >= 0) live_.insert(link);
    return link;
  }

  // Looks for the test's word at most every tenth of a second; once it
  // came, every link to the port ends, once.
  void EndWhenTold() {
    if (told_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastLook_ < std::chrono::milliseconds(100)) return;
    lastLook_ = now;
    if (!std::filesystem::exists(trigger_)) return;
    told_ = true;
    std::vector<int> ending;
    for (int link : live_)
      if (inner_->RemoteAddress(link).port == port_) ending.push_back(link);
    for (int link : ending) {
      inner_->Disconnect(link);
      inner_->Flush();
      live_.erase(link);
      NetTransportEvent e;
      e.kind = NetTransportEvent::kDisconnected;
      e.link = link;
      ended_.push_back(std::move(e));
      ++endedLinks_;
    }
  }

  std::unique_ptr<NetTransport> inner_;
  uint16_t port_;
  std::string trigger_;
  std::set<int> live_;
  std::deque<NetTransportEvent> ended_;
  bool told_ = false;
  int endedLinks_ = 0;
  std::chrono::steady_clock::time_point lastLook_{};
};
