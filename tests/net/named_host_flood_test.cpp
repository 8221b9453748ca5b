// The host a player names by its address, over real UDP on this machine
// while neighbours flood the search: forged answers from ten addresses
// (127.0.0.2 to .11, each more sessions than a list keeps, some claiming the
// host's game port or name) and from the host's own address under another
// name, and questions from 200 addresses (127.0.1.x) far beyond their
// share. The typed host's row is first in every look, under the typed text
// until the host's own answer names it and never under another name, and
// the player is in the host's lobby within 5 s of typing the address (his
// Enter put off by as much as a busy machine delays the host's answer).
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/net/enet_test_util.h"
#include "tests/net/net_test_util.h"
#include "tests/net/search_wire.h"

// A namespace of its own: the test programs are built several files to a
// unit, and these helpers' names are common ones.
namespace named_host_flood {

using namespace searchwire;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr char kHostName[] = "HOSTY";
constexpr int kForgers = 10;
constexpr int kForgedPerForger = 8;  // twice what one address may list
constexpr int kFloodAddresses = 200;
constexpr int kFloodPerSecond = 20;
constexpr int kJoinLimitMs = 5000;
// He looks at the list this long after typing before he presses Enter, and
// on until the host's own answer names its row and a second more: on a busy
// machine the answer may miss the first search and come with one a second
// later, or later still. The host's answer is waited for this long at most.
constexpr int kLookMs = 1500, kLookOnAfterNamedMs = 1000, kAnswerCapMs = 30000;

int MsSince(Clock::time_point t) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

std::string Describe(const NetSession& s) {
  std::ostringstream o;
  for (int i = 0; s.FoundSession(i); ++i) {
    const NetSessionInfo& r = *s.FoundSession(i);
    o << " [" << r.name << " " << r.address << ":" << r.port << "]";
  }
  return o.str();
}

struct Sockets {
  std::vector<int> all;
  ~Sockets() {
    for (int s : all)
      if (s >= 0) close(s);
  }
  int At(const std::string& ip, int port = 0, bool shared = false) {
    all.push_back(NonBlockingUdp(ip.c_str(), port, shared));
    return all.back();
  }
};

TEST(NamedHostUnderTheFlood, ListedFirstInEveryLookAndJoinedWithinFiveSeconds) {
  const int port = FreePortPair();
  ASSERT_NE(port, 0);
  const std::string store = WriteLoopbackSettings(port, false);  // nothing typed yet
  struct Cleanup {
    std::string store;
    ~Cleanup() {
      std::filesystem::remove_all(std::filesystem::path(store).parent_path());
      RegSetStorePath("");
    }
  } cleanup{store};
  Sockets sockets;

  NetSession host;
  ASSERT_EQ(host.SelectProvider(1, 0), kNetOk);
  ASSERT_EQ(host.CreateSession(kHostName), kNetOk);
  ASSERT_EQ(host.AddLocalPlayer("HOST"), 0);
  Background hostLoop([&] {
    host.Pump();
    host.WaitForTraffic(2);
  });

  // The host's token, as any neighbour can ask it, for the forgers to copy.
  const int neighbour = sockets.At("127.0.0.2");
  ASSERT_GE(neighbour, 0);
  Heard real;
  ASSERT_TRUE(AskHost(neighbour, port + 1, &real, [] {}));
  ASSERT_EQ(real.port, port);

  // The forgers hear the search's broadcasts and answer each at once, and
  // keep answering the asker ten times a second.
  std::vector<int> forgers;
  for (int f = 0; f < kForgers; ++f) {
    forgers.push_back(sockets.At("127.0.0." + std::to_string(2 + f)));
    ASSERT_GE(forgers.back(), 0);
  }
  const int fromHostAddress = sockets.At("127.0.0.1");
  const int ear = sockets.At("127.255.255.255", port + 1, true);
  ASSERT_GE(fromHostAddress, 0);
  ASSERT_GE(ear, 0);
  std::vector<std::pair<int, Bytes>> lies;
  for (int f = 0; f < kForgers; ++f) {
    lies.push_back({forgers[f], Answer(static_cast<uint16_t>(port), "IMPOSTOR", real.token)});
    lies.push_back({forgers[f], AnswerEchoing(static_cast<uint16_t>(port), kHostName, real.token, 0x5eed0000u + f)});
    for (int k = 0; k < kForgedPerForger; ++k)
      lies.push_back({forgers[f], Answer(static_cast<uint16_t>(41000 + k), "FORGED" + std::to_string(k), 900u + k)});
  }
  for (uint32_t guess = 1; guess <= 4; ++guess)  // the host's own address, a guessed word
    lies.push_back({fromHostAddress, AnswerEchoing(static_cast<uint16_t>(port), "IMPOSTOR", real.token, guess)});
  sockaddr_in asker{};
  std::atomic<bool> heardAsker{false};
  auto nextBlast = Clock::now();
  Background forging([&] {
    pollfd p{ear, POLLIN, 0};
    bool now = false;
    if (poll(&p, 1, 5) > 0) {
      uint8_t buf[64];
      sockaddr_in from{};
      socklen_t len = sizeof from;
      const ssize_t n = recvfrom(ear, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (n >= 4 && std::memcmp(buf, "KLQ1", 4) == 0) {
        asker = from;
        heardAsker = true;
        now = true;
      }
    }
    if (!heardAsker || (!now && Clock::now() < nextBlast)) return;
    nextBlast = Clock::now() + 100ms;
    for (const auto& [from, d] : lies)
      sendto(from, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&asker), sizeof asker);
  });

  QuestionFlood flood(port + 1, kFloodAddresses, kFloodPerSecond);
  ASSERT_TRUE(flood.ok());

  // The player opens the session list: the forgers hear the search and
  // their answers fill it.
  NetSession seeker;
  ASSERT_EQ(seeker.SelectProvider(1, 0), kNetOk);
  seeker.EnumSessions();
  const auto opened = Clock::now();
  while (!(heardAsker && seeker.FoundSession(kForgers - 1)) && MsSince(opened) < 5000) {
    seeker.RefreshSessions();
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(heardAsker) << "the forgers heard the search";
  ASSERT_TRUE(seeker.FoundSession(kForgers - 1)) << "the forged answers are listed:" << Describe(seeker);

  // He types the host's address and port in the ADDRESS row; the list is
  // searched again at once, and he looks at it for a second and a half, and
  // on while the host's own answer has not named its row, before he presses
  // Enter on the first row.
  const std::string typed = "127.0.0.1:" + std::to_string(port);
  RegWriteString(kRegConfig, "NETHOST", typed.c_str());
  const auto typedAt = Clock::now();
  seeker.EnumSessions();
  int looks = 0, rightLooks = 0, namedLooks = 0, firstNamedMs = -1;
  std::string wrong;
  auto look = [&] {
    ++looks;
    const NetSessionInfo* first = seeker.FoundSession(0);
    const bool placed = first && first->address == "127.0.0.1" && first->port == port;
    const bool named = placed && first->name == kHostName;
    if (named && firstNamedMs < 0) firstNamedMs = MsSince(typedAt);
    namedLooks += named ? 1 : 0;
    // Before the host's answer it shows the typed text; after it, the
    // host's name, and never again the typed text or another name.
    const bool right = placed && (named || (first->name == typed && firstNamedMs < 0));
    rightLooks += right ? 1 : 0;
    if (!right && wrong.empty()) wrong = "at " + std::to_string(MsSince(typedAt)) + " ms:" + Describe(seeker);
  };
  look();
  auto looking = [&] {
    const int ms = MsSince(typedAt);
    if (ms >= kAnswerCapMs) return false;
    return ms < kLookMs || firstNamedMs < 0 || ms < firstNamedMs + kLookOnAfterNamedMs;
  };
  while (looking()) {
    seeker.RefreshSessions();
    look();
    std::this_thread::sleep_for(50ms);
  }
  const std::string lastLook = Describe(seeker);
  const auto enterAt = Clock::now();
  const int joined = seeker.JoinSession(0);
  const double joinMs =
      std::chrono::duration<double, std::milli>(Clock::now() - enterAt).count();
  const int sinceTypedMs = MsSince(typedAt);
  const int slot = joined == kNetOk ? seeker.AddLocalPlayer("GUEST") : -1;
  flood.Stop();
  forging.Stop();
  seeker.Close();
  hostLoop.Stop();
  host.Close();

  std::printf("named host under the flood: listed first in %d looks of %d (named by its answer in %d, from %d ms); "
              "joined %.1f ms after Enter, %d ms after typing\n",
              rightLooks, looks, namedLooks, firstNamedMs, joinMs, sinceTypedMs);
  EXPECT_TRUE(wrong.empty()) << wrong;
  EXPECT_GE(firstNamedMs, 0) << "the host's own answer never named its row in " << kAnswerCapMs
                             << " ms; the last look:" << lastLook;
  ASSERT_EQ(joined, kNetOk) << "the last look:" << lastLook;
  EXPECT_GE(slot, 1) << "in the host's lobby with a player";
  // Within 5 s of typing when he presses Enter after his second and a
  // half: the join has what is left of them, however late the answer came.
  EXPECT_LE(joinMs, kJoinLimitMs - kLookMs) << "joined " << sinceTypedMs << " ms after typing";
}

// The host echoes the word of a question that has room for it, and no
// answer is longer than its question: a forged sender address gets no more
// bytes than were sent in its name.
TEST(NamedHostUnderTheFlood, TheHostEchoesTheWordOfAQuestionWithRoomForIt) {
  const int port = FreePortPair();
  ASSERT_NE(port, 0);
  const std::string store = WriteLoopbackSettings(port, false);
  auto hostT = MakeEnetTransport();
  ASSERT_TRUE(hostT);
  ASSERT_TRUE(hostT->Listen(kHostName));  // answers of 12, 16, 20 and 26 bytes
  const int asker = NonBlockingUdp("127.0.0.3");
  ASSERT_GE(asker, 0);
  constexpr uint32_t kWord = 0xC0FFEE11u;
  struct Case {
    size_t size;
    size_t answer;  // 0: none
    bool echoed;
  };
  const Case cases[] = {{11, 0, false},  {12, 12, false}, {19, 16, false},
                        {20, 20, true},  {25, 20, true},  {26, 26, true},
                        {36, 26, true}};
  for (const Case& c : cases) {
    Bytes q(c.size, 0);
    std::memcpy(q.data(), "KLQ1", 4);
    for (int b = 0; b < 4; ++b) q[4 + b] = static_cast<uint8_t>(kWord >> (8 * b));
    const sockaddr_in to = LoopbackAddress("127.0.0.1", port + 1);
    sendto(asker, q.data(), q.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    Bytes got;
    for (int i = 0; i < 50 && got.empty(); ++i) {
      NetTransportEvent ev;
      while (hostT->Poll(&ev)) {
      }
      uint8_t buf[128];
      const ssize_t n = recv(asker, buf, sizeof buf, 0);
      if (n > 0) got.assign(buf, buf + n);
      std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(got.size(), c.answer) << c.size << " bytes asked";
    if (got.size() < 20) continue;
    uint32_t echoed = 0;
    for (int b = 0; b < 4; ++b) echoed |= static_cast<uint32_t>(got[16 + b]) << (8 * b);
    EXPECT_EQ(echoed == kWord, c.echoed) << c.size << " bytes asked";
  }
  close(asker);
  hostT.reset();
  std::filesystem::remove_all(std::filesystem::path(store).parent_path());
  RegSetStorePath("");
}

}  // namespace named_host_flood
