// Time of day and waiting. Waiting belongs to the clock so that the fake
// clock can let simulated time pass instead of blocking. The wall clock
// gives dates and times of day; intervals and ticks are measured on the
// monotonic clock, which setting the wall clock never moves.
#pragma once

#include <poll.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since local midnight, with fractions.
  virtual double SecondsSinceMidnight() = 0;
  // Seconds from an arbitrary origin, never set back or forward.
  virtual double MonotonicSeconds() = 0;
  // Local date as mm-dd-yyyy.
  virtual std::string DateText() = 0;
  // Local time as hh:mm:ss (seconds rounded to the nearest).
  virtual std::string TimeText() = 0;
  // poll(2) on the descriptors for at most timeout_ms (-1 = no limit).
  // Returns the number of ready descriptors, 0 on time-out.
  virtual int Poll(pollfd* fds, int nfds, int timeout_ms) = 0;
};

class RealClock : public Clock {
 public:
  double SecondsSinceMidnight() override;
  double MonotonicSeconds() override;
  std::string DateText() override;
  std::string TimeText() override;
  int Poll(pollfd* fds, int nfds, int timeout_ms) override;
};

// What the fake clock throws when a test's door would wait for ever or for
// longer than the test allows. The door's error handler lets it through, so
// a hang fails the test instead of ending as a fatal error.
struct ClockGaveUp : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A clock that tests set and advance. Poll never blocks: it looks at the
// descriptors without waiting; when none is ready it first calls the idle
// hook (a scripted caller may act there) and, when still nothing is ready,
// advances the time by the whole timeout. Advancing moves both clocks;
// SetTime and SetDate move the wall clock only, as a sysop (or summer time)
// does. The monotonic reading starts equal to the time of day, and a time
// of day set before any time has passed sets the scene for both.
class FakeClock : public Clock {
 public:
  FakeClock(int month = 1, int day = 31, int year = 1992,
            double seconds = 21 * 3600.0 + 5 * 60 + 9);

  double SecondsSinceMidnight() override { return seconds_; }
  double MonotonicSeconds() override { return monotonic_; }
  std::string DateText() override;
  std::string TimeText() override;
  int Poll(pollfd* fds, int nfds, int timeout_ms) override;

  void SetDate(int month, int day, int year);
  void SetTime(double seconds_since_midnight);
  // Moves time on, passing midnight into the next date when needed.
  void Advance(double seconds);
  double elapsed() const { return elapsed_; }

  // Called when Poll finds nothing ready. Returns true when it acted (for
  // example put keys on the console, which has no descriptor): Poll then
  // returns at once without letting time pass.
  std::function<bool()> on_idle;
  // Simulated seconds after which Poll throws ClockGaveUp, so that a
  // test whose script ran out fails instead of looping for ever.
  double give_up_after = 7 * 24 * 3600.0;

 private:
  int month_, day_, year_;
  double seconds_;
  double monotonic_;
  double elapsed_ = 0;
};

// A wall-clock reading (seconds since 1970-01-01 UTC) as the local date and
// time of day: what the real clock reads, past 2038 too.
struct LocalTime {
  int month = 0, day = 0, year = 0;
  double seconds = 0;  // since local midnight, with fractions
};
LocalTime LocalTimeAt(int64_t seconds_since_1970, long nanoseconds = 0);

// Date text helpers shared by both clocks.
std::string FormatDate(int month, int day, int year);
std::string FormatTime(double seconds_since_midnight);

}  // namespace platform
