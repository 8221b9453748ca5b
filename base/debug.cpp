/*
 * Formats debug lines, prefixes them with "Message:" and passes them to the installed sink or to
 * stderr; one mutex guards both the sink swap and the write. DebugRateLimit feeds the same output:
 * Line first flushes entries whose second has ended, then either writes a line and opens an entry
 * for its kind and source, or counts it against an open one. Counts appear only when a later call
 * or an explicit Flush passes the second's end.
 */
#include "base/debug.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {
std::mutex g_sinkMutex;
DebugSink g_sink;
}  // namespace

DebugSink SetDebugSink(DebugSink sink) {
  std::lock_guard<std::mutex> lock(g_sinkMutex);
  DebugSink old = std::move(g_sink);
  g_sink = std::move(sink);
  return old;
}

void DebugPrintf(const char* fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  // Text past 1023 characters is cut off, not reported.
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  std::string line = std::string("Message:") + buf;
  std::lock_guard<std::mutex> lock(g_sinkMutex);
  if (g_sink) {
    g_sink(line);
  } else {
    std::fputs(line.c_str(), stderr);
    if (line.empty() || line.back() != '\n') std::fputc('\n', stderr);
  }
}

void DebugRateLimit::Printf(uint32_t nowMs, int source, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  // The format's own address serves as the kind.
  Line(nowMs, fmt, source, fmt, ap);
  va_end(ap);
}

void DebugRateLimit::PrintfKind(uint32_t nowMs, const void* kind, int source, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  Line(nowMs, kind, source, fmt, ap);
  va_end(ap);
}

void DebugRateLimit::Write(const std::string& text, uint32_t more) {
  std::string line = text;
  while (!line.empty() && line.back() == '\n') line.pop_back();
  if (more > 0) line += " (... and " + std::to_string(more) + " more like it)";
  DebugPrintf("%s\n", line.c_str());
}

void DebugRateLimit::Flush(uint32_t nowMs) {
  if (open_ == 0) return;
  for (Entry& e : entries_) {
    if (!e.open || nowMs - e.since < kIntervalMs) continue;
    // A second that ended with nothing left out frees its entry for other kinds.
    if (e.left == 0) {
      e.open = false;
      --open_;
      continue;
    }
    // The last line left out stands for the others, and starts a new second.
    Write(e.last, e.left - 1);
    e.since = nowMs;
    e.left = 0;
  }
}

void DebugRateLimit::Line(uint32_t nowMs, const void* kind, int source, const char* fmt, va_list ap) {
  Flush(nowMs);
  char buf[1024];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  Entry* entry = nullptr;
  Entry* free = nullptr;
  Entry* sameKind = nullptr;
  for (Entry& e : entries_) {
    if (!e.open) {
      if (!free) free = &e;
      continue;
    }
    if (e.kind == kind && e.source == source) {
      entry = &e;
      break;
    }
    if (e.kind == kind && !sameKind) sameKind = &e;
  }
  if (!entry && !free) {
    // Every entry is in its second: the line is left out with one of its
    // kind, or else with the one written longest ago.
    entry = sameKind;
    if (!entry) {
      entry = &entries_[0];
      for (Entry& e : entries_)
        if (nowMs - e.since > nowMs - entry->since) entry = &e;
    }
  }
  // Only counted here; a later Flush writes it.
  if (entry) {
    ++entry->left;
    entry->last = buf;
    return;
  }
  free->open = true;
  free->kind = kind;
  free->source = source;
  free->since = nowMs;
  free->left = 0;
  free->last.clear();
  ++open_;
  Write(buf, 0);
}
