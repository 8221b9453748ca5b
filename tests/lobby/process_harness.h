#pragma once
// The harness of the lobby's process tests: copies of the game as processes
// (this test program run again, headless, as LobbyProcessChild.Machine),
// each driven by a script that plays a person at that machine and writes
// what it sees into a report, one line a happening; the parent starts them,
// waits for the lines it checks, reads records and check values out of
// them, and runs a test again inside a network namespace of its own where
// it needs addresses, raw sockets or filters of its own.
//
// What a machine reports, one line each ("<head> ... T <ms since start>"):
//   UP                      the game runs
//   STATE s MODE m SLOT n   the shell's state changed (2: an event; SLOT the
//                           slot of the machine's first player)
//   LINKPORT p              in the lobby: the port this machine takes links on
//   JOINPRESS n             the person pressed Enter on a found session (the
//                           n-th time)
//   JOINFAILED n text       that press did not join: the box it showed
//   BOX text                any box the game showed (new lines as spaces)
//   NOTICE text             the lobby's line on machines that cannot reach
//                           each other, each time it says something new
//   REMOVED text            the box of a machine the host took out because it
//                           could not reach another
//   UNLINKED name           the session says so (RemovedAsUnlinked), naming
//                           the player of the machine it could not reach
//   MIDEVENT                300 frames into the event
//   SYNCS<n> p:c ...        the check values of event n, every 20th sync point
//                           and the last
//   SHOP MODE m <records>   the shop, with the four player records in hex
//   TICK ...                every 3 s: state, frames, sync point, players
//   STARTABLE               the host would start now, and waits for the word
//                           (KEL_LOBBY_START_ON_WORD)
#include <sys/types.h>

#include <cstddef>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/player_records.h"

namespace lobby_process {

// The value of an environment variable, `fallback` when it is not set.
std::string Env(const char* name, const char* fallback = "");
std::string ReadFile(const std::string& path);

struct Machine {
  pid_t pid = -1;
  std::string dir, out, log;
  bool ended = false;
  int status = 0;
};

// One game of copies on this computer: their folders under the build
// tree's test-home (kept when the test failed or KEL_LOBBY_KEEP is set).
struct Game {
  std::string dir;
  std::vector<Machine> machines;
  bool broadcast = false;  // clients search the loopback network instead of asking the host
  // Extra environment entries of the machines spawned next ("NAME=value").
  std::vector<std::string> extraEnv;

  explicit Game(const std::string& name);
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // Starts machine `index` (the next one) as host or client of a game of
  // `players` people on game port `port`; loadSlot > 0 has the host take up
  // that saved game.
  void Spawn(bool host, int index, int players, int port, int loadSlot = 0);
  static void Kill(Machine& m);
  static bool Reap(Machine& m);
  // The slot of the machine's player, as it reported it when the event began.
  static int SlotOf(const Machine& m);
  // The machine's first reported line starting with `head`; "" for none.
  static std::string Line(const Machine& m, const std::string& head);
  // Every line of the machine's report that starts with `head`, one a line.
  static std::string Lines(const Machine& m, const std::string& head);
  // The number after `head` in the machine's first line starting with it;
  // -1 for none.
  static int NumberAfter(const Machine& m, const std::string& head);
  // Waits until every machine of `which` has reported a line starting with
  // `head`; false when one ended first, any machine reported a line starting
  // with `unless` (when given) or the time ran out.
  bool WaitFor(const std::vector<int>& which, const std::string& head, int seconds,
               const std::string& unless = "");
  // Gives machine `i` a word it waits for: "start" (the host's person
  // starts, with KEL_LOBBY_START_ON_WORD), "endlink" (its link to the host
  // ends on both ends, with KEL_LOBBY_END_HOST_LINK).
  void Tell(int i, const std::string& word);
  // Tells every machine to stop, and kills what is left after a while.
  void Quit();
  // Every machine's report and the end of its log.
  std::string Logs() const;
};

// Copies of the game on one machine share its processors, and a machine
// that gets none for seconds looks gone to the others: at most two such
// tests at a time on this computer, from whichever build tree they run.
class ProcessTestLock {
 public:
  ProcessTestLock();
  ~ProcessTestLock();
  ProcessTestLock(const ProcessTestLock&) = delete;
  ProcessTestLock& operator=(const ProcessTestLock&) = delete;

 private:
  int fd_ = -1;
};

std::vector<int> Range(int n);

// The four records of a "SHOP" line; empty when it holds other than four.
std::vector<PlayerRecord> RecordsOf(const std::string& shopLine);
// The records the machines of `which` reported at a shop: the same on all.
std::vector<PlayerRecord> SameRecordsAt(Game& game, const std::vector<int>& which, const std::string& head);
// The records every machine of a network game (the first `players`) reported
// at the shop: one network game, the same records on all. Empty when a
// machine reported none or other than four.
std::vector<PlayerRecord> NetworkShopRecords(Game& game, int players);

// The check values of a "SYNCS" line: sync point -> check value.
std::map<int32_t, int32_t> SyncsOf(const std::string& line);
// The machines of `which` reported the same check values at every sync
// point they share (at least `atLeast` of them), and the same last point.
void ExpectSameSyncs(Game& game, const std::vector<int>& which, const std::string& head, size_t atLeast);

// The name the harness's person at machine `index` plays under.
std::string PlayerOf(int index);
// Machine `out` was taken out: its box named the player of machine
// `unreachable` as the one it could not reach.
void ExpectToldItCouldNotReach(Game& game, int out, int unreachable);
// The machines of `which` played one network game to the shop, in step,
// with the same records: their athletes their players', those of `gone` the
// computer's.
void ExpectPlayedOnTogether(Game& game, const std::vector<int>& which, const std::vector<int>& gone);

double SecondsSince(std::chrono::steady_clock::time_point start);

// Shell commands for a test network namespace's loopback (with
// RunAgainInANetworkNamespace): DropBetween drops every datagram between
// the addresses of each pair, both ways (the root queueing discipline sends
// them to a class whose queue holds none); MoreDrops, once DropBetween has
// set the loopback up, drops those between more pairs.
using AddressPairs = std::vector<std::pair<std::string, std::string>>;
std::string DropBetween(const AddressPairs& pairs);
std::string MoreDrops(const AddressPairs& pairs);

// Whether this process is the test run again inside its network namespace.
bool InTestNetworkNamespace();
// Runs the test under way again, in a network namespace of its own whose
// loopback has a second address, 127.0.0.2 (127.0.0.0/8 is this machine's
// there as everywhere: any 127.0.0.x can be bound), and where the test is
// root of its user namespace (raw sockets, queueing disciplines); checks
// how it ended there. `probe`, a shell command run in such a namespace
// first, tells whether what the test needs is there; when the namespace
// cannot be made or the probe fails the test is skipped, saying `why` it
// needs them.
void RunAgainInANetworkNamespace(const std::string& why, const std::string& probe = "");

}  // namespace lobby_process
