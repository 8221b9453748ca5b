// The session list: the search for sessions, the list it keeps while it is
// shown, and joining a session of the list.
#include <algorithm>
#include <cstring>

#include "base/clock.h"
#include "base/debug.h"
#include "net/net_session.h"
#include "net/net_session_internal.h"

using namespace netwire;
using namespace netsession;

int NetSession::EnumSessions(int, int) {
  found_.clear();
  foundHeard_.clear();
  if (mode_ != Mode::kNetwork || !transport_) return 0;
  std::vector<NetSessionInfo> answers;
  transport_->Discover(&answers, 500);
  lastAsked_ = Now();
  asked_ = true;
  TakeFound(answers, lastAsked_);
  return static_cast<int>(found_.size());
}

// Answers of a search into the list: a session already there (by whatever
// way it answered before) is one row and takes its name from its own
// answers, a new one comes last.
bool NetSession::TakeFound(const std::vector<NetSessionInfo>& answers, uint32_t now) {
  bool changed = false;
  for (const NetSessionInfo& a : answers) {
    const long row = TakeIntoSessionList(&found_, a, &changed);
    if (row < 0) continue;
    foundHeard_.resize(found_.size(), now);
    foundHeard_[static_cast<size_t>(row)] = now;
  }
  return changed;
}

bool NetSession::RefreshSessions() {
  if (mode_ != Mode::kNetwork || !transport_ || role_ != Role::kNone) return false;
  const uint32_t now = Now();
  if (!asked_ || now - lastAsked_ >= kAskAgainMs) {
    transport_->AskSessions();
    lastAsked_ = now;
    asked_ = true;
  }
  std::vector<NetSessionInfo> answers;
  transport_->TakeAnswers(&answers);
  bool changed = TakeFound(answers, now);
  for (size_t i = found_.size(); i-- > 0;) {
    if (now - foundHeard_[i] <= kForgetFoundMs) continue;
    found_.erase(found_.begin() + static_cast<long>(i));
    foundHeard_.erase(foundHeard_.begin() + static_cast<long>(i));
    changed = true;
  }
  return changed;
}

const char* NetSession::GetSessionName(int i) const {
  if (i < 0 || i >= static_cast<int>(found_.size())) return nullptr;
  return found_[i].name.c_str();
}

const NetSessionInfo* NetSession::FoundSession(int i) const {
  if (i < 0 || i >= static_cast<int>(found_.size())) return nullptr;
  return &found_[i];
}

int NetSession::JoinSession(int i) {
  if (mode_ != Mode::kNetwork || role_ != Role::kNone) return kNetErrUnknown;
  if (i < 0 || i >= static_cast<int>(found_.size())) return kNetErrConnection;
  const NetSessionInfo host = found_[i];
  const int error = Join(host, nullptr);
  if (error == kNetOk || !refusedUntilPlayer_) return error;
  // The lobby has no room for a machine whose person still has to type his
  // name: this one comes back with its player, for whom the host makes room.
  // Meanwhile it knows only which slot the host plays.
  const int hostSlot = refusedHostSlot_;
  ResetSession();
  role_ = Role::kClient;
  sessionName_ = host.name;
  hostSlot_ = ValidSlot(hostSlot) ? hostSlot : -1;
  joinLater_ = true;
  laterHost_ = host;
  return kNetOk;
}
