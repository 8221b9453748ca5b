/*
 * Simulates a newcomer's key presses for one player of the game harness. Each call schedules
 * presses as spans of down and up times per action: taps and holds start after a drawn reaction
 * time, and aimed presses land with a drawn aim error. Read, which readInput calls with
 * TimeGetTime, turns the spans into each action's held bit and press count since the previous
 * read. Read also advances written_, and from then on new spans start after it, so input already
 * reported is never rewritten.
 */
#include "tests/support/newcomer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "base/clock.h"
#include "input/input.h"
#include "tests/support/every_event.h"

namespace {
// The up time of a span whose key is held until LetGo or LetGoAt sets a real one.
constexpr int64_t kKept = INT64_MAX;
// A key comes up for at least this long before it goes down again.
constexpr int64_t kMinGapMs = 40;
}  // namespace

Newcomer::Newcomer(uint32_t seed, int which) : rng_(seed), which_(which) {}

int Newcomer::Draw(int lo, int hi) {
  // Bounds given in either order are accepted, so an empty range is never passed to the
  // distribution.
  if (hi < lo) std::swap(lo, hi);
  return std::uniform_int_distribution<int>(lo, hi)(rng_);
}

int Newcomer::ReactionMs() { return Draw(PersonTiming::kReactMinMs, PersonTiming::kReactMaxMs); }

int Newcomer::AimErrorMs() { return Draw(-PersonTiming::kAimErrorMs, PersonTiming::kAimErrorMs); }

void Newcomer::Add(int action, int64_t down, int64_t up) {
  if (action < 0 || action >= kActions) return;
  // What was written already stays as it was: a key goes down after it.
  down = std::max(down, written_ + 1);
  std::vector<Span>& s = spans_[action];
  if (!s.empty()) {
    Span& last = s.back();
    if (last.up == kKept) return;  // still down
    down = std::max(down, last.up + kMinGapMs);
  }
  // A timed press is kept down at least kTapDownMinMs even when its down time was pushed later.
  if (up != kKept) up = std::max(up, down + PersonTiming::kTapDownMinMs);
  s.push_back({down, up});
  ++presses_[action];
}

void Newcomer::Extend(int64_t until) {
  for (int a = 0; a < kActions; ++a) {
    while (nextTap_[a] <= until && nextTap_[a] < stopTap_[a]) {
      const int64_t down = nextTap_[a];
      Add(a, down, down + Draw(PersonTiming::kTapDownMinMs, PersonTiming::kTapDownMaxMs));
      // The next gap counts from where Add actually put the tap, which may be later than asked; if
      // Add dropped it, the gap counts from the held span's down time.
      const int64_t placed = spans_[a].empty() ? down : spans_[a].back().down;
      nextTap_[a] = placed + Draw(PersonTiming::kTapGapMinMs, PersonTiming::kTapGapMaxMs);
    }
  }
}

void Newcomer::StartTapping(int action, int64_t now) {
  if (action < 0 || action >= kActions || tapping_[action]) return;
  tapping_[action] = true;
  stopTap_[action] = kKept;
  // Taking the later time means a restart cannot tap sooner than a tap already scheduled.
  nextTap_[action] = std::max(nextTap_[action], now + ReactionMs());
}

void Newcomer::StopTapping(int action, int64_t now) {
  if (action < 0 || action >= kActions || !tapping_[action]) return;
  tapping_[action] = false;
  // Taps due within the reaction time still come, as a person stops late.
  stopTap_[action] = now + ReactionMs();
}

bool Newcomer::Tapping(int action) const { return action >= 0 && action < kActions && tapping_[action]; }

void Newcomer::TapOnce(int action, int64_t now) {
  const int64_t down = now + ReactionMs();
  Add(action, down, down + Draw(PersonTiming::kTapDownMinMs, PersonTiming::kTapDownMaxMs));
}

void Newcomer::HoldFor(int action, int64_t now, int minMs, int maxMs) {
  minMs = std::clamp(minMs, PersonTiming::kHoldMinMs, PersonTiming::kHoldMaxMs);
  maxMs = std::clamp(maxMs, minMs, PersonTiming::kHoldMaxMs);
  const int64_t down = now + ReactionMs();
  Add(action, down, down + Draw(minMs, maxMs));
}

void Newcomer::HoldAbout(int action, int64_t now, int ms) {
  const int64_t down = now + ReactionMs();
  Add(action, down, down + std::max(PersonTiming::kHoldMinMs, ms + AimErrorMs()));
}

void Newcomer::PressAndKeep(int action, int64_t now) { Add(action, now + ReactionMs(), kKept); }

void Newcomer::PressAt(int action, int64_t at) { Add(action, at + AimErrorMs(), kKept); }

void Newcomer::LetGo(int action, int64_t now) {
  if (action < 0 || action >= kActions || spans_[action].empty()) return;
  Span& last = spans_[action].back();
  if (last.up != kKept) return;
  last.up = std::max({now + ReactionMs(), last.down + PersonTiming::kHoldMinMs, written_ + 1});
}

void Newcomer::LetGoAt(int action, int64_t upAt) {
  if (action < 0 || action >= kActions || spans_[action].empty()) return;
  Span& last = spans_[action].back();
  if (last.up != kKept) return;
  last.up = std::max({upAt + AimErrorMs(), last.down + PersonTiming::kHoldMinMs, written_ + 1});
}

void Newcomer::HoldUntil(int action, int64_t upAt, int minMs, int maxMs) {
  minMs = std::clamp(minMs, PersonTiming::kHoldMinMs, PersonTiming::kHoldMaxMs);
  maxMs = std::clamp(maxMs, minMs, PersonTiming::kHoldMaxMs);
  // The hold is placed backwards from the aimed release, so the press starts before upAt.
  const int64_t up = upAt + AimErrorMs();
  const int64_t hold = Draw(minMs, maxMs);
  Add(action, up - hold, up);
}

void Newcomer::Hold(int action, bool down, int64_t now) {
  if (action < 0 || action >= kActions) return;
  const bool kept = !spans_[action].empty() && spans_[action].back().up == kKept;
  if (down && !kept) PressAndKeep(action, now);
  if (!down && kept) LetGo(action, now);
}

void Newcomer::HoldArrows(int d, int64_t now) {
  // d counts the eight directions clockwise from 0 = up (1 up-right, 2 right, ... 7 up-left); each
  // arrow is held for the three directions containing it, and any other d lets go of all four.
  const bool valid = d >= 0 && d <= 7;
  Hold(kActionUp, valid && (d == 7 || d == 0 || d == 1), now);
  Hold(kActionRight, valid && (d == 1 || d == 2 || d == 3), now);
  Hold(kActionDown, valid && (d == 3 || d == 4 || d == 5), now);
  Hold(kActionLeft, valid && (d == 5 || d == 6 || d == 7), now);
}

bool Newcomer::Busy(int action, int64_t now) const {
  if (action < 0 || action >= kActions) return false;
  // Scheduled taps that will still come before stopTap also count as busy, even once tapping has
  // been switched off.
  if (tapping_[action] || (nextTap_[action] < stopTap_[action] && stopTap_[action] > now)) return true;
  return !spans_[action].empty() && spans_[action].back().up > now;
}

bool Newcomer::Down(int action, int64_t now) const {
  if (action < 0 || action >= kActions) return false;
  for (auto it = spans_[action].rbegin(); it != spans_[action].rend(); ++it)
    if (it->down <= now && now < it->up) return true;
  return false;
}

bool Newcomer::Read(int which, int64_t now, uint8_t keys[kPlayerStateSize]) {
  if (which != which_) return false;
  std::fill(keys, keys + kPlayerStateSize, uint8_t{0});
  const int64_t from = written_;
  // Time never runs backwards: a read earlier than the last one counts as at the last one.
  const int64_t read = std::max(now, written_);
  Extend(read);
  for (int a = 0; a < kActions && a < kPlayerStateSize; ++a) {
    int presses = 0;
    bool held = false;
    for (auto it = spans_[a].rbegin(); it != spans_[a].rend(); ++it) {
      // As spans are ordered, the walk from the newest stops at the first one already up by the
      // previous read.
      if (it->up <= from) break;  // this one and all before it are over
      if (it->down > from && it->down <= read) ++presses;
      if (it->down <= read && read < it->up) held = true;
    }
    // Bit 7 says held at this read, the low bits count presses that began since the previous read,
    // up to 127; e.g. from 1000 to read 1016 with a span 1005..1080 gives 0x81.
    keys[a] = static_cast<uint8_t>((held ? 0x80 : 0) | std::min(presses, 127));
  }
  written_ = read;
  return true;
}

GeneratedDataRoot::GeneratedDataRoot(const std::string& probe) {
  const std::string data = GeneratedDataDir();
  // present says whether the probe file exists in the generated data; the data root is set either
  // way and removed again by the destructor.
  present = std::filesystem::exists(data + "/" + probe);
  setenv("KELVANTHROP_DATA_ROOT", data.c_str(), 1);
}

GeneratedDataRoot::~GeneratedDataRoot() { unsetenv("KELVANTHROP_DATA_ROOT"); }

HarnessOptions NewcomerOptions(Newcomer& person, int eventIndex, uint32_t seed, int character) {
  HarnessOptions o;
  o.players = ComputerFixtures();
  o.players[0] = FixturePlayer(character, true, "NEWBIE");
  o.seed = seed;
  o.eventIndex = eventIndex;
  // The lambda keeps a reference, so `person` must outlive every use of the returned options; only
  // the player the Newcomer was made for gets its keys.
  o.readInput = [&person](int, int, int which, uint8_t* keys) { return person.Read(which, TimeGetTime(), keys); };
  return o;
}
