#include <algorithm>
#include <exception>
#include <string>
#include <string_view>

#include "door/core/log.h"
#include "door/core/progress_dots.h"
#include "door/core/terminal.h"
#include "door/datebook/entry_points.h"
#include "door/editor/editor.h"
#include "door/matching/match_entries.h"
#include "door/matching/matching.h"
#include "door/matching/reply_numbers.h"
#include "door/matching/scoring.h"
#include "door/matching/sorting.h"
#include "door/net/remote_members.h"
#include "platform/error.h"
#include "platform/pc_colours.h"
#include "shared/records.h"

namespace {

bool IsBlank(const std::string& field) { return field.find_first_not_of(' ') == std::string::npos; }

// Asks the lowest percentage to show; false when the caller leaves with 0.
bool AskThreshold(Session& s) {
  for (;;) {
    SetColour(s, pc::kCyan, pc::kBlack);
    SendText(
        s, "Enter lowest percentage match to show (1-100, or 0 to quit) [1]: ", SendMode::kPrompt);
    std::string reply;
    InputLine(s, reply);
    TrimSpaces(reply);
    const double value = ThresholdValue(reply);
    if (value == 0) return false;
    if (value >= 1 && value <= 100) {
      s.matches.threshold = static_cast<float>(value);
      return true;
    }
    SetColour(s, pc::kLightRed, pc::kBlack);
    SendText(s, "Percentage must be between 1 and 100 inclusive or 0 to quit.", SendMode::kLine);
  }
}

}  // namespace

void RunMatches(Session& s) {
  auto& m = s.matches;
  const Configuration& c = s.config;
  if (s.entry.session_only_preferences) {
    m.Invalidate();
    SetPreferencesField(
        LayoutOf(s), s.entry,
        std::string(static_cast<size_t>(c.question_count) * c.max_preferences, ' '));
    EditAnswers(s);
  }
  if (IsBlank(PreferencesField(LayoutOf(s), s.entry))) {
    EndSessionOnly(s);
    return;
  }
  ShowUnansweredQuestions(s, m.detail_mode);
  if (!AskThreshold(s)) {
    EndSessionOnly(s);
    return;
  }
  WriteLog(s, "entered Matchmaker");
  BuildMatchList(s);
  m.browse_position = 1;
  s.term.page_lines = 0;
  // An abort left over from an earlier listing (or from a text file that was
  // not there) must not cut the first page short.
  s.term.abort_output = false;
  if (m.match_count > 0 && m.match_to_you[1] >= m.threshold) {
    BrowseLoop(s);
    return;
  }
  SetColour(s, pc::kCyan, pc::kBlack);
  SendText(s, "", SendMode::kLine);
  SendText(s, "Qupido found nobody matching your criteria.", SendMode::kLine);
  SendText(s, "", SendMode::kLine);
  EndMatchmaking(s);
}

void BuildMatchList(Session& s) {
  auto& m = s.matches;
  if (m.IsBuilt()) return;
  m.saved_answers = AnswersField(LayoutOf(s), s.entry);
  m.saved_preferences = PreferencesField(LayoutOf(s), s.entry);
  m.saved_record = s.entry.current_record;
  SendText(s, "One moment please, Qupido is working...", SendMode::kPrompt);

  const Configuration& c = s.config;
  const SlotLayout layout{c.question_count, c.max_answers, c.max_preferences};
  const size_t needed = static_cast<size_t>(std::max(0, s.book.slot_count)) + 5;
  if (m.match_record.size() < needed) {
    m.match_record.resize(needed);
    m.match_to_you.resize(needed);
    m.you_to_them.resize(needed);
  }
  const CallerScores caller(m.saved_preferences, m.saved_answers, layout);
  // The caller is never matched with himself.
  const std::string own_name = StoredName(MemberName(s.caller));

  m.match_count = 0;
  // A run cut short (a key, a lost line) leaves no half-built list behind.
  struct Unfinished {
    MatchState& m;
    ~Unfinished() {
      if (std::uncaught_exceptions() > 0) m.Invalidate();
    }
  } unfinished{m};
  if (!s.book.is_open()) {
    throw platform::DoorError(platform::kBadFileName, platform::Where::current(),
                              "date book not open");
  }
  ProgressDots dots(s);
  CollectEntries(m, {*s.book.users, *s.book.answers, s.book.slot_count, s.book.answer_length},
                 caller, own_name, dots);
  dots.Finish();
  CollectRemoteMembers(
      s, [&](std::string_view a) { return caller.MatchToYou(a); },
      [&](std::string_view p) { return caller.YouToThem(p); });
  SendText(s, "", SendMode::kLine);
  SortMatches(s);
  s.entry.current_record = m.saved_record;
}

void SortMatches(Session& s) {
  auto& m = s.matches;
  if (m.match_count < 2) return;
  SendText(s, "Sorting...", SendMode::kEcho);
  ProgressDots dots(s);
  SortMatchesPacked({m.match_record, m.match_to_you, m.you_to_them, m.match_count,
                     m.match_remote.empty() ? nullptr : &m.match_remote},
                    [&dots] { dots.Add(); });
  dots.Finish();
  SendText(s, "", SendMode::kLine);
}
