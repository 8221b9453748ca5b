#pragma once
// What a newcomer reads of an event before he plays it: the description of
// the training picker (the string table), the event's page of the options
// overlay's help (the generated menu\txt\help<n>.txt) and its paragraph of
// the README ("In <EVENT> ..." up to the next event's or a blank line).
// The newcomer tests check that these still say what their scripted person
// relies on, so that the help and the script cannot drift apart.
#include <initializer_list>
#include <string>

struct EventHelp {
  std::string picker;  // placeholders such as {ACTION 1} as they stand
  std::string page;
  std::string readme;
};

// Event 1..10; a text that cannot be read is left empty (and the checks
// below then fail).
EventHelp ReadEventHelp(int event);

// Fails the test unless each phrase stands in `text` (compared without
// regard to case, every run of white space as one blank).
void ExpectHelpSays(const std::string& text, const char* where, std::initializer_list<const char*> phrases);
// Fails the test when one of the phrases stands in `text` (compared the
// same way): a promise the game does not keep, taken out, must stay out.
void ExpectHelpNeverSays(const std::string& text, const char* where, std::initializer_list<const char*> phrases);
