// Dates after January 2038, when a 32-bit time_t runs out: the real clock's
// reading of the wall clock, and a door whose clock says 2040 keeping its
// day stamp and aging members by the days that really passed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "door/datebook/maintenance.h"
#include "platform/clock.h"
#include "tests/datebook/fixture.h"

namespace {

// Sets TZ for one test and puts the old value back.
class TimeZone {
 public:
  explicit TimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~TimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

TEST(Clock2040, TheRealClockReadsDatesAfter2038) {
  const struct {
    const char* tz;
    int64_t seconds;  // since 1970-01-01 00:00 UTC
    const char* date;
    const char* time;
  } cases[] = {
      {"UTC0", 2147483647, "01-19-2038", "03:14:07"},  // the last second of a 32-bit time_t
      {"UTC0", 2147483648, "01-19-2038", "03:14:08"},
      {"UTC0", 2208988800, "01-01-2040", "00:00:00"},
      {"UTC0", 2214086399, "02-28-2040", "23:59:59"},
      {"UTC0", 2214086400, "02-29-2040", "00:00:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 2224801800, "07-02-2040", "02:30:00"},  // summer time
      {"CET-1CEST,M3.5.0,M10.5.0/3", 4102444800, "01-01-2100", "01:00:00"},
  };
  for (const auto& c : cases) {
    TimeZone tz(c.tz);
    const platform::LocalTime t = platform::LocalTimeAt(c.seconds);
    EXPECT_EQ(platform::FormatDate(t.month, t.day, t.year), c.date) << c.seconds << " " << c.tz;
    EXPECT_EQ(platform::FormatTime(t.seconds), c.time) << c.seconds << " " << c.tz;
  }
}

// The fake clock passes 2038 and the 2040 leap day like any other date.
TEST(Clock2040, TheFakeClockRunsOnThrough2040) {
  platform::FakeClock clock(1, 19, 2038, 3 * 3600.0 + 14 * 60 + 7);
  EXPECT_EQ(clock.DateText() + " " + clock.TimeText(), "01-19-2038 03:14:07");
  clock.SetDate(2, 28, 2040);
  clock.SetTime(23 * 3600.0 + 59 * 60 + 59);
  clock.Advance(1);
  EXPECT_EQ(clock.DateText() + " " + clock.TimeText(), "02-29-2040 00:00:00");
  clock.Advance(24 * 3600.0);
  EXPECT_EQ(clock.DateText(), "03-01-2040");
}

// Daily maintenance in 2040 counts the days since a stamp from before or
// after January 2038, logs under today's date and stamps today.
TEST(Clock2040, MaintenanceAgesByTheDaysThatPassed) {
  const struct {
    const char* stamp;
    int month, day, year;
    int days;
  } cases[] = {
      {"01-18-2038", 1, 20, 2038, 2},  {"01-01-2038", 2, 1, 2038, 31},
      {"11-01-2039", 3, 1, 2040, 121}, {"02-28-2040", 3, 1, 2040, 2},
      {"12-31-2039", 1, 1, 2040, 1},   {"06-15-2040", 6, 15, 2040, 0},
  };
  for (const auto& c : cases) {
    Configuration config = dbtest::Config();
    config.inactive_days = 600;  // nobody is deleted: the status counts the days
    dbtest::Book b(config);
    b.SetUsers({dbtest::Member("Ann Lee", kNewMemberStatus + 2)});
    b.h.WriteFile(kDayStampName, std::string(c.stamp) + "\r\n");
    b.h.clock().SetDate(c.month, c.day, c.year);
    CheckDay(b.Open());
    const std::string today = platform::FormatDate(c.month, c.day, c.year);
    EXPECT_EQ(b.User(1).user_status, kNewMemberStatus + 2 + c.days) << c.stamp << " to " << today;
    EXPECT_EQ(b.h.ReadFile(kDayStampName), today + "\r\n") << today;
    EXPECT_EQ(b.h.FileExists("qpdoor.log") ? b.h.ReadFile("qpdoor.log") : "",
              c.days > 0 ? today + " 21:05:09  Daily Maintenance ran\r\n" : "")
        << today;
  }
}

}  // namespace
