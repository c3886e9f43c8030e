// Where a session enters matchmaking: M and S unpack the Session into the
// parts of a Matchmaking and run it.
#pragma once

#include "door/core/report.h"
#include "door/core/session.h"
#include "door/core/terminal.h"
#include "door/matching/matching.h"

// Main commands M and S. Entry points: unpack the session.
void StartMatches(Session& s);
void StartScan(Session& s);

// The questionnaire editor and the timer on the session, for MatchHelpers.
class SessionMatchHelpers final : public MatchHelpers {
 public:
  explicit SessionMatchHelpers(Session& s) : s_(s) {}
  void EditPreferences() override;
  void ShowUnanswered(bool detail) override;
  bool ShowsUnanswered() override;
  void ShowPreferenceField(bool preferences) override;
  void ShowQuestion(int question_record, int question_number) override;
  void ShowPendingWarning() override;
  void CheckTime() override;

 private:
  Session& s_;
};

// A session's matchmaking parts, for the commands and for tests and
// benches that run a part of matchmaking on a session. Entry point:
// unpacks the session.
class SessionMatchmaking {
 public:
  explicit SessionMatchmaking(Session& s);
  Matchmaking& parts() { return parts_; }

 private:
  Terminal t_;
  SessionReport report_;
  SessionMatchHelpers helpers_;
  Matchmaking parts_;
};
