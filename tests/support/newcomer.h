#pragma once
// A newcomer at the keys: a person who has read an event's help and nothing
// else, and presses as a person does. Each event's newcomer test decides,
// from what the screen shows at the end of a frame, what he means to do
// (tap a key again and again, press it once, hold it for a while, hold it
// until something happens, let go at a moment he sees coming); this class
// turns those intentions into the keys of the frames to come, with a
// person's timing drawn from a fixed seed:
//   - taps come 5 to 8 a second, each key down for 40 to 90 ms;
//   - a hold lasts 0.2 to 1 s (an event's help may ask for a part of that);
//   - what he reacts to (something he did not see coming) reaches his
//     fingers 200 to 350 ms later;
//   - a moment he sees coming (a pit drawing near, a meter rising) he meets
//     within 80 ms either side of it, never to the frame.
// Times are milliseconds of the game's clock (the harness's virtual clock,
// which the tests move on by the event's frame period each frame and which
// the screens' own fades move on as well). His keys are taken when the
// screen reads them: the keys that went down since the read before are its
// presses, those down at the read are held (a key that goes down and up
// between two reads is a press without the held bit, as the input maps have
// it).
//
// In an event's test:
//   Newcomer person(seed);
//   o.readInput = [&](int, int, int which, uint8_t* keys) {
//     return person.Read(which, TimeGetTime(), keys);
//   };
//   o.onFrame = [&](int, int, GameScreen* s) {
//     const int64_t now = TimeGetTime();
//     ... decide on what is shown: person.StartTapping(kFire2, now) ...
//     SleepMs(65);  // the event's frame period
//   };
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/player_records.h"
#include "tests/support/event_harness.h"

struct PersonTiming {
  static constexpr int kTapGapMinMs = 125, kTapGapMaxMs = 200;  // 5 to 8 taps a second
  static constexpr int kTapDownMinMs = 40, kTapDownMaxMs = 90;
  static constexpr int kHoldMinMs = 200, kHoldMaxMs = 1000;
  static constexpr int kReactMinMs = 200, kReactMaxMs = 350;
  static constexpr int kAimErrorMs = 80;
};

class Newcomer {
 public:
  // `which`: the local player (0 or 1) whose keys he has.
  explicit Newcomer(uint32_t seed, int which = 0);

  // --- What he means to do, decided at `now` on what he has seen. ---
  // Taps `action` again and again, 5 to 8 a second, until StopTapping.
  void StartTapping(int action, int64_t now);
  void StopTapping(int action, int64_t now);
  bool Tapping(int action) const;
  // One press of `action`, as soon as he reacts.
  void TapOnce(int action, int64_t now);
  // Presses `action` as soon as he reacts and holds it for a time drawn
  // from [minMs, maxMs] (clamped to a person's 0.2 to 1 s).
  void HoldFor(int action, int64_t now, int minMs = PersonTiming::kHoldMinMs,
               int maxMs = PersonTiming::kHoldMaxMs);
  // Presses `action` as soon as he reacts and keeps it down until LetGo.
  void PressAndKeep(int action, int64_t now);
  // Presses `action` at the moment `at` he sees coming, give or take his
  // aim, and keeps it down until LetGo or LetGoAt.
  void PressAt(int action, int64_t at);
  // Lets go of a kept key as soon as he reacts (not before it was down for
  // 0.2 s).
  void LetGo(int action, int64_t now);
  // Lets go of a kept key at the moment `upAt` he sees coming, give or
  // take his aim (not before it was down for 0.2 s).
  void LetGoAt(int action, int64_t upAt);
  // Presses `action` as soon as he reacts and holds it for about `ms` (a
  // hold he has judged: give or take his aim, and never under 0.2 s).
  void HoldAbout(int action, int64_t now, int ms);
  // Holds `action` for a time drawn from [minMs, maxMs] so that it comes up
  // at the moment `upAt` he sees coming, give or take his aim.
  void HoldUntil(int action, int64_t upAt, int minMs, int maxMs);
  // Holds `action` down or lets it go, as soon as he reacts, when that is
  // not already what he means to do with it (steering with the arrows).
  void Hold(int action, bool down, int64_t now);
  // Holds the arrows that point the way `direction` says (as the events read
  // held arrows: 0 up, then clockwise in eighths to 7 up and left; any other
  // value none) and lets go of the others, as soon as he reacts.
  void HoldArrows(int direction, int64_t now);
  // A hold or a press of `action` is planned or under way at `now` or later.
  bool Busy(int action, int64_t now) const;
  // The key is down at `now`, as he has it.
  bool Down(int action, int64_t now) const;

  // His keys as the screen reads them at `now` (false, nothing written,
  // when `which` is not his local player).
  bool Read(int which, int64_t now, uint8_t keys[kPlayerStateSize]);

  // Draws from his own generator: a reaction time, an aim error, a whole
  // number in [lo, hi].
  int ReactionMs();
  int AimErrorMs();
  int Draw(int lo, int hi);

  // Presses he made of an action so far (for the test's report).
  int Presses(int action) const { return presses_[action & 15]; }

 private:
  struct Span {
    int64_t down, up;  // up: INT64_MAX while kept
  };
  static constexpr int kActions = 16;
  void Add(int action, int64_t down, int64_t up);
  void Extend(int64_t until);

  std::mt19937 rng_;
  int which_;
  std::vector<Span> spans_[kActions];
  bool tapping_[kActions] = {};
  int64_t nextTap_[kActions] = {};
  int64_t stopTap_[kActions] = {};
  // The last read of his keys.
  int64_t written_ = 0;
  int presses_[kActions] = {};
};

// The build's generated data set as the game's data while it lives (the
// newcomer plays on what a player gets). `probe`: a file of the event's, under
// the data set, that must be there; `present` says whether it is.
struct GeneratedDataRoot {
  explicit GeneratedDataRoot(const std::string& probe);
  ~GeneratedDataRoot();
  GeneratedDataRoot(const GeneratedDataRoot&) = delete;
  GeneratedDataRoot& operator=(const GeneratedDataRoot&) = delete;
  bool present = false;
};

// An event on one machine with the newcomer as player 0 (athlete of
// `character`, human) against three computers, on the seed `seed`; his keys
// are read as the screen reads them. The test adds the screen, its globals,
// its frame limit and what he does each frame.
HarnessOptions NewcomerOptions(Newcomer& person, int eventIndex, uint32_t seed, int character = 0);
