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
  namedFirst_ = false;
  if (mode_ != Mode::kNetwork || !transport_) return 0;
  std::vector<NetSessionInfo> answers;
  transport_->Discover(&answers, 500);
  lastAsked_ = Now();
  asked_ = true;
  PlaceNamedHost(lastAsked_);
  TakeFound(answers, lastAsked_);
  return static_cast<int>(found_.size());
}

// The host the player named stands first, by the address he typed, from
// the search that first asked it: it may never answer (a flood may starve
// its answers, or nothing answers on its search port) and is joined all the
// same. A row found before at the same address and port gives way to it:
// that row's name came from an answer anybody could have forged.
bool NetSession::PlaceNamedHost(uint32_t now) {
  NetSessionInfo named;
  const bool has = transport_->NamedHost(&named);
  if (namedFirst_ && has && found_[0].address == named.address && found_[0].port == named.port) {
    // The same host typed another way ("localhost" for 127.0.0.1): the
    // row shows the new text until the host names it.
    if (found_[0].fromNamedHost || found_[0].name == named.name) return false;
    found_[0].name = named.name;
    return true;
  }
  if (!namedFirst_ && !has) return false;
  if (namedFirst_) {
    found_.erase(found_.begin());
    foundHeard_.erase(foundHeard_.begin());
    namedFirst_ = false;
  }
  if (has) {
    for (size_t i = found_.size(); i-- > 0;) {
      if (!SameSession(found_[i], named)) continue;
      found_.erase(found_.begin() + static_cast<long>(i));
      foundHeard_.erase(foundHeard_.begin() + static_cast<long>(i));
    }
    found_.insert(found_.begin(), named);
    foundHeard_.insert(foundHeard_.begin(), now);
    namedFirst_ = true;
    if (found_.size() > kMaxSessionsListed) {  // the last found makes room
      found_.pop_back();
      foundHeard_.pop_back();
    }
  }
  return true;
}

// Answers of a search into the list: a session already there (by whatever
// way it answered before) is one row and takes its name from its own
// answers, a new one comes last. The named host's row takes its name only
// from the answers that echo the word of its own question (and keeps the
// typed game port whatever port they name); any other answer for its
// address and port says nothing about it.
bool NetSession::TakeFound(const std::vector<NetSessionInfo>& answers, uint32_t now) {
  bool changed = false;
  for (const NetSessionInfo& a : answers) {
    if (namedFirst_) {
      NetSessionInfo& named = found_[0];
      if (a.fromNamedHost) {
        changed |= named.name != a.name;
        named.name = a.name;
        named.token = a.token;
        named.cookie = a.cookie;
        named.version = a.version;
        named.thisMachine = a.thisMachine;
        named.fromNamedHost = true;
        foundHeard_[0] = now;
        // Now that it is known, a row found before by another way (another
        // copy here heard by loopback as well) is this one.
        for (size_t i = found_.size(); i-- > 1;) {
          if (!SameSession(found_[0], found_[i])) continue;
          found_.erase(found_.begin() + static_cast<long>(i));
          foundHeard_.erase(foundHeard_.begin() + static_cast<long>(i));
          changed = true;
        }
        continue;
      }
      if (SameSession(named, a)) continue;
    }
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
  bool changed = PlaceNamedHost(now);
  std::vector<NetSessionInfo> answers;
  transport_->TakeAnswers(&answers);
  changed |= TakeFound(answers, now);
  for (size_t i = found_.size(); i-- > 0;) {
    if ((i == 0 && namedFirst_) || now - foundHeard_[i] <= kForgetFoundMs) continue;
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
  int error = Join(host, nullptr);
  // A host whose answer told another version cannot be reached by this
  // copy's links (their checksums differ): say that, not that the
  // connection failed.
  if (error != kNetOk && !refusedUntilPlayer_ && host.version != 0 && host.version != kProtocolVersion)
    error = kNetErrVersion;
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
