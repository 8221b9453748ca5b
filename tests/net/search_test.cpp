// The session search when a neighbour on the network lies to it or floods
// the host with questions. Anyone can answer a search, from his own address
// or a forged one, and copy what the real host answers; the session list
// must still show the real host once, at its own address and game port,
// under its own name, within 3 s of the search. The host and the searcher
// are this machine (127.0.0.1); the neighbour speaks from 127.0.0.5 and the
// flood from 127.0.1.x, which stand for other machines on the network.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/net/enet_test_util.h"
#include "tests/net/net_test_util.h"
#include "tests/net/search_wire.h"

namespace {

using namespace searchwire;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr char kHostName[] = "HOSTY";
constexpr char kNeighbour[] = "127.0.0.5";
constexpr int kFloodAddresses = 200;
constexpr int kFloodPerSecond = 20;  // each address, far beyond its share of answers
// How many rows one answering address may take: "a few".
constexpr size_t kRowsPerAddress = 4;

enum Attack : unsigned {
  kCopiedToken = 1,   // the neighbour answers with the host's port and token, and a name of his own
  kSecondToken = 2,   // an answer from the host's own address, for its port, with another token
  kForgedTokens = 4,  // the neighbour answers with 40 sessions of his own making
  kQuestionFlood = 8  // 200 addresses ask the host far beyond their share
};

struct AttackCase {
  const char* name;
  unsigned attacks;
};

void PrintTo(const AttackCase& c, std::ostream* os) { *os << c.name; }

class SessionSearchUnderAttack : public ::testing::TestWithParam<AttackCase> {};

// What the session list showed at one look.
struct Look {
  int ms;  // since the search began
  std::vector<NetSessionInfo> rows;
};

std::string Describe(const std::vector<NetSessionInfo>& rows) {
  std::ostringstream s;
  for (const NetSessionInfo& r : rows) s << " [" << r.name << " " << r.address << ":" << r.port << "]";
  return s.str();
}

TEST_P(SessionSearchUnderAttack, TheRealHostIsListedOnceAtItsOwnAddress) {
  const AttackCase& c = GetParam();
  const int port = FreePortPair();
  ASSERT_NE(port, 0);
  const std::string store = WriteLoopbackSettings(port, false);  // the broadcast and this machine are asked
  struct Cleanup {
    std::string store;
    std::vector<int> sockets;
    ~Cleanup() {
      for (int s : sockets)
        if (s >= 0) close(s);
      std::filesystem::remove_all(std::filesystem::path(store).parent_path());
      RegSetStorePath("");
    }
  } cleanup{store, {}};
  auto socketAt = [&](const char* ip, int p = 0, bool shared = false) {
    const int s = NonBlockingUdp(ip, p, shared);
    cleanup.sockets.push_back(s);
    return s;
  };

  auto hostT = MakeEnetTransport();
  ASSERT_TRUE(hostT);
  ASSERT_TRUE(hostT->Listen(kHostName));
  PolledTransport server(hostT.get());

  // The neighbour asks the host like anybody, and hears the search's
  // broadcasts as every machine on the network does.
  const int speaker = socketAt(kNeighbour);
  const int fromHostAddress = socketAt("127.0.0.1");
  const int ear = socketAt("127.255.255.255", port + 1, true);
  ASSERT_GE(speaker, 0);
  ASSERT_GE(fromHostAddress, 0);
  ASSERT_GE(ear, 0);
  Heard real;
  ASSERT_TRUE(AskHost(speaker, port + 1, &real, [] {}));
  ASSERT_EQ(real.name, kHostName);
  ASSERT_EQ(real.port, port);
  ASSERT_NE(real.token, 0u);

  std::vector<std::pair<int, Bytes>> lies;  // from which socket, what
  if (c.attacks & kCopiedToken) lies.push_back({speaker, Answer(real.port, "RENAMED", real.token)});
  if (c.attacks & kSecondToken) lies.push_back({fromHostAddress, Answer(real.port, kHostName, ~real.token)});
  if (c.attacks & kForgedTokens)
    for (int i = 0; i < 40; ++i)
      lies.push_back({speaker, Answer(static_cast<uint16_t>(40000 + i), "FORGED" + std::to_string(i), 1000u + i)});
  Background neighbour([&] {
    pollfd p{ear, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) return;
    uint8_t buf[64];
    sockaddr_in asker{};
    socklen_t len = sizeof asker;
    const ssize_t n = recvfrom(ear, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&asker), &len);
    if (n < 4 || std::memcmp(buf, "KLQ1", 4) != 0) return;
    // At once, to be first, and again once the host has answered, to be last.
    for (int round = 0; round < 2; ++round) {
      if (round == 1) std::this_thread::sleep_for(30ms);
      for (const auto& [from, d] : lies) sendto(from, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&asker), len);
    }
  });

  std::optional<QuestionFlood> flood;
  if (c.attacks & kQuestionFlood) {
    flood.emplace(port + 1, kFloodAddresses, kFloodPerSecond);
    ASSERT_TRUE(flood->ok());
    // The flood is under way before the search: half a second of it.
    const auto floodIn = Clock::now() + 5s;
    while (flood->rounds() < kFloodPerSecond / 2 && Clock::now() < floodIn) std::this_thread::sleep_for(10ms);
    ASSERT_GE(flood->rounds(), kFloodPerSecond / 2);
  }

  // The search as the session list makes it: once when the list opens,
  // then kept up to date while it is shown.
  NetSession seeker;
  ASSERT_EQ(seeker.SelectProvider(1, 0), kNetOk);
  const auto began = Clock::now();
  auto ms = [&] { return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count()); };
  std::vector<Look> looks;
  auto look = [&] {
    Look l{ms(), {}};
    for (int i = 0; seeker.FoundSession(i); ++i) l.rows.push_back(*seeker.FoundSession(i));
    looks.push_back(l);
  };
  seeker.EnumSessions();
  look();
  while (ms() < 3000) {
    seeker.RefreshSessions();
    look();
    std::this_thread::sleep_for(50ms);
  }
  if (flood) flood->Stop();
  neighbour.Stop();
  seeker.Close();
  server.Stop();

  // The host is right in a look when it has one row at its own address and
  // port, under its own name.
  auto right = [&](const Look& l) {
    int mine = 0;
    bool named = true;
    for (const NetSessionInfo& r : l.rows) {
      if (r.address != "127.0.0.1" || r.port != port) continue;
      ++mine;
      named &= r.name == kHostName;
    }
    return mine == 1 && named;
  };
  size_t first = 0;
  while (first < looks.size() && !right(looks[first])) ++first;
  int rightLooks = 0;
  for (const Look& l : looks) rightLooks += right(l) ? 1 : 0;
  const std::string summary = "the host was right in " + std::to_string(rightLooks) + " looks of " +
                              std::to_string(looks.size()) + "; the last look:" + Describe(looks.back().rows);
  ASSERT_LT(first, looks.size()) << summary;
  EXPECT_LE(looks[first].ms, 3000) << summary;
  // Once there, it stays: no later answer renames it, points it elsewhere
  // or lists it twice.
  size_t wrong = first;
  while (wrong < looks.size() && right(looks[wrong])) ++wrong;
  if (wrong < looks.size())
    ADD_FAILURE() << "at " << looks[wrong].ms << " ms:" << Describe(looks[wrong].rows) << "; " << summary;
  size_t most = 0;
  std::string where;
  for (const Look& l : looks) {
    std::map<std::string, size_t> perAddress;
    for (const NetSessionInfo& r : l.rows) ++perAddress[r.address];
    for (const auto& [address, rows] : perAddress)
      if (rows > most) {
        most = rows;
        where = address + " at " + std::to_string(l.ms) + " ms";
      }
  }
  EXPECT_LE(most, kRowsPerAddress) << where << "; " << summary;
}

INSTANTIATE_TEST_SUITE_P(
    Loopback, SessionSearchUnderAttack,
    ::testing::Values(AttackCase{"CopiedToken", kCopiedToken}, AttackCase{"SecondTokenFromTheHostsAddress", kSecondToken},
                      AttackCase{"FortyForgedTokens", kForgedTokens},
                      AttackCase{"QuestionFloodFrom200Addresses", kQuestionFlood},
                      AttackCase{"QuestionFloodAndCopiedToken", kQuestionFlood | kCopiedToken}),
    [](const ::testing::TestParamInfo<AttackCase>& info) { return std::string(info.param.name); });

// The host's own token, as an answer to a question from this machine.
uint32_t OwnToken(NetTransport* host, int searchPort) {
  const int s = NonBlockingUdp("127.0.0.1");
  Heard heard;
  NetTransportEvent ev;
  const bool ok = AskHost(s, searchPort, &heard, [&] {
    while (host->Poll(&ev)) {
    }
  });
  close(s);
  return ok ? heard.token : 0;
}

// Two hosts started in the same second on two machines alike draw tokens of
// their own. Here the two machines are this process and a copy forked from
// it, whose memory is laid out alike: a token made of the time and where
// something lives in memory came out the same for both, and the searcher
// would have taken the two hosts for one.
TEST(SessionSearch, HostsStartedTogetherDrawTokensOfTheirOwn) {
  const int ports[2] = {FreePortPair(), FreePortPair()};
  ASSERT_NE(ports[0], 0);
  ASSERT_NE(ports[1], 0);
  ASSERT_GT(std::abs(ports[0] - ports[1]), 1);
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("kel_twins_" + std::to_string(getpid()));
  std::string stores[2];
  for (int i = 0; i < 2; ++i) {
    fs::create_directories(dir / std::to_string(i));
    stores[i] = (dir / std::to_string(i) / "settings.ini").string();  // paths of one length
    RegSetStorePath(stores[i]);
    RegWriteInt(kRegConfig, "NETPORT", ports[i]);
    RegWriteString(kRegConfig, "NETBIND", "127.0.0.1");
    RegWriteString(kRegConfig, "NETBROADCAST", "");
  }
  RegSetStorePath("");
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // From here on both copies do the same, each with its own settings.
  const int me = child == 0 ? 1 : 0;
  RegSetStorePath(stores[me]);
  auto host = MakeEnetTransport();
  const bool listening = host && host->Listen("TWIN");
  const uint32_t token = listening ? OwnToken(host.get(), ports[me] + 1) : 0;
  host.reset();
  if (child == 0) {
    (void)!write(pipeFds[1], &token, sizeof token);
    _exit(0);
  }
  close(pipeFds[1]);
  uint32_t childToken = 0;
  pollfd p{pipeFds[0], POLLIN, 0};
  const bool heard = poll(&p, 1, 10000) > 0 && read(pipeFds[0], &childToken, sizeof childToken) == sizeof childToken;
  close(pipeFds[0]);
  waitpid(child, nullptr, 0);
  RegSetStorePath("");
  fs::remove_all(dir);
  ASSERT_TRUE(heard);
  EXPECT_NE(token, 0u);
  EXPECT_NE(childToken, 0u);
  EXPECT_NE(token, childToken);
}

}  // namespace
