/*
 * Reads the system clocks and waits on descriptors for the running door, and simulates both for
 * tests. Both clocks share the poll wrapper and the date and time formatting, so their texts look
 * alike. The real clock turns each wall reading into local calendar fields, while intervals come
 * from the monotonic clock. The simulated one keeps its own date, time of day, monotonic reading
 * and total elapsed time, which move together only when time is advanced, by a caller or by a poll
 * that found nothing.
 */
#include "platform/clock.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "platform/error.h"

namespace platform {

namespace {

constexpr double kDaySeconds = 24 * 3600.0;

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int month, int year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  return kDays[(month - 1) % 12];
}

// A 32-bit time_t ends in January 2038; 32-bit builds ask for 64 bits.
static_assert(sizeof(time_t) >= 8, "time_t must be 64 bits (_TIME_BITS=64)");

LocalTime ReadLocalNow() {
  timespec ts{};
  if (clock_gettime(CLOCK_REALTIME, &ts) != 0)
    ThrowErrno(errno, std::source_location::current(), "clock_gettime");
  return LocalTimeAt(ts.tv_sec, ts.tv_nsec);
}

// Restarts poll after a signal with only the time left to the deadline, so repeated signals cannot
// stretch the wait. A timeout of 0 or -1 is passed on unchanged at each retry.
int PollOnce(pollfd* fds, int nfds, int timeout_ms) {
  using Steady = std::chrono::steady_clock;
  const auto deadline = Steady::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int n = ::poll(fds, static_cast<nfds_t>(nfds), timeout_ms);
    if (n >= 0) return n;
    if (errno != EINTR) ThrowErrno(errno, std::source_location::current(), "poll");
    if (timeout_ms > 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
      timeout_ms = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
  }
}

}  // namespace

std::string FormatDate(int month, int day, int year) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", month, day, year);
  return buf;
}

// Rounding may carry into the minute and hour; at the last half second of
// the day it stays at 23:59:59 so that the time never runs ahead of the date
// shown beside it.
std::string FormatTime(double seconds_since_midnight) {
  // 59.5 rounds to 60 and prints 00:01:00; 86399.6 rounds to 86400 and is held at 86399.
  long total = std::lround(seconds_since_midnight);
  if (total < 0) total = 0;
  if (total >= static_cast<long>(kDaySeconds)) total = static_cast<long>(kDaySeconds) - 1;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  return buf;
}

LocalTime LocalTimeAt(int64_t seconds_since_1970, long nanoseconds) {
  const time_t t = static_cast<time_t>(seconds_since_1970);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr)
    ThrowErrno(errno, std::source_location::current(), "localtime_r");
  LocalTime local;
  local.month = tm.tm_mon + 1;
  local.day = tm.tm_mday;
  local.year = tm.tm_year + 1900;
  // Built from the clock-face fields, so 21:05:09 gives 75909 even on a day when summer time
  // starts or ends.
  local.seconds = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + nanoseconds / 1e9;
  return local;
}

double RealClock::SecondsSinceMidnight() { return ReadLocalNow().seconds; }

double RealClock::MonotonicSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

std::string RealClock::DateText() {
  const LocalTime now = ReadLocalNow();
  return FormatDate(now.month, now.day, now.year);
}

std::string RealClock::TimeText() { return FormatTime(ReadLocalNow().seconds); }

int RealClock::Poll(pollfd* fds, int nfds, int timeout_ms) {
  return PollOnce(fds, nfds, timeout_ms);
}

FakeClock::FakeClock(int month, int day, int year, double seconds)
    : month_(month), day_(day), year_(year), seconds_(seconds), monotonic_(seconds) {}

void FakeClock::SetTime(double seconds_since_midnight) {
  seconds_ = seconds_since_midnight;
  // Tests elapsed time, not the number of calls: after any advance the monotonic reading no longer
  // follows.
  if (elapsed_ == 0) monotonic_ = seconds_;
}

std::string FakeClock::DateText() { return FormatDate(month_, day_, year_); }

std::string FakeClock::TimeText() { return FormatTime(seconds_); }

void FakeClock::SetDate(int month, int day, int year) {
  month_ = month;
  day_ = day;
  year_ = year;
}

void FakeClock::Advance(double seconds) {
  seconds_ += seconds;
  monotonic_ += seconds;
  elapsed_ += seconds;
  // Loops because one advance may span several days. From 01-31-1992 at 75909, advancing 10491
  // seconds reaches 86400, which becomes 0 on 02-01-1992.
  while (seconds_ >= kDaySeconds) {
    seconds_ -= kDaySeconds;
    if (++day_ > DaysInMonth(month_, year_)) {
      day_ = 1;
      if (++month_ > 12) {
        month_ = 1;
        ++year_;
      }
    }
  }
}

int FakeClock::Poll(pollfd* fds, int nfds, int timeout_ms) {
  // Checked before polling as well, since time may have been advanced past the limit outside this
  // method.
  if (elapsed_ > give_up_after)
    throw ClockGaveUp("fake clock gave up: nothing happened for too long");
  int n = PollOnce(fds, nfds, 0);
  if (n > 0) return n;
  if (on_idle) {
    const bool acted = on_idle();
    // The hook may have made a descriptor ready, so look again. If it acted without doing so, the
    // caller gets 0 with no time passed.
    n = PollOnce(fds, nfds, 0);
    if (n > 0 || acted) return n;
  }
  // Nothing is ready and nothing will be: no one else can act in a test.
  if (timeout_ms < 0) throw ClockGaveUp("door waits for ever");
  Advance(timeout_ms / 1000.0);
  if (elapsed_ > give_up_after)
    throw ClockGaveUp("fake clock gave up: nothing happened for too long");
  return 0;
}

}  // namespace platform
