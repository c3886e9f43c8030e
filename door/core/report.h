// What the date book's and matching's long operations may tell, and to
// whom: the log, the caller's screen (and the local one), the local screen
// alone, the progress dots. They are handed these interfaces rather than
// the session, so a signature shows that an operation reports and cannot
// do more; SessionReport is the one implementation over a session, tests
// give fakes.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "door/core/progress_dots.h"
#include "door/core/session.h"
#include "door/core/terminal.h"

// One line of qpdoor.log with the date, the time and the caller's name
// (WriteLog).
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Log(std::string_view text) = 0;
};

class Report : public LogSink {
 public:
  // Text to the caller and the local screen (SendText).
  virtual void Send(std::string_view text, SendMode mode) = 0;
  // Text to the local screen only (what the caller waiting at logon does
  // not see).
  virtual void Local(std::string_view text) = 0;
  // The time of day (hh:mm:ss) for lines written into the log directly.
  virtual std::string TimeText() = 0;
  // Dots for one loop, begun now.
  virtual std::unique_ptr<ProgressSink> StartDots() = 0;
};

// The session's log, line, screen and clock.
class SessionReport final : public Report {
 public:
  explicit SessionReport(Session& s) : s_(s) {}
  void Log(std::string_view text) override;
  void Send(std::string_view text, SendMode mode) override;
  void Local(std::string_view text) override;
  std::string TimeText() override;
  std::unique_ptr<ProgressSink> StartDots() override;

 private:
  Session& s_;
};
