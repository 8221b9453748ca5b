#pragma once
// Collects the debug lines written while it lives, and reads them the way
// the tests ask: whether a text is mentioned, how many lines carry it, and
// how many it tells of in all (a line held back to one a second says how
// many more like it were left out: "... and N more like it").
#include <cstdlib>
#include <string>
#include <vector>

#include "base/debug.h"

class DebugCapture {
 public:
  DebugCapture() : saved_(SetDebugSink([this](const std::string& line) { lines_.push_back(line); })) {}
  ~DebugCapture() { SetDebugSink(saved_); }
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

  const std::vector<std::string>& lines() const { return lines_; }
  void Clear() { lines_.clear(); }
  bool Mentions(const std::string& text) const { return Written(text) > 0; }
  // Lines that carry `text`.
  int Written(const std::string& text) const {
    int n = 0;
    for (const std::string& l : lines_) n += l.find(text) != std::string::npos;
    return n;
  }
  // Those lines, and the lines they say were left out.
  long Told(const std::string& text) const {
    long n = 0;
    for (const std::string& l : lines_) {
      if (l.find(text) == std::string::npos) continue;
      ++n;
      const size_t at = l.find("(... and ");
      if (at != std::string::npos) n += std::strtol(l.c_str() + at + 9, nullptr, 10);
    }
    return n;
  }

 private:
  std::vector<std::string> lines_;
  DebugSink saved_;
};
