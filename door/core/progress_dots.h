// The progress dots of a long loop (the match run, the maintenance), sent
// gathered: the dots owed go out together, and the events get their turn,
// once kInterval has passed since the last send; the rest at Finish. The
// caller receives the same bytes as with one send a dot, without a system
// call and an event check for every dot.
#pragma once

#include "door/core/session.h"

class ProgressDots {
 public:
  static constexpr double kInterval = 0.05;  // seconds

  explicit ProgressDots(Session& s);
  // One more dot owed.
  void Add();
  // Sends what is owed.
  void Finish();

 private:
  Session& s_;
  int owed_ = 0;
  int since_look_ = 0;
  double last_send_;
};
