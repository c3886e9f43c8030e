/*
 * Checks date and time formatting and drives a fake clock by hand, so that midnight, leap years
 * and time-outs are tested without real waiting. The fake clock keeps a settable date and time of
 * day beside a monotonic count, and the tests move it with Advance or through Poll. The poll tests
 * share a fixture whose socket pair supplies a descriptor that is ready or idle at will.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace platform {
namespace {

TEST(ClockTest, TimeTextRoundsToTheNearestSecond) {
  struct Case {
    double seconds;
    const char* text;
  };
  // 59.6 rounds to 60 and carries into the minute. 86399.7 would round to 86400, a full day, so it
  // is held at the last second.
  const Case cases[] = {
      {0, "00:00:00"},       {21 * 3600 + 5 * 60 + 9, "21:05:09"},
      {59.4, "00:00:59"},    {59.6, "00:01:00"},
      {3599.5, "01:00:00"},  {86399.4, "23:59:59"},
      {86399.7, "23:59:59"},  // never the next day beside today's date
  };
  for (const Case& c : cases) EXPECT_EQ(FormatTime(c.seconds), c.text) << c.seconds;
  EXPECT_EQ(FormatDate(1, 31, 1992), "01-31-1992");
}

TEST(ClockTest, AdvancePassesMidnightIntoTheNextDate) {
  struct Case {
    int month, day, year;
    const char* next;
  };
  // 1900 has no leap day, being divisible by 100 but not by 400; 2000 has one.
  const Case cases[] = {
      {1, 31, 1992, "02-01-1992"},  {2, 28, 1992, "02-29-1992"}, {2, 29, 1992, "03-01-1992"},
      {2, 28, 1993, "03-01-1993"},  {2, 28, 1900, "03-01-1900"}, {2, 28, 2000, "02-29-2000"},
      {12, 31, 1999, "01-01-2000"}, {4, 30, 1992, "05-01-1992"},
  };
  for (const Case& c : cases) {
    FakeClock clock(c.month, c.day, c.year, 86399.0);
    // 86399 + 2.5 is 86401.5, which is 1.5 s into the next day.
    clock.Advance(2.5);
    EXPECT_EQ(clock.DateText(), c.next);
    EXPECT_EQ(clock.TimeText(), "00:00:02");  // 1.5 s: rounds to 2
  }
  FakeClock clock(1, 31, 1992, 0);
  clock.Advance(3 * 86400.0 + 60);
  EXPECT_EQ(clock.DateText(), "02-03-1992");
  EXPECT_EQ(clock.TimeText(), "00:01:00");
  // The elapsed count does not wrap at midnight as the time of day does.
  EXPECT_DOUBLE_EQ(clock.elapsed(), 3 * 86400.0 + 60);
}

// Setting the wall clock is a change of the time of day only: intervals
// measured on the monotonic clock are not touched by it, midnight included.
TEST(ClockTest, WallClockSetBackLeavesTheMonotonicClockAlone) {
  FakeClock clock(1, 31, 1992, 86399.0);
  const double start = clock.MonotonicSeconds();
  clock.Advance(2);
  EXPECT_EQ(clock.DateText(), "02-01-1992");
  EXPECT_DOUBLE_EQ(clock.MonotonicSeconds() - start, 2);
  clock.SetTime(clock.SecondsSinceMidnight() - 120);
  clock.SetDate(1, 1, 1980);
  EXPECT_DOUBLE_EQ(clock.MonotonicSeconds() - start, 2);
  clock.Advance(1);
  EXPECT_DOUBLE_EQ(clock.MonotonicSeconds() - start, 3);

  RealClock real;
  const double a = real.MonotonicSeconds();
  // Two readings may be equal, so only a step backwards fails.
  EXPECT_GE(real.MonotonicSeconds(), a);
}

class FakeClockPollTest : public testing::Test {
 protected:
  // A byte written to fds_[1] makes fds_[0] readable.
  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0); }
  void TearDown() override {
    close(fds_[0]);
    close(fds_[1]);
  }
  int fds_[2];
  FakeClock clock_;
};

TEST_F(FakeClockPollTest, NothingReadyLetsTheWholeTimeoutPass) {
  pollfd p{fds_[0], POLLIN, 0};
  double before = clock_.SecondsSinceMidnight();
  EXPECT_EQ(clock_.Poll(&p, 1, 1000), 0);
  // Poll takes milliseconds, the clock counts seconds: 1000 becomes 1.
  EXPECT_DOUBLE_EQ(clock_.SecondsSinceMidnight(), before + 1);
}

TEST_F(FakeClockPollTest, ReadyDescriptorReturnsWithoutTimePassing) {
  ASSERT_EQ(write(fds_[1], "x", 1), 1);
  pollfd p{fds_[0], POLLIN, 0};
  EXPECT_EQ(clock_.Poll(&p, 1, 1000), 1);
  EXPECT_TRUE(p.revents & POLLIN);
  EXPECT_DOUBLE_EQ(clock_.elapsed(), 0);
}

TEST_F(FakeClockPollTest, IdleHookActsBeforeTimePasses) {
  int calls = 0;
  clock_.on_idle = [&] {
    ++calls;
    return write(fds_[1], "x", 1) == 1;
  };
  pollfd p{fds_[0], POLLIN, 0};
  // With no time limit, only the byte written by the hook can end this wait; without it Poll would
  // throw.
  EXPECT_EQ(clock_.Poll(&p, 1, -1), 1);
  EXPECT_EQ(calls, 1);
  EXPECT_DOUBLE_EQ(clock_.elapsed(), 0);

  // A hook that acted elsewhere (keys on the model console) returns at once.
  char c;
  // The byte must be drained first, or the descriptor would still be ready and Poll would return
  // 1.
  ASSERT_EQ(read(fds_[0], &c, 1), 1);
  clock_.on_idle = [] { return true; };
  EXPECT_EQ(clock_.Poll(&p, 1, 1000), 0);
  EXPECT_DOUBLE_EQ(clock_.elapsed(), 0);
}

TEST_F(FakeClockPollTest, WaitingForEverOrTooLongThrows) {
  pollfd p{fds_[0], POLLIN, 0};
  EXPECT_THROW(clock_.Poll(&p, 1, -1), std::runtime_error);

  clock_.give_up_after = 10;
  // Ten waits of one second just reach the limit of 10 without a throw; the eleventh goes beyond
  // it.
  for (int i = 0; i < 10; ++i) clock_.Poll(&p, 1, 1000);
  EXPECT_THROW(clock_.Poll(&p, 1, 1000), std::runtime_error);
}

}  // namespace
}  // namespace platform
