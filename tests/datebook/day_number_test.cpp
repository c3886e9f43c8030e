#include <gtest/gtest.h>

#include "door/datebook/maintenance.h"

namespace {

TEST(DayNumber, Examples) {
  const struct {
    const char* date;
    int day;
  } cases[] = {
      {"12-31-1980", 366},
      {"01-01-1981", 366},
      {"12-31-1981", 730},
      {"01-01-1982", 732},
      {"12-31-2024", 16437},
      {"01-01-2025", 16437},  // 2000 counts as a common year; 1996 is a leap
                              // year.
      {"02-29-2000", 7365},
      {"03-01-2000", 7365},
      {"02-29-1996", 5904},
      {"03-01-1996", 5905},
  };
  for (const auto& c : cases) EXPECT_EQ(DayNumber(c.date), c.day) << c.date;
  EXPECT_EQ(DayNumber("06-16-1991") - DayNumber("06-15-1991"), 1);
}

TEST(DayNumber, StampsWithoutAMonthAreNoStamps) {
  for (const char* bad : {"", "13-01-1991", "00-01-1991", "xx-01-1991", "\x1a"}) {
    EXPECT_FALSE(ValidStamp(bad)) << bad;
  }
  EXPECT_TRUE(ValidStamp("06-15-1991"));
}

// Only a whole mm-dd-yyyy that names a real day is a stamp; anything else
// would be read as a date thousands of years off.
TEST(DayNumber, OnlyACompleteRealDateIsAStamp) {
  for (const char* bad : {"12-18-2026 ", " 12-18-2026", "12-18-26", "12-18-202", "12-18-20266",
                          "12/18/2026", "12-18-+026", "12-18- 026", "1-18-2026", "12-1-2026",
                          "12-00-2026", "12-32-2026", "02-30-2026", "02-29-2025", "04-31-2026",
                          "12-18-0000", "12-18-1979", "1a-18-2026", "12-18-2026\x1a"}) {
    EXPECT_FALSE(ValidStamp(bad)) << '"' << bad << '"';
  }
  for (const char* good : {"12-18-2026", "01-01-1980", "02-29-2024", "02-29-2000", "12-31-2099"}) {
    EXPECT_TRUE(ValidStamp(good)) << good;
  }
}

}  // namespace
