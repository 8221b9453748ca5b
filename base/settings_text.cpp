#include "base/settings_text.h"

#include <algorithm>
#include <utility>

#include "base/registry.h"

namespace settings_text {

namespace {

bool NeedsQuotes(const std::string& v) {
  if (v.empty()) return false;
  if (v[0] == '"' || v[0] == ' ' || v[0] == '\t' || v.back() == ' ' || v.back() == '\t') return true;
  for (unsigned char c : v)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

std::string Quote(const std::string& v) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (unsigned char c : v) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Unquote(const std::string& q) {
  std::string out;
  for (size_t i = 1; i + 1 < q.size(); ++i) {
    char c = q[i];
    if (c != '\\' || i + 2 >= q.size()) {
      out += c;
      continue;
    }
    char e = q[++i];
    switch (e) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x': {
        int h = i + 2 < q.size() - 1 ? HexDigit(q[i + 1]) : -1;
        int l = h >= 0 ? HexDigit(q[i + 2]) : -1;
        if (h >= 0 && l >= 0) {
          out += static_cast<char>(h * 16 + l);
          i += 2;
        } else {
          out += 'x';
        }
        break;
      }
      default: out += e; break;  // \\ and \" and anything unknown
    }
  }
  return out;
}

// What a line says, trimmed; empty for a line that says nothing: blank, a
// comment, or damaged by a zero byte.
std::string_view Meaning(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.find('\0') != std::string_view::npos) return {};
  line = TrimView(line);
  if (line.empty() || line[0] == ';' || line[0] == '#') return {};
  return line;
}

// The line that begins at pos, without its '\n' (a '\r' stays).
std::string_view LineAt(const std::string& text, size_t pos) {
  const size_t eol = text.find('\n', pos);
  return std::string_view(text).substr(pos, (eol == std::string::npos ? text.size() : eol) - pos);
}

// Whether two names are the same but for the case of their letters A-Z.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::string_view TrimView(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

// Names are written bare, so they must read back as themselves.
bool ValidName(std::string_view s) {
  if (s.empty() || s.size() > 256 || TrimView(s).size() != s.size()) return false;
  for (unsigned char c : s)
    if (c < 0x20 && c != '\t') return false;
  return s.find_first_of("=[]\t;#") == std::string_view::npos;
}

bool ValidName(const char* name) { return name && ValidName(std::string_view(name)); }

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Takes the text as the store's. Its sections are found when they are
// looked up (FindSection).
Doc Parse(std::string text) {
  Doc doc;
  doc.text = std::move(text);
  if (doc.text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    doc.bom = true;
    doc.start = 3;
  }
  doc.finalNewline = doc.text.size() == doc.start || doc.text.back() == '\n';
  return doc;
}

// The lines of the store's text, without their '\n' (a '\r' stays).
std::vector<std::string_view> Lines(const Doc& doc) {
  std::vector<std::string_view> lines;
  for (size_t pos = doc.start; pos < doc.text.size(); pos += lines.back().size() + 1)
    lines.push_back(LineAt(doc.text, pos));
  return lines;
}

// The section of that lower-case name, its values indexed from every part of
// it (a later line wins); null when the file has no header of it. The first
// look at a name is one pass over the text: a line that starts with '['
// begins a part of the section when it is the section's header, and ends
// the part before it whatever it is (a damaged header too). Later looks find
// the section indexed.
const SectionIndex* FindSection(Doc& doc, const std::string& lowerName) {
  auto found = doc.looked.find(lowerName);
  if (found != doc.looked.end()) return found->second.inFile ? &found->second : nullptr;
  SectionIndex& section = doc.looked[lowerName];
  // No header can name what is no valid name (and for one that is, a
  // header's name is valid when it is the same but for case).
  if (!ValidName(lowerName)) return nullptr;
  const std::string& text = doc.text;
  bool inside = false;
  size_t number = 0;
  for (size_t pos = doc.start; pos < text.size(); ++number) {
    const std::string_view line = LineAt(text, pos);
    pos += line.size() + 1;
    size_t first = 0;
    while (first < line.size() && (line[first] == ' ' || line[first] == '\t')) ++first;
    const bool bracket = first < line.size() && line[first] == '[';
    if (!bracket && !inside) continue;
    const std::string_view meaning = Meaning(line);
    if (meaning.empty()) continue;
    if (bracket) {
      inside = meaning.size() >= 2 && meaning.back() == ']' &&
               SameName(TrimView(meaning.substr(1, meaning.size() - 2)), lowerName);
      if (inside) {
        section.inFile = true;
        section.lastLine = number;
      }
      continue;
    }
    const size_t eq = meaning.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view name = TrimView(meaning.substr(0, eq));
    std::string value(TrimView(meaning.substr(eq + 1)));
    if (!ValidName(name)) continue;
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = Unquote(value);
    const bool cut = value.size() > kMaxValueLength;
    if (cut) value.resize(kMaxValueLength);
    section.values[Lower(name)] = ValueRef{std::move(value), number, cut};
    section.lastLine = number;
  }
  return section.inFile ? &section : nullptr;
}

std::string Serialise(bool bom, const std::vector<std::string_view>& lines, bool finalNewline) {
  size_t total = 3;
  for (std::string_view l : lines) total += l.size() + 1;
  std::string out;
  out.reserve(total);
  if (bom) out += "\xEF\xBB\xBF";
  for (size_t i = 0; i < lines.size(); ++i) {
    out += lines[i];
    if (i + 1 < lines.size() || finalNewline) out += '\n';
  }
  return out;
}

std::string ValueLine(const std::string& name, const std::string& value) {
  return name + "=" + (NeedsQuotes(value) ? Quote(value) : value);
}

// The name as the line spells it (a rewrite keeps the first spelling).
std::string NameOfLine(std::string_view line) {
  return Trim(line.substr(0, line.find('=')));
}

bool FitForReader(const char* key, const UsedValue& used, std::string* text, std::string* dropped) {
  Doc doc = Parse(*text);
  const std::vector<std::string_view> lines = Lines(doc);
  std::vector<std::string> sections, spelt;  // lower case, and as the game spells them
  for (const char* own : {kRegConfig, kRegHallOfFame, key}) {
    if (std::find(sections.begin(), sections.end(), Lower(own)) != sections.end()) continue;
    sections.push_back(Lower(own));
    spelt.push_back(own);
  }
  struct Kept {
    size_t section;
    size_t line;
    std::string text;
    bool used;
    bool dropped = false;
  };
  std::vector<Kept> kept;
  size_t tooLong = 0;
  std::vector<std::string> headers(sections.size());
  size_t size = (doc.bom ? 3 : 0);
  const std::string title = "; Kelvanthrop settings, written by the game.";
  size += title.size() + 1;
  for (size_t i = 0; i < sections.size(); ++i) {
    const SectionIndex* section = FindSection(doc, sections[i]);
    if (!section) continue;
    headers[i] = "[" + spelt[i] + "]";
    size += 1 + headers[i].size() + 1;  // a blank line before it
    for (const auto& [lowerName, ref] : section->values) {
      // A value longer than a value may be is read cut short: it cannot be
      // kept as it was, and goes.
      if (ref.cut) {
        ++tooLong;
        continue;
      }
      kept.push_back({i, ref.line, ValueLine(NameOfLine(lines[ref.line]), ref.value),
                      used(sections[i], lowerName)});
      size += kept.back().text.size() + 1;
    }
  }
  size_t keptLines = tooLong;
  for (const std::string& h : headers) keptLines += h.empty() ? 0 : 1;
  keptLines += kept.size();
  const size_t otherLines = lines.size() > keptLines ? lines.size() - keptLines : 0;
  // The values the game does not use, longest first (of two alike, the
  // later in the file), while the rest does not fit.
  std::vector<Kept*> unused;
  for (Kept& k : kept)
    if (!k.used) unused.push_back(&k);
  std::sort(unused.begin(), unused.end(), [](const Kept* a, const Kept* b) {
    return a->text.size() != b->text.size() ? a->text.size() > b->text.size() : a->line > b->line;
  });
  size_t unusedDropped = 0;
  std::string unusedNames;
  for (Kept* k : unused) {
    if (size <= kMaxFileSize) break;
    k->dropped = true;
    size -= k->text.size() + 1;
    if (++unusedDropped <= 3) unusedNames += (unusedNames.empty() ? "" : ", ") + NameOfLine(k->text);
  }
  if (size > kMaxFileSize) return false;
  std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
    return a.section != b.section ? a.section < b.section : a.line < b.line;
  });
  std::string out;
  out.reserve(size);
  if (doc.bom) out += "\xEF\xBB\xBF";
  out += title + "\n";
  for (size_t i = 0; i < sections.size(); ++i) {
    if (headers[i].empty()) continue;
    out += "\n" + headers[i] + "\n";
    for (const Kept& k : kept)
      if (k.section == i && !k.dropped) out += k.text + "\n";
  }
  auto count = [](size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
  };
  *dropped = count(otherLines, "line") + " of other sections, comments and damaged lines";
  if (tooLong > 0) *dropped += ", " + count(tooLong, "value") + " too long to keep";
  if (unusedDropped > 0)
    *dropped += ", " + count(unusedDropped, "value") + " of its own sections that it did not use (" + unusedNames +
                (unusedDropped > 3 ? ", ..." : "") + ")";
  *text = std::move(out);
  return true;
}

}  // namespace settings_text
