#include <gtest/gtest.h>

#include "door/datebook/maintenance.h"

namespace {

TEST(DayNumber, Examples) {
  const struct {
    const char* date;
    int day;
  } cases[] = {
      {"12-31-1980", 366},   {"01-01-1981", 366},   {"12-31-1981", 730},   {"01-01-1982", 732},
      {"12-31-2024", 16437}, {"01-01-2025", 16437}, // 2000 counts as a common year; 1996 is a leap year.
      {"02-29-2000", 7365},  {"03-01-2000", 7365},  {"02-29-1996", 5904},  {"03-01-1996", 5905},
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

}  // namespace
