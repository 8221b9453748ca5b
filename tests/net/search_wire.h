#pragma once
// The session search's datagrams as anyone on the network can write them:
// a question, an answer with any port, name and token, reading an answer,
// asking a host's search port as a neighbour does, and a flood of questions.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/net/enet_test_util.h"

namespace searchwire {

using Bytes = std::vector<uint8_t>;

inline Bytes Question() {
  Bytes q(26, 0);
  std::memcpy(q.data(), "KLQ1", 4);
  return q;
}

inline Bytes Answer(uint16_t gamePort, const std::string& name, uint32_t token) {
  Bytes a = {'K', 'L', 'R', '1', static_cast<uint8_t>(gamePort), static_cast<uint8_t>(gamePort >> 8)};
  a.insert(a.end(), name.begin(), name.end());
  a.push_back(0);
  for (int b = 0; b < 4; ++b) a.push_back(static_cast<uint8_t>(token >> (8 * b)));
  return a;
}

// An answer that echoes a word, as the host echoes the word of a question
// that carries one (a forger can only guess it).
inline Bytes AnswerEchoing(uint16_t gamePort, const std::string& name, uint32_t token, uint32_t word) {
  Bytes a = Answer(gamePort, name, token);
  for (int b = 0; b < 4; ++b) a.push_back(static_cast<uint8_t>(word >> (8 * b)));
  return a;
}

struct Heard {
  std::string name;
  uint16_t port = 0;
  uint32_t token = 0;
};

inline bool ReadAnswer(const uint8_t* d, size_t n, Heard* out) {
  if (n < 7 || std::memcmp(d, "KLR1", 4) != 0) return false;
  out->port = static_cast<uint16_t>(d[4] | (d[5] << 8));
  const size_t len = strnlen(reinterpret_cast<const char*>(d + 6), n - 6);
  out->name.assign(reinterpret_cast<const char*>(d + 6), len);
  const size_t at = 6 + len + 1;
  out->token = 0;
  if (n >= at + 4)
    out->token = static_cast<uint32_t>(d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) |
                                       (static_cast<uint32_t>(d[at + 3]) << 24));
  return true;
}

// Asks the search port at 127.0.0.1 from socket s, as anyone on the network
// can, and waits up to a second for the answer. `serve` runs the host where
// nobody else does.
template <typename Serve>
bool AskHost(int s, int searchPort, Heard* out, Serve serve) {
  const Bytes q = Question();
  sockaddr_in to = LoopbackAddress("127.0.0.1", searchPort);
  for (int attempt = 0; attempt < 5; ++attempt) {
    sendto(s, q.data(), q.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < until) {
      serve();
      uint8_t buf[128];
      const ssize_t n = recv(s, buf, sizeof buf, 0);
      if (n > 0 && ReadAnswer(buf, static_cast<size_t>(n), out)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  return false;
}

// Questions to the search port at 127.0.0.1:`searchPort` from `addresses`
// addresses (127.0.1.1 on, standing for other machines), each `perSecond`
// times a second, far beyond their share of answers: on a thread of its own
// until Stop or the end of the scope.
class QuestionFlood {
 public:
  QuestionFlood(int searchPort, int addresses, int perSecond)
      : flooders_(Open(addresses)), next_(std::chrono::steady_clock::now()),
        thread_([this, searchPort, perSecond] {
          const Bytes question = Question();
          const sockaddr_in to = LoopbackAddress("127.0.0.1", searchPort);
          for (int f : flooders_)
            sendto(f, question.data(), question.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
          ++rounds_;
          next_ += std::chrono::milliseconds(1000 / perSecond);
          std::this_thread::sleep_until(next_);
        }) {}
  QuestionFlood(const QuestionFlood&) = delete;
  QuestionFlood& operator=(const QuestionFlood&) = delete;
  ~QuestionFlood() {
    Stop();
    for (int f : flooders_)
      if (f >= 0) close(f);
  }
  // Whether every address has its socket.
  bool ok() const {
    for (int f : flooders_)
      if (f < 0) return false;
    return true;
  }
  // Rounds of questions sent so far, one from every address each.
  int rounds() const { return rounds_; }
  void Stop() { thread_.Stop(); }

 private:
  static std::vector<int> Open(int addresses) {
    std::vector<int> out;
    for (int a = 1; a <= addresses; ++a) out.push_back(NonBlockingUdp(("127.0.1." + std::to_string(a)).c_str()));
    return out;
  }

  const std::vector<int> flooders_;
  std::chrono::steady_clock::time_point next_;
  std::atomic<int> rounds_{0};
  Background thread_;
};

}  // namespace searchwire
