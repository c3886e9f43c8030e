// Matchmaking: the M and S commands, the match run and the browser.
//
// Each operation is handed the parts it works on: the caller's terminal,
// the date book, his entry (the record buffer the browser also shows
// other members from), the match lists, the other boards' members, the
// report (log line and dots), and MatchHelpers for what the questionnaire
// editor and the timer do on the session. StartMatches and StartScan
// (entry_points.h) unpack a session into these.
#pragma once

#include <string>
#include <string_view>

#include "door/core/entry_state.h"
#include "door/core/match_state.h"
#include "door/core/net_state.h"
#include "door/core/report.h"
#include "door/core/terminal.h"
#include "door/datebook/datebook.h"

// What matchmaking asks of the questionnaire editor and the timer, which
// work on the whole session: the entry points implement it over the
// session.
class MatchHelpers {
 public:
  virtual ~MatchHelpers() = default;
  // The editor on the caller's preferences (in entry's buffer).
  virtual void EditPreferences() = 0;
  // The question display's mode: every question (detail) or the answered.
  virtual void ShowUnanswered(bool detail) = 0;
  virtual bool ShowsUnanswered() = 0;
  // Which field the question display shows: preferences or answers.
  virtual void ShowPreferenceField(bool preferences) = 0;
  // One question of the questionnaire with the slot of entry's buffer.
  virtual void ShowQuestion(int question_record, int question_number) = 0;
  // The timer's warning when one is due, and the end when time is out.
  virtual void ShowPendingWarning() = 0;
  virtual void CheckTime() = 0;
};

// The browser's parts: it shows the list's entries (moving
// browse_position) on the terminal, reading each member from the book (or
// the other boards' stores) into entry's buffer.
struct Browser {
  Terminal& t;
  MatchState& matches;
  DateBook book;
  CallerEntry& entry;
  const NetState& net;
  MatchHelpers& helpers;
};

// The M and S commands' parts: the browser's, the report, the caller's name
// (never matched with himself) and what the configuration and his rights
// say of an empty or hidden questionnaire.
struct Matchmaking {
  Terminal& t;
  MatchState& matches;
  DateBook book;
  CallerEntry& entry;
  NetState& net;
  MatchHelpers& helpers;
  Report& report;
  std::string own_name;
  bool questionnaire_required = false;
  bool is_sysop = false;

  Browser browser() { return Browser{t, matches, book, entry, net, helpers}; }
};

// Main commands M (detailed browsing) and S (names only): the title, then
// BeginMatchmaking.
void OpenMatchmaking(Matchmaking& mm, const char* title, bool detail);
// The checks before matching and the choice of stored or session-only
// preferences; then the match run.
void BeginMatchmaking(Matchmaking& mm);
// Threshold prompt, the list (computed when match_count is -1) and the
// hand-over to the browser.
void RunMatches(Matchmaking& mm);

// The match run: every eligible member of the book and of the other
// boards' stores (loaded into net) scored against the caller's answers and
// preferences, in both directions, own_name passed over, and ranked.
// Returns the lists: entries 1..match_count of match_record, match_to_you,
// you_to_them and match_remote (the rest of the MatchState as a new one
// has it). Reports the dots and the sort's line. room: the lists of an
// earlier run, whose memory is filled anew rather than taken afresh.
MatchState ComputeMatches(DateBook book, NetState& net, std::string_view answers,
                          std::string_view preferences, std::string_view own_name, Report& report,
                          MatchState room = {});
// Does nothing while m's list is still valid (match_count not -1); else
// keeps entry's fields and record in m (saved_*), says "One moment" and
// takes the list ComputeMatches returns into m.
void BuildMatchList(DateBook book, NetState& net, CallerEntry& entry, MatchState& m,
                    std::string_view own_name, Report& report);
// The same on a Matchmaking's parts.
void BuildMatchList(Matchmaking& mm);
// Ranks entries 1..match_count, one dot per pass.
void SortMatches(MatchState& m, Report& report);

// Shows the entry at browse_position: the brief line and, in detail mode,
// the member's answers and profile.
void ShowMatch(Browser& b);
// Browses from the entry at browse_position until the caller quits, then
// EndMatchmaking.
void BrowseLoop(Browser& b);
// Gives the caller's own record back to entry's buffer (from m's saved_*)
// and ends session-only preferences.
void EndMatchmaking(DateBook book, CallerEntry& entry, MatchState& m);
// Preferences entered for one matchmaking only (choice N) last for that
// one: drops them (the list becomes stale) and reads the stored record
// again (a guest's own preferences come back from m).
void RestoreStoredPreferences(DateBook book, CallerEntry& entry, MatchState& m);
