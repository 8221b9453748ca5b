/*
 * Gathers the three texts a newcomer reads about one event and checks them for phrases.
 * ReadEventHelp joins the event's picker lines from the string table, reads its generated help
 * page from the build tree and cuts its paragraph out of the README. ExpectHelpSays and
 * ExpectHelpNeverSays then search for each phrase after both the text and the phrase go through
 * Plain, so case and line breaks do not affect a match.
 */
#include "tests/support/event_help.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

#include "screen/event_assets.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as empty, and ExpectHelpSays then reports it as empty or
  // missing.
  if (!in) return "";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Upper case, white space runs as one blank.
std::string Plain(const std::string& text) {
  std::string out;
  bool blank = false;
  for (unsigned char c : text) {
    if (std::isspace(c)) {
      // Leading white space never makes a blank, because out is still empty. A trailing run sets
      // the flag, but no character follows to emit it, so "  a\n b " becomes "A B".
      blank = !out.empty();
      continue;
    }
    if (blank) out.push_back(' ');
    blank = false;
    out.push_back(static_cast<char>(std::toupper(c)));
  }
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A line that opens an event's paragraph of the README.
bool OpensEvent(const std::string& line) {
  // Any event's title may open the next paragraph, so all ten titles are tried. An event whose
  // title is empty is passed over.
  for (int e = 1; e <= 10; ++e) {
    const std::string title = StringTableText(10300 + 4 * (e - 1), "");
    if (title.empty()) continue;
    if (line.rfind("In " + title, 0) == 0 || line.rfind("In the " + title, 0) == 0) return true;
  }
  return false;
}

}  // namespace

EventHelp ReadEventHelp(int event) {
  EventHelp h;
  if (event < 1 || event > 10) return h;
  // Each event has four consecutive string table entries: its title at first and up to three
  // picker lines after it. Event 3's entries therefore start 8 past event 1's.
  const unsigned first = 10300 + 4 * (event - 1);
  for (unsigned k = 1; k <= 3; ++k) {
    const std::string line = StringTableText(first + k, "");
    if (line.empty()) continue;
    if (!h.picker.empty()) h.picker += ' ';
    h.picker += line;
  }
  h.page = ReadFile(std::string(KEL_BINARY_DIR) + "/gamedata/program/menu/txt/help" + std::to_string(event) + ".txt");
  const std::string title = StringTableText(first, "");
  bool in = false;
  for (const std::string& line : Lines(ReadFile(std::string(KEL_SOURCE_DIR) + "/README.md"))) {
    // This test comes before the opening check, so the opening line itself, seen while in is still
    // false, does not end the paragraph.
    if (in && (line.empty() || OpensEvent(line))) break;
    if (!in && !title.empty() &&
        (line.rfind("In " + title, 0) == 0 || line.rfind("In the " + title, 0) == 0))
      in = true;
    if (in) h.readme += line + "\n";
  }
  return h;
}

void ExpectHelpSays(const std::string& text, const char* where, std::initializer_list<const char*> phrases) {
  const std::string plain = Plain(text);
  EXPECT_FALSE(plain.empty()) << where << " is empty or missing";
  for (const char* phrase : phrases)
    EXPECT_NE(plain.find(Plain(phrase)), std::string::npos)
        << where << " no longer says \"" << phrase << "\", which the newcomer's script relies on:\n"
        << text;
}

void ExpectHelpNeverSays(const std::string& text, const char* where, std::initializer_list<const char*> phrases) {
  const std::string plain = Plain(text);
  for (const char* phrase : phrases)
    EXPECT_EQ(plain.find(Plain(phrase)), std::string::npos)
        << where << " says \"" << phrase << "\", which the game does not hold to:\n"
        << text;
}
