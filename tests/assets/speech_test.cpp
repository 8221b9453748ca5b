// The generator's spoken words are the same every run: a run of the speech
// synthesiser that goes wrong (killed, failed, its sound file cut short: a
// busy machine) is made again, never replaced by the tones that stand in
// for speech where no synthesiser is installed; words it can never say stop
// the generation with a message instead of being written some other way.
// A stand-in "espeak-ng" first on the PATH goes wrong on its first runs as
// each case says, then runs the real one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "tests/support/temp_folder.h"
#include "tools/assetgen/audio.h"

namespace {

namespace fs = std::filesystem;

// The real synthesiser on the PATH, "" when there is none.
std::string RealSynthesiser() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  for (size_t at = 0; at <= dirs.size();) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    const std::string file = dirs.substr(at, end - at) + "/espeak-ng";
    if (end > at && ::access(file.c_str(), X_OK) == 0) return file;
    at = end + 1;
  }
  return "";
}

class FlakySpeech : public ::testing::Test {
 protected:
  void SetUp() override {
    real_ = RealSynthesiser();
    if (real_.empty()) GTEST_SKIP() << "espeak-ng is not installed (scripts/deps.sh installs it)";
    dir_ = OwnTempFolder("kel_speech_test");
    ASSERT_FALSE(dir_.empty());
    const fs::path fake = dir_ / "espeak-ng";
    std::ofstream(fake) << R"(#!/bin/sh
n=$(cat "$KEL_SPEECH_RUNS" 2>/dev/null || echo 0)
echo $((n + 1)) > "$KEL_SPEECH_RUNS"
if [ "$n" -lt "$KEL_SPEECH_FAILS" ]; then
  case "$KEL_SPEECH_FAULT" in
    killed) kill -9 $$ ;;
    status) exit 1 ;;
    short)
      "$KEL_SPEECH_REAL" "$@" || exit 1
      prev=
      for a in "$@"; do
        [ "$prev" = -w ] && head -c 3000 "$a" > "$a.cut" && mv "$a.cut" "$a"
        prev=$a
      done
      exit 0 ;;
  esac
fi
exec "$KEL_SPEECH_REAL" "$@"
)";
    fs::permissions(fake, fs::perms::owner_all);
    savedPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir_.string() + ":" + savedPath_).c_str(), 1);
    ::setenv("KEL_SPEECH_REAL", real_.c_str(), 1);
    ::setenv("KEL_SPEECH_RUNS", (dir_ / "runs").c_str(), 1);
  }
  void TearDown() override {
    if (real_.empty()) return;
    ::setenv("PATH", savedPath_.c_str(), 1);
    for (const char* v : {"KEL_SPEECH_REAL", "KEL_SPEECH_RUNS", "KEL_SPEECH_FAULT", "KEL_SPEECH_FAILS"}) ::unsetenv(v);
    fs::remove_all(dir_);
  }
  // The words spoken with the stand-in going wrong `fails` times first.
  assetgen::Samples Say(const std::string& text, const char* fault, int fails, int* runs) {
    fs::remove(dir_ / "runs");
    ::setenv("KEL_SPEECH_FAULT", fault, 1);
    ::setenv("KEL_SPEECH_FAILS", std::to_string(fails).c_str(), 1);
    assetgen::Samples s = assetgen::SpeakAfresh(text, 3);
    std::ifstream(dir_ / "runs") >> *runs;
    return s;
  }

  std::string real_, savedPath_;
  fs::path dir_;
};

TEST_F(FlakySpeech, ARunThatWentWrongIsMadeAgainAndWordsNeverSaidStopTheGeneration) {
  ASSERT_TRUE(assetgen::HaveSpeech());
  int runs = 0;
  const assetgen::Samples spoken = Say("Amen!", "none", 0, &runs);
  ASSERT_EQ(runs, 1);
  ASSERT_GT(spoken.size(), size_t(assetgen::kRate / 10)) << "a word, not a chirp";
  for (const char* fault : {"killed", "status", "short"}) {
    SCOPED_TRACE(fault);
    for (const int fails : {1, 2}) {
      EXPECT_EQ(Say("Amen!", fault, fails, &runs), spoken) << fails << " runs went wrong";
      EXPECT_EQ(runs, fails + 1);
    }
  }
  try {
    Say("Amen!", "status", 1000, &runs);
    ADD_FAILURE() << "words the synthesiser never said were written all the same";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("\"Amen!\""), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("status 1"), std::string::npos) << e.what();
  }
}

}  // namespace
