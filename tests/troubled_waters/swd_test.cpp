// The swimmer data file: the data set's files, line endings, and the loose,
// long, far-off and damaged files the reader meets.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/pkc.h"
#include "events/troubled_waters/swim_data.h"
#include "events/troubled_waters/troubled_waters_data.h"

using namespace swim;
namespace fs = std::filesystem;

namespace {

const std::string kDataSet = std::string(KEL_BINARY_DIR) + "/gamedata";
const char* const kSample =
    "1\n49\n81\n93\n117\n129\n141\n157\n173\n181\n8\n4\n6\n4\n6\n6\n8\n8\n8\n8\n0\n0\n0\n0\n1428\n7\n140\n100\n0\n";

SwimmerData Parse(const std::string& text) {
  return ParseSwimmerData(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The file's 29 values in order (21..24 not kept: 0).
std::vector<int32_t> ValuesOf(const SwimmerData& d) {
  std::vector<int32_t> v(d.firstFrame, d.firstFrame + kAnimations);
  v.insert(v.end(), d.count, d.count + kAnimations);
  v.insert(v.end(), {0, 0, 0, 0, d.airLoss, d.speedStep, d.refill, d.energyCap, -d.moodYLimit});
  return v;
}

std::string Replace(std::string text, int line, const std::string& value) {
  size_t p = 0;
  for (int i = 1; i < line; ++i) p = text.find('\n', p) + 1;
  const size_t e = text.find('\n', p);
  return text.replace(p, e - p, value);
}

}  // namespace

TEST(SwimData, SampleLayoutAndLineEndings) {
  const SwimmerData d = Parse(kSample);
  std::string why;
  EXPECT_EQ(d.firstFrame[0], 1);
  EXPECT_EQ(d.firstFrame[9], 181);
  EXPECT_EQ(d.count[1], 4);
  EXPECT_EQ(d.airLoss, 1428);
  EXPECT_EQ(d.speedStep, 7);
  EXPECT_EQ(d.refill, 140);
  EXPECT_EQ(d.energyCap, 100);
  EXPECT_TRUE(CheckSwimmerFrames(d, swimassets::kSwimmerFrames, &why)) << why;
  EXPECT_FALSE(CheckSwimmerFrames(d, swimassets::kSwimmerFrames - 1, &why));
  // CR LF, blanks around a number, a sign, lines after the 29th, no final newline.
  std::string crlf;
  for (char c : std::string(kSample)) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  SwimmerData e = Parse(crlf);
  EXPECT_EQ(std::memcmp(&d, &e, sizeof d), 0);
  std::string loose = Replace(Replace(kSample, 29, "-25"), 2, " 49 ");
  loose.pop_back();
  e = Parse(loose + "\nmore\n");
  EXPECT_EQ(e.moodYLimit, 25);
  e = Parse(loose);
  EXPECT_EQ(e.moodYLimit, 25);
  EXPECT_EQ(e.firstFrame[1], 49);
  // The event notes an animation that runs past the sheet (and plays it); a
  // file of zeros, frame 0 being no picture, is no such file.
  EXPECT_FALSE(CheckSwimmerFrames(Parse(Replace(kSample, 10, "185")), swimassets::kSwimmerFrames, &why));
  EXPECT_NE(why.find("animation 10"), std::string::npos) << why;
  EXPECT_TRUE(CheckSwimmerFrames(Parse(std::string(kSwdValues, '\n')), swimassets::kSwimmerFrames, &why)) << why;
}

// The files are read as they always have been, whatever they hold and
// however long they are: what a line holds after its number, an empty line,
// a short file, a file of zeros, lines past the 29th, a file or a line of
// any length, frames below 0 or past the sheet and counts below 0 play (a
// swimmer draws only the frames its sheet has). Only a file that is missing
// or cannot be read leaves the standard layout. Each case is a file on disk
// read as the event reads it.
TEST(SwimData, ReadsEveryFileAndLeavesTheStandardLayoutOnlyForOneThatCannotBeRead) {
  struct Case {
    std::string text;
    int line;   // the line whose value is checked
    int value;  // the value of that line's field
  };
  const std::string sample = kSample;
  auto upTo = [&](int lines) {
    size_t p = 0;
    for (int i = 0; i < lines; ++i) p = sample.find('\n', p) + 1;
    return sample.substr(0, p);
  };
  std::string zeros;
  for (int i = 0; i < kSwdValues; ++i) zeros += "0\n";
  // Every line 3000 characters long: the 29th starts past 64 KiB.
  std::string wide;
  for (int i = 0; i < kSwdValues; ++i) wide += std::to_string(i + 1) + std::string(3000, ' ') + "\n";
  const Case cases[] = {
      {sample, 10, 181},
      {Replace(sample, 2, "49x"), 2, 49},
      {Replace(sample, 26, "7 ; spd"), 26, 7},
      {Replace(sample, 12, ""), 12, 0},             // an empty line: a still animation
      {Replace(sample, 13, "six"), 13, 0},
      {Replace(sample, 5, "12345678"), 5, 1234567},  // a line's first seven characters
      {Replace(sample, 29, "  -25"), 29, -25},
      {Replace(sample, 28, "0"), 28, 0},            // a cap only compared with
      {Replace(sample, 26, "9999"), 26, 9999},      // the event sets the speed step
      {upTo(24), 28, 0},                            // ends early: the event's and the compared values
      {upTo(20), 25, 0},
      {sample + "more\n12\n", 28, 100},            // lines past the 29th are not read
      {std::string("7\0" "9\n", 4) + sample.substr(2), 1, 7},  // a NUL ends the number
      // Frame 0 is no picture: these swimmers show nothing where it stands.
      {"", 1, 0},                                   // 29 zeros
      {zeros, 28, 0},                               // 29 lines of 0
      {upTo(7), 8, 0},                              // ends early among the first frames
      {Replace(sample, 3, "eighty"), 3, 0},
      // Frames no sheet has, which are not drawn: below 0, before the first
      // (a count below 0) and past the sheet's 188.
      {Replace(sample, 1, "-1"), 1, -1},
      {Replace(sample, 7, "-999999"), 7, -999999},
      {Replace(sample, 12, "-4"), 12, -4},
      {Replace(sample, 20, "-999999"), 20, -999999},
      {Replace(sample, 10, "185"), 10, 185},
      {Replace(sample, 11, "9999999"), 11, 9999999},
      // Longer than 64 KiB: a long line, a long tail, long lines throughout.
      {std::string(70000, '1'), 1, 1111111},
      {Replace(sample, 4, "93" + std::string(70000, ' ')), 5, 117},
      {sample + std::string(100000, 'x'), 29, 0},
      {wide, 29, 29},
  };
  const fs::path dir = fs::path(KEL_BINARY_DIR) / "swd-cases";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::vector<int32_t> standard = ValuesOf(DefaultSwimmerData());
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    const std::string path = (dir / ("case" + std::to_string(n++) + ".swd")).string();
    std::ofstream(path, std::ios::binary) << c.text;
    SwimmerData d;
    std::string why;
    const bool read = LoadSwimmerData(path.c_str(), &d, &why);
    EXPECT_TRUE(read) << why;
    if (read) {
      EXPECT_EQ(ValuesOf(d)[c.line - 1], c.value);
    }
  }
  // Compressed, the long-lined file reads the same; with its second block
  // damaged it cannot be read, and the standard layout is kept.
  std::vector<uint8_t> packed;
  ASSERT_TRUE(PkcCompressBuffer(wide.data(), wide.size(), &packed));
  const std::string pkc = (dir / "packed.swd").string();
  auto write = [&] {
    std::ofstream(pkc, std::ios::binary)
        .write(reinterpret_cast<const char*>(packed.data()), std::streamsize(packed.size()));
  };
  write();
  SwimmerData d;
  std::string why;
  ASSERT_TRUE(LoadSwimmerData(pkc.c_str(), &d, &why)) << why;
  EXPECT_EQ(ValuesOf(d)[28], 29);
  auto le32 = [&](size_t at) {
    return uint32_t(packed[at]) | uint32_t(packed[at + 1]) << 8 | uint32_t(packed[at + 2]) << 16 |
           uint32_t(packed[at + 3]) << 24;
  };
  const uint32_t table = le32(24);  // block table: {file offset, length} a block
  const uint32_t second = le32(table + 8), length = le32(table + 12);
  for (uint32_t i = 2; i < length; ++i) packed[second + i] ^= 0x5A;
  write();
  why.clear();
  EXPECT_FALSE(LoadSwimmerData(pkc.c_str(), &d, &why));
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(ValuesOf(d), standard);
  fs::remove_all(dir);
}

TEST(SwimData, GeneratedFilesLoadAndAMissingOneGivesTheDefault) {
  const std::string root = kDataSet + "/data/";
  ASSERT_TRUE(std::filesystem::exists(root + "data/slob.swd")) << "made by the gamedata target";
  for (const char* f : swimassets::kSwimmerData) {
    SwimmerData d;
    std::string why;
    std::string path = root + f;
    for (char& c : path) c = c == '\\' ? '/' : c;
    EXPECT_TRUE(LoadSwimmerData(path.c_str(), &d, &why)) << f << ": " << why;
    EXPECT_TRUE(CheckSwimmerFrames(d, swimassets::kSwimmerFrames, &why)) << f << ": " << why;
  }
  SwimmerData d;
  std::string why;
  EXPECT_FALSE(LoadSwimmerData((root + "data/nobody.swd").c_str(), &d, &why));
  EXPECT_FALSE(why.empty());
  const SwimmerData def = DefaultSwimmerData();
  EXPECT_EQ(std::memcmp(&d, &def, sizeof d), 0);
}
