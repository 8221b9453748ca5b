// Lines that other machines can cause at will: at most one a second for each
// kind and source, none of them lost from the count, in bounded memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/debug.h"
#include "tests/support/debug_capture.h"

namespace {

TEST(DebugRateLimit, OneLineASecondForEachKindAndSourceWithTheCountOfTheRest) {
  DebugCapture out;
  DebugRateLimit log;
  // A thousand in one second: the first is written, the rest are counted and
  // told with the last of them once the second is over.
  for (uint32_t t = 0; t < 1000; ++t) log.Printf(5000 + t, 3, "machine %d said %u\n", 3, t);
  ASSERT_EQ(out.lines().size(), 1u);
  EXPECT_EQ(out.lines()[0], "Message:machine 3 said 0\n");
  log.Flush(5999);
  EXPECT_EQ(out.lines().size(), 1u) << "the second is not over";
  log.Flush(6000);
  ASSERT_EQ(out.lines().size(), 2u);
  EXPECT_EQ(out.lines()[1], "Message:machine 3 said 999 (... and 998 more like it)\n");
  // Nothing more to tell: quiet, and the next one is written at once.
  log.Flush(9000);
  EXPECT_EQ(out.lines().size(), 2u);
  log.Printf(9000, 3, "machine %d said %u\n", 3, 1000u);
  ASSERT_EQ(out.lines().size(), 3u);
  EXPECT_EQ(out.lines()[2], "Message:machine 3 said 1000\n");

  // Kinds and sources apart: another source, another format, another reason
  // with the same format are each written once in the same second.
  static const char kFull[] = "full", kLate[] = "late";
  out.Clear();
  for (int i = 0; i < 50; ++i) {
    log.Printf(20000, 4, "machine %d said %u\n", 4, 0u);
    log.Printf(20000, 3, "machine %d lost\n", 3);
    log.PrintfKind(20000, kFull, 3, "dropped: %s\n", kFull);
    log.PrintfKind(20000, kLate, 3, "dropped: %s\n", kLate);
  }
  EXPECT_EQ(out.lines().size(), 4u);
  log.Flush(21000);
  EXPECT_EQ(out.lines().size(), 8u);
  EXPECT_EQ(out.Told("said"), 50);
  EXPECT_EQ(out.Told("dropped: full"), 50);
}

// A sender that names a new source in every line (a forged machine number)
// gets no more lines written than the table has entries a second, and every
// line is still told in a count.
TEST(DebugRateLimit, ANewSourceInEveryLineStaysBounded) {
  DebugCapture out;
  DebugRateLimit log;
  constexpr int kLines = 10000;
  for (int second = 0; second < 3; ++second) {
    const size_t before = out.lines().size();
    for (int i = 0; i < kLines; ++i)
      log.Printf(1000 * static_cast<uint32_t>(second) + static_cast<uint32_t>(i / 10), second * kLines + i,
                 "forged %d\n", second * kLines + i);
    EXPECT_LE(out.lines().size() - before, 2 * DebugRateLimit::kEntries) << "second " << second;
  }
  log.Flush(10000);
  EXPECT_EQ(out.Told("forged"), 3 * kLines);
}

}  // namespace
