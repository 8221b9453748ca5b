#include "screen/event_records.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/registry.h"

namespace {

enum class Unit { Hundredths, Seconds, Points };

Unit UnitOf(int n) {
  switch (n) {
    case 1:
    case 4:
      return Unit::Hundredths;
    case 2:
    case 3:
    case 5:
    case 10:
      return Unit::Seconds;
    default:
      return Unit::Points;
  }
}

// Held with the store it was not written to: another store (a test's, a
// path set anew) has records of its own.
struct UnsavedRecord {
  std::string store;
  int value = 0;
  char holder[16] = {};
};
UnsavedRecord g_unsaved[11];

bool IsEvent(int n) { return n >= 1 && n <= 10; }

const UnsavedRecord* Unsaved(int n) {
  if (!IsEvent(n) || g_unsaved[n].store.empty() || g_unsaved[n].store != RegStorePath()) return nullptr;
  return &g_unsaved[n];
}

}  // namespace

void HoldUnsavedEventRecord(int n, int value, const char* holder) {
  if (!IsEvent(n)) return;
  UnsavedRecord& r = g_unsaved[n];
  r.store = RegStorePath();
  r.value = value;
  std::snprintf(r.holder, sizeof r.holder, "%s", holder ? holder : "");
}

void ForgetUnsavedEventRecord(int n) {
  if (IsEvent(n)) g_unsaved[n] = UnsavedRecord{};
}

bool EventRecordNotSaved(int n) { return Unsaved(n) != nullptr; }

bool GetEventRecordValue(int n, int* value) {
  if (!IsEvent(n)) return false;
  if (const UnsavedRecord* r = Unsaved(n)) {
    *value = r->value;
    return true;
  }
  char name[16];
  std::snprintf(name, sizeof name, "Rec%d", n);
  if (!RegHasValue(kRegHallOfFame, name)) return false;
  *value = RegReadInt(kRegHallOfFame, name, 0);
  return true;
}

const char* FormatEventResult(int n, int value, char* buf, int bufSize) {
  if (!buf || bufSize <= 0) return "";
  switch (UnitOf(n)) {
    case Unit::Hundredths: {
      long long v = value;
      const char* sign = v < 0 ? "-" : "";
      if (v < 0) v = -v;
      std::snprintf(buf, bufSize, "%s%lld.%02lld m", sign, v / 100, v % 100);
      break;
    }
    case Unit::Seconds: {
      long long v = value < 0 ? 0 : value;
      std::snprintf(buf, bufSize, "%lld : %s%lld", v / 60, v % 60 < 10 ? "0" : "", v % 60);
      break;
    }
    case Unit::Points:
      std::snprintf(buf, bufSize, "%d POINTS", value);
      break;
  }
  return buf;
}

const char* GetEventRecordText(int n) {
  static char text[48];
  // A missing value is no record at all: reading it as 0 would show a
  // record nobody set and, for the timed events, one nobody could beat. It
  // says so in a word: a lone dash in the small fonts is a speck.
  int value = 0;
  if (!GetEventRecordValue(n, &value)) {
    std::snprintf(text, sizeof text, "%s", kNoRecordText);
    return text;
  }
  return FormatEventResult(n, value, text, sizeof text);
}

const char* GetEventRecordHolder(int n) {
  static char holder[16];
  holder[0] = 0;
  if (n < 1 || n > 10) return holder;
  if (const UnsavedRecord* r = Unsaved(n)) {
    std::snprintf(holder, sizeof holder, "%s", r->holder);
    return holder;
  }
  char name[24];
  std::snprintf(name, sizeof name, "REC%dNAME", n);
  if (!RegReadString(kRegHallOfFame, name, holder, sizeof holder)) holder[0] = 0;
  return holder;
}
