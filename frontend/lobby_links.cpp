// The lobby and machines that cannot reach each other: the line that names
// them, the box of a machine taken out for it, and the host's start, which
// waits for every pair of machines to link up (and hear each other) and
// takes out the later of a pair that never does, so that no game waits at
// its first event for a link that is not coming. A link lost meanwhile
// while a third machine hears both takes the later out at once (the
// session's watch, as in a game).
#include <algorithm>
#include <cstring>

#include "base/string.h"
#include "frontend/lobby.h"
#include "net/lockstep.h"
#include "net/net_session.h"

namespace {

// A player's name as the records hold it: ten characters at most.
std::string RecordName(const std::string& name) { return name.substr(0, 10); }

}  // namespace

std::string NetLobby::UnlinkedNotice() const {
  NetSession* s = ctx_.session;
  if (!s || !s->IsNetwork()) return "";
  const std::vector<NetSession::UnlinkedPair> pairs = s->UnlinkedPairs();
  if (pairs.empty()) return "";
  // A machine by its player; one whose player has not come yet is new.
  auto machine = [&](int id, bool first) {
    const std::string name = RecordName(s->MachineName(id));
    if (name.empty())
      return first ? GetStringTextOr(10566, lobby_text::kNewMachine) : GetStringTextOr(10567, lobby_text::kNewOne);
    return first ? FormatStringText(10564, lobby_text::kMachineOf, name)
                 : FormatStringText(10565, lobby_text::kOneOf, name);
  };
  // The later of the pair cannot reach the one that was there before it.
  const NetSession::UnlinkedPair& q = pairs[(s->NowMs() / 3000) % pairs.size()];
  return FormatStringText(10563, lobby_text::kCannotReach, machine(q.second, true), machine(q.first, false));
}

std::string NetLobby::UnreachableText() const { return ctx_.session ? TakenOutText(*ctx_.session) : ""; }

void NetLobby::AskStart() {
  if (startPhase_ != StartPhase::kNone) return;
  startPhase_ = StartPhase::kLinks;
  startPhaseAt_ = ctx_.session ? ctx_.session->NowMs() : 0;
  leaving_.clear();
  // From now on a link lost between two machines while a third hears both
  // takes the later out, as in a game: the start does not wait for it.
  if (ctx_.session && IsHost()) ctx_.session->BeginStart();
}

NetLobby::StartStep NetLobby::StepStart() {
  NetSession* s = ctx_.session;
  if (startPhase_ == StartPhase::kNone) return StartStep::kIdle;
  if (!s || !s->IsNetwork() || !IsHost()) {
    startPhase_ = StartPhase::kNone;
    return StartStep::kReady;
  }
  const uint32_t now = s->NowMs();
  if (startPhase_ == StartPhase::kLinks) {
    if (!s->AllMembersLinked() && now - startPhaseAt_ < kLinkWaitMs) return StartStep::kWaiting;
    polledSinceTakeOut_ = s->TakeOutUnlinked().empty();
    // Those and any the host took out while the start waited.
    leaving_ = s->MachinesTakenOut();
    startPhase_ = StartPhase::kLeaving;
    startPhaseAt_ = now;
  }
  // Its players leave every machine's session once every machine has cut
  // it, and their records empty as Poll hears of it: then the start names
  // nobody of it.
  bool stillThere = !polledSinceTakeOut_;
  for (int slot = 0; slot < kMaxPlayers; ++slot)
    stillThere |= UsedSlot(slot) && std::find(leaving_.begin(), leaving_.end(), s->MachineOf(slot)) != leaving_.end();
  if (stillThere && now - startPhaseAt_ < kLeaveWaitMs) return StartStep::kWaiting;
  startPhase_ = StartPhase::kNone;
  return StartStep::kReady;
}
