#pragma once
// The text of the settings store's file (registry.h): its lines, sections and
// values as read, the lines a write puts in, and the text made smaller for a
// store that would grow past what the reader takes. Names and values follow
// the rules of registry.h; nothing here touches a file.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace settings_text {

// A settings file is a few kilobytes; anything far beyond that is not ours.
inline constexpr size_t kMaxFileSize = 1 << 20;
inline constexpr size_t kMaxValueLength = 4096;

std::string_view TrimView(std::string_view s);
std::string Trim(std::string_view s);
std::string Lower(std::string_view s);
// Names are written bare, so they must read back as themselves.
bool ValidName(std::string_view s);
bool ValidName(const char* name);

// The store as read: the file's text as it stands (a rewrite puts back what
// it does not understand, in place: comments, unknown sections, damaged
// lines). A section's values are indexed when the section is first looked
// up, by one pass over the text; after that a read is one lookup however
// large the file is. Reading the file makes nothing else: an index of every
// section and every line up front (a file may hold 100,000 unknown
// sections) took longer per byte the larger the file grew.
struct ValueRef {
  std::string value;
  size_t line = 0;  // the line the value comes from (a later line wins)
  bool cut = false;  // longer in the file than a value may be: read cut short
};
struct SectionIndex {
  bool inFile = false;  // a header of the section is in the file
  size_t lastLine = 0;  // a new value of the section goes after this line
  std::unordered_map<std::string, ValueRef> values;  // by lower-case name
};
struct Doc {
  bool bom = false;          // the file began with a UTF-8 byte-order mark
  bool finalNewline = true;  // the last line ended with a line break
  std::string text;          // the file as read
  size_t start = 0;          // where its first line begins (after the mark)
  std::unordered_map<std::string, SectionIndex> looked;  // sections looked up, by lower-case name
};

// Takes the text as the store's. Its sections are found when they are
// looked up (FindSection).
Doc Parse(std::string text);
// The lines of the store's text, without their '\n' (a '\r' stays).
std::vector<std::string_view> Lines(const Doc& doc);
// The section of that lower-case name, its values indexed from every part
// of it (a later line wins); null when the file has no header of it.
const SectionIndex* FindSection(Doc& doc, const std::string& lowerName);
// The lines again as one text.
std::string Serialise(bool bom, const std::vector<std::string_view>& lines, bool finalNewline);
// The line of a value, quoted where it must be to read back as itself.
std::string ValueLine(const std::string& name, const std::string& value);
// The name as the line spells it (a rewrite keeps the first spelling).
std::string NameOfLine(std::string_view line);

// Whether the game has asked for or written a value in this run (section
// and name in lower case).
using UsedValue = std::function<bool(const std::string& section, const std::string& name)>;
// The text made to fit what the reader takes (kMaxFileSize), for a store
// that would grow past it: a file the reader refuses would lose every
// setting and record at the next start. Kept: the game's own sections
// ([CONFIG], [HALLOFFAME]) and the one written (`key`), each value once (the
// one read), in the order of the file. Dropped: every other section,
// comments, damaged lines, values too long to be read whole; and when the
// kept sections are still too large, the values in them the game has not
// used, the longest first. *dropped says what went; false (the text
// untouched) when even the values the game uses do not fit.
bool FitForReader(const char* key, const UsedValue& used, std::string* text, std::string* dropped);

}  // namespace settings_text
