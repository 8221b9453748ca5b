#pragma once
// Machines of a network game stepped in turn by a test, frame by frame: each
// frame logged by sync point, so that what two machines played can be
// compared, and the network made deaf between chosen machines.
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "tests/net/net_test_util.h"

namespace stepped_game {

// One machine's part in a game stepped by the test: its frames, logged by
// sync point (input states, output records, human flags, the host's slot),
// and how its exchange last ended.
struct Seat {
  Machine* m = nullptr;
  int index = 0;
  enum Phase { kWaitBegin, kWaiting, kExBegin, kExchanging, kOut } phase = kWaitBegin;
  int last = 0;
  // Its game holds (a window in the background): the session still runs.
  bool paused = false;
  std::map<int32_t, std::vector<uint8_t>> frames;
};

inline std::vector<Seat> Seats(NetGame& g) {
  std::vector<Seat> seats(g.size());
  for (int i = 0; i < g.size(); ++i) {
    seats[i].m = &g[i];
    seats[i].index = i;
  }
  return seats;
}

// One pass of one machine. A frame that went on is logged and its digest is
// the next check value, so that machines that disagree on any of it lose
// their synchronisation (the exchange ends with -1).
inline void Step(Seat& s) {
  Machine& m = *s.m;
  if (s.phase == Seat::kOut || s.paused) {
    if (m.mode == 2) m.session.Pump();
    return;
  }
  if (s.phase == Seat::kWaitBegin) {
    m.lockstep->BeginWaitForPlayers();
    s.phase = Seat::kWaiting;
  }
  if (s.phase == Seat::kWaiting) {
    int r = m.lockstep->StepWaitForPlayers();
    if (r == LockStep::kPending) return;
    s.last = r;
    s.phase = r == 0 ? Seat::kExBegin : Seat::kOut;
    return;
  }
  if (s.phase == Seat::kExBegin) {
    m.lockstep->BeginExchange();
    s.phase = Seat::kExchanging;
  }
  int r = m.lockstep->StepExchange();
  if (r == LockStep::kPending) return;
  s.last = r;
  if (r != 0) {
    s.phase = Seat::kOut;
    return;
  }
  std::vector<uint8_t> snap;
  for (int p = 0; p < kMaxPlayers; ++p) {
    snap.insert(snap.end(), m.states[p], m.states[p] + kPlayerStateSize);
    snap.insert(snap.end(), m.lockstep->output(p), m.lockstep->output(p) + kOutputRecordSize);
    snap.push_back(m.players[p].human);
  }
  snap.push_back(static_cast<uint8_t>(m.session.HostSlot()));
  const int32_t point = m.lockstep->syncPoint() - 1;
  s.frames[point] = snap;
  uint32_t check = 17;
  for (uint8_t b : snap) check = check * 31 + b;
  m.lockstep->SetSyncCheck(static_cast<int32_t>(check));
  m.lockstep->PutOutDword(0, static_cast<uint32_t>(point * 10 + s.index));
  m.lockstep->ReadLocalInput();
  // A machine that fell back to a game of its own runs unpaced: it is done.
  s.phase = m.mode == 2 ? Seat::kExBegin : Seat::kOut;
}

inline void Play(NetGame& g, std::vector<Seat>& seats, int rounds, const std::function<bool()>& until = {}) {
  for (int r = 0; r < rounds; ++r) {
    for (Seat& s : seats) Step(s);
    g.hub.Tick();
    if (until && until()) return;
  }
}

inline bool AllAt(NetGame& g, int32_t point) {
  for (int i = 0; i < g.size(); ++i)
    if (g[i].lockstep->syncPoint() < point) return false;
  return true;
}

// Every frame that two of the given machines both played is the same on both.
inline void ExpectSameFrames(const std::vector<Seat>& seats, const std::vector<int>& which) {
  for (size_t a = 0; a < which.size(); ++a)
    for (size_t b = a + 1; b < which.size(); ++b)
      for (const auto& [point, snap] : seats[which[a]].frames) {
        auto it = seats[which[b]].frames.find(point);
        if (it != seats[which[b]].frames.end()) {
          EXPECT_EQ(snap, it->second) << "machines " << which[a] << " and " << which[b] << ", frame " << point;
        }
      }
}

// The slot's input state bytes as a frame's log holds them.
inline std::vector<uint8_t> StateIn(const std::vector<uint8_t>& snap, int slot) {
  const size_t at = slot * (kPlayerStateSize + kOutputRecordSize + 1);
  return std::vector<uint8_t>(snap.begin() + at, snap.begin() + at + kPlayerStateSize);
}

// The slot's frame holds the input its machine read for that frame.
inline void ExpectedStateAt(const std::vector<uint8_t>& snap, int slot, int32_t point) {
  uint8_t want[kPlayerStateSize];
  ExpectedState(slot, point, want);
  EXPECT_EQ(StateIn(snap, slot), std::vector<uint8_t>(want, want + kPlayerStateSize)) << "frame " << point;
}

// The first frame in which the slot's athlete was the computer's.
inline int32_t TakenOverAt(const Seat& s, int slot) {
  const size_t at = slot * (kPlayerStateSize + kOutputRecordSize + 1) + kPlayerStateSize + kOutputRecordSize;
  for (const auto& [point, snap] : s.frames)
    if (snap[at] == 0) return point;
  return -1;
}

// Starts n machines and plays them in step to sync point 10, their links
// never timed out (one that goes silent stays silent, for the test to say
// what becomes of it). Their seats; none, and a failure, when the machines
// did not start or get there.
inline std::vector<Seat> StartInStep(NetGame& g, int n) {
  g.Start(n);
  if (testing::Test::HasFatalFailure()) return {};
  for (int i = 0; i < n; ++i) g[i].session.SetTimeoutMs(1u << 30);
  std::vector<Seat> seats = Seats(g);
  Play(g, seats, 2000, [&] { return AllAt(g, 10); });
  if (!AllAt(g, 10)) {
    ADD_FAILURE() << "the machines did not reach sync point 10";
    return {};
  }
  return seats;
}

// From now on `listener` gets nothing at all from `speaker`: its link goes
// silent (the session's timeouts are set out of reach, so it is not cut).
inline void Deafen(NetGame& g, const std::set<std::pair<int, int>>& deaf) {
  std::vector<int> ep(g.size());
  for (int i = 0; i < g.size(); ++i) ep[i] = g.hub.EndpointOf(g[i].session.transport());
  NetHub::Faults f;
  f.dropPercent = 100;
  f.applies = [ep, deaf](int from, int to, const std::vector<uint8_t>&) {
    int speaker = -1, listener = -1;
    for (size_t i = 0; i < ep.size(); ++i) {
      if (ep[i] == from) speaker = static_cast<int>(i);
      if (ep[i] == to) listener = static_cast<int>(i);
    }
    return deaf.count({listener, speaker}) > 0;
  };
  g.hub.SetFaults(f);
}

}  // namespace stepped_game
