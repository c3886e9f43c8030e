/*
 * Passes each reporting call straight on to the session, buffering nothing itself.
 */
#include "door/core/report.h"

#include "door/core/log.h"

void SessionReport::Log(std::string_view text) { WriteLog(s_, text); }

void SessionReport::Send(std::string_view text, SendMode mode) { SendText(s_, text, mode); }

void SessionReport::Local(std::string_view text) { s_.console.Write(text); }

std::string SessionReport::TimeText() { return s_.clock.TimeText(); }

// The dots keep a reference to the session and must not outlive it.
std::unique_ptr<ProgressSink> SessionReport::StartDots() {
  return std::make_unique<ProgressDots>(s_);
}
