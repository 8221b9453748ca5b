#pragma once
// Debug output: every line goes to stderr as "Message:" followed by the text.
// Tests may install a sink to capture the lines instead.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

void DebugPrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Replaces the destination of DebugPrintf (null restores stderr). Returns the old sink.
using DebugSink = std::function<void(const std::string&)>;
DebugSink SetDebugSink(DebugSink sink);

// Lines that another machine can make this one write as often as it sends
// something (a message dropped, a copy refused). Each kind of line about
// each source (the machine or player it is about) is written at most once a
// second; the lines of that kind and source left out meanwhile are counted,
// and once the second is over the last of them is written with the count
// ("... and 17553 more like it"). The table is fixed: a sender that names a
// new source in every message shares the entries of the others once they
// are all taken, so memory and lines stay bounded.
class DebugRateLimit {
 public:
  static constexpr uint32_t kIntervalMs = 1000;
  static constexpr size_t kEntries = 64;

  // The kind is the format itself.
  void Printf(uint32_t nowMs, int source, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
  // The kind is `kind` (by address: a reason string shared by one format).
  void PrintfKind(uint32_t nowMs, const void* kind, int source, const char* fmt, ...)
      __attribute__((format(printf, 5, 6)));
  // Writes what was left out of every kind and source whose second is over.
  void Flush(uint32_t nowMs);

 private:
  struct Entry {
    bool open = false;  // a line of it was written less than a second ago (or it has lines left out)
    const void* kind = nullptr;
    int source = 0;
    uint32_t since = 0;  // when its last line was written
    uint32_t left = 0;   // lines left out since
    std::string last;    // the last of them
  };
  void Line(uint32_t nowMs, const void* kind, int source, const char* fmt, va_list ap);
  static void Write(const std::string& text, uint32_t more);
  Entry entries_[kEntries];
  size_t open_ = 0;
};
