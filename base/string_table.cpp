/*
 * Parses the program's built-in string table (lines of id, tab and escaped text) into a map, built
 * once on first use, and serves its texts by id. ParseStringTable does the parsing and reports
 * faulty lines; ProgramStringTable holds the one parsed table, which GetStringText reads and
 * GetStringTextOr, FormatStringText and LoadStringText build on.
 */
#include "base/string_table.h"

#include <cstdio>
#include <cstring>

#include "base/string.h"

extern const unsigned char kStringTableText[];
extern const size_t kStringTableSize;

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Unescape(const std::string& in, std::string* out) {
  out->clear();
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c != '\\') {
      *out += c;
      continue;
    }
    // A backslash at the very end has nothing to escape, so the line fails.
    if (++i >= in.size()) return false;
    switch (in[i]) {
      case 'n': *out += '\n'; break;
      case 't': *out += '\t'; break;
      case 'r': *out += '\r'; break;
      case '\\': *out += '\\'; break;
      case '"': *out += '"'; break;
      case '\'': *out += '\''; break;
      case 'x': {
        int h = i + 1 < in.size() ? HexValue(in[i + 1]) : -1;
        int l = i + 2 < in.size() ? HexValue(in[i + 2]) : -1;
        // \x00 is refused because a zero byte inside a value would end the text that c_str hands
        // out.
        if (h < 0 || l < 0 || (h == 0 && l == 0)) return false;
        *out += static_cast<char>(h * 16 + l);
        i += 2;
        break;
      }
      default: return false;
    }
  }
  return true;
}

}  // namespace

// Blank lines and lines starting with '#' are skipped. A faulty line is left out and, when errors
// is given, reported as "line N: what". For a repeated id, the first line's text stays.
StringTable ParseStringTable(const char* text, size_t size, std::string* errors) {
  StringTable table;
  size_t pos = 0;
  int lineNo = 0;
  auto report = [&](const char* what) {
    if (errors) *errors += "line " + std::to_string(lineNo) + ": " + what + "\n";
  };
  while (pos < size) {
    ++lineNo;
    const char* start = text + pos;
    const char* nl = static_cast<const char*>(std::memchr(start, '\n', size - pos));
    size_t len = nl ? static_cast<size_t>(nl - start) : size - pos;
    // After the last line this steps one past size, which ends the loop.
    pos += len + 1;
    std::string line(start, len);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0) {
      report("no id and tab");
      continue;
    }
    unsigned id = 0;
    // At most six digits, so an id stays under 1,000,000 and cannot overflow; for example,
    // "42\tHi" gives id 42 with the text "Hi".
    bool ok = tab <= 6;
    for (size_t i = 0; ok && i < tab; ++i) {
      if (line[i] < '0' || line[i] > '9') ok = false;
      else id = id * 10 + static_cast<unsigned>(line[i] - '0');
    }
    std::string value;
    if (!ok) {
      report("bad id");
      continue;
    }
    if (!Unescape(line.substr(tab + 1), &value)) {
      report("bad escape");
      continue;
    }
    if (!table.emplace(id, value).second) report("repeated id");
  }
  return table;
}

const StringTable& ProgramStringTable() {
  // Never destroyed: texts may still be asked for while the program exits.
  static const StringTable* table = new StringTable(
      ParseStringTable(reinterpret_cast<const char*>(kStringTableText), kStringTableSize, nullptr));
  return *table;
}

const char* GetStringText(unsigned id) {
  const StringTable& t = ProgramStringTable();
  auto it = t.find(id);
  // The pointer lasts for the whole run because the table is never destroyed.
  return it == t.end() ? nullptr : it->second.c_str();
}

std::string GetStringTextOr(unsigned id, const char* fallback) {
  const char* t = GetStringText(id);
  return (t && *t) ? t : (fallback ? fallback : "");
}

std::string FormatStringText(unsigned id, const char* fallback, const std::string& a, const std::string& b) {
  const std::string format = GetStringTextOr(id, fallback);
  char text[256];
  // snprintf cuts the result at 255 characters plus its zero.
  std::snprintf(text, sizeof text, format.c_str(), a.c_str(), b.c_str());
  return text;
}

int LoadStringText(unsigned id, char* buf, int bufSize) {
  if (!buf || bufSize <= 0) return 0;
  buf[0] = '\0';
  const char* text = GetStringText(id);
  // With bufSize 1 only the zero fits. With bufSize 4 and the text "Hello", "Hel" is copied and 3
  // is returned.
  if (!text || bufSize < 2) return 0;
  size_t n = std::strlen(text);
  if (n > static_cast<size_t>(bufSize - 1)) n = static_cast<size_t>(bufSize - 1);
  std::memcpy(buf, text, n);
  buf[n] = '\0';
  return static_cast<int>(n);
}
