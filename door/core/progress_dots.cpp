#include "door/core/progress_dots.h"

#include <string>

#include "door/core/terminal.h"

namespace {

// Dots between two looks at the clock: a look costs more than the work
// between two dots of a fast loop.
constexpr int kDotsPerLook = 4;

}  // namespace

ProgressDots::ProgressDots(Session& s) : s_(s), last_send_(s.clock.SecondsSinceMidnight()) {}

void ProgressDots::Add() {
  ++owed_;
  if (++since_look_ < kDotsPerLook) return;
  since_look_ = 0;
  const double now = s_.clock.SecondsSinceMidnight();
  // Past midnight the clock starts again from 0.
  if (now - last_send_ >= kInterval || now < last_send_) Finish();
}

void ProgressDots::Finish() {
  last_send_ = s_.clock.SecondsSinceMidnight();
  if (owed_ == 0) return;
  const std::string dots(static_cast<size_t>(owed_), '.');
  owed_ = 0;
  SendText(s_, dots, SendMode::kEcho);
}
