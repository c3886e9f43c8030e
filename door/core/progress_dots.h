// The progress dots of a long loop (the match run, the maintenance), sent
// gathered: the dots owed go out together, and the events get their turn,
// once kInterval has passed since the last send; the rest at Finish. The
// caller receives the same bytes as with one send a dot, without a system
// call and an event check for every dot.
#pragma once

#include "door/core/session.h"

// Where a long loop counts its progress; the loops of the date book and
// matching are handed one (tests give them a fake).
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  // One more dot owed.
  virtual void Add() = 0;
  // Sends what is owed.
  virtual void Finish() = 0;
};

class ProgressDots final : public ProgressSink {
 public:
  static constexpr double kInterval = 0.05;  // seconds

  explicit ProgressDots(Session& s);
  void Add() override;
  void Finish() override;

 private:
  Session& s_;
  int owed_ = 0;
  int since_look_ = 0;
  double last_send_;
};
