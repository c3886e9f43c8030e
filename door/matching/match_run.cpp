/*
 * Runs matchmaking from the preferences to the browser. RunMatches settles the preferences and
 * threshold, has BuildMatchList produce the list, and opens the browser if the first entry is good
 * enough. BuildMatchList keeps a list that is already built; otherwise ComputeMatches scores local
 * members, then remote ones, into a separate list and sorts them together before it replaces the
 * old one. Leaving before the build goes through RestoreStoredPreferences, leaving after it
 * through EndMatchmaking.
 */
#include <algorithm>
#include <exception>
#include <string>
#include <string_view>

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

// An empty field counts as blank too, as nothing but spaces is found in it.
bool IsBlank(const std::string& field) { return field.find_first_not_of(' ') == std::string::npos; }

// Asks the lowest percentage to show; false when the caller leaves with 0.
bool AskThreshold(Terminal& t, MatchState& m) {
  for (;;) {
    t.Colour(pc::kCyan, pc::kBlack);
    t.Prompt("Enter lowest percentage match to show (1-100, or 0 to quit) [1]: ");
    std::string reply;
    t.Input(reply);
    TrimSpaces(reply);
    const double value = ThresholdValue(reply);
    // Exactly 0 leaves. A value such as 0.5 falls between the two tests, gets the message and is
    // asked for again.
    if (value == 0) return false;
    if (value >= 1 && value <= 100) {
      m.threshold = static_cast<float>(value);
      return true;
    }
    t.Colour(pc::kLightRed, pc::kBlack);
    t.Line("Percentage must be between 1 and 100 inclusive or 0 to quit.");
  }
}

}  // namespace

void RunMatches(Matchmaking& mm) {
  auto& m = mm.matches;
  const AnswerLayout& layout = mm.book.shape.answers;
  if (mm.entry.session_only_preferences) {
    // The list belongs to the earlier preferences. Without this BuildMatchList would find it built
    // and return it unchanged.
    m.Invalidate();
    SetPreferencesField(
        layout, mm.entry,
        std::string(static_cast<size_t>(layout.questions) * layout.preference_width, ' '));
    mm.helpers.EditPreferences();
  }
  // Also catches a caller who left the editor without entering any preference.
  if (IsBlank(PreferencesField(layout, mm.entry))) {
    RestoreStoredPreferences(mm.book, mm.entry, m);
    return;
  }
  mm.helpers.ShowUnanswered(m.detail_mode);
  if (!AskThreshold(mm.t, m)) {
    RestoreStoredPreferences(mm.book, mm.entry, m);
    return;
  }
  mm.report.Log("entered Matchmaker");
  // With a list already built this returns at once, so a new threshold alone costs no new scoring.
  BuildMatchList(mm.book, mm.net, mm.entry, m, mm.own_name, mm.report);
  m.browse_position = 1;
  mm.t.page_lines() = 0;
  // An abort left over from an earlier listing (or from a text file that was
  // not there) must not cut the first page short.
  mm.t.ClearAbort();
  // The count guards the read of entry 1. As the list is sorted best first, a first entry below
  // the threshold means that no other reaches it.
  if (m.match_count > 0 && m.match_to_you[1] >= m.threshold) {
    Browser b = mm.browser();
    BrowseLoop(b);
    return;
  }
  mm.t.Colour(pc::kCyan, pc::kBlack);
  mm.t.Line("");
  mm.t.Line("Qupido found nobody matching your criteria.");
  mm.t.Line("");
  EndMatchmaking(mm.book, mm.entry, m);
}

MatchState ComputeMatches(DateBook book, NetState& net, std::string_view answers,
                          std::string_view preferences, std::string_view own_name, Report& report,
                          MatchState room) {
  const AnswerLayout& shape = book.shape.answers;
  const SlotLayout layout{shape.questions, shape.answer_width, shape.preference_width};
  MatchState list;
  list.TakeListsFrom(room);
  // Entries are numbered from 1 and place 0 stays unused, so 100 slots need at least 101 places;
  // this gives 105.
  const size_t needed = static_cast<size_t>(std::max(0, book.state.slot_count)) + 5;
  list.match_record.resize(needed);
  list.match_to_you.resize(needed);
  list.you_to_them.resize(needed);
  // Preferences come first here, unlike in this function's own parameters. Both are string_views,
  // so a swap would compile and score the wrong way round.
  const CallerScores caller(preferences, answers, layout);
  // The caller is never matched with himself.
  const std::string stored_own_name = StoredName(own_name);

  // CollectEntries raises the count before it stores, so the first member lands in entry 1.
  list.match_count = 0;
  if (!book.state.is_open()) {
    throw platform::DoorError(platform::kBadFileName, platform::Where::current(),
                              "date book not open");
  }
  {
    const std::unique_ptr<ProgressSink> dots = report.StartDots();
    CollectEntries(
        list,
        {*book.state.users, *book.state.answers, book.state.slot_count, book.state.answer_length},
        caller, stored_own_name, *dots);
    dots->Finish();
  }
  // Remote members are appended to the same list, so the sort must wait until they are in.
  CollectRemoteMembers(
      book.files, shape, net, list, [&](std::string_view a) { return caller.MatchToYou(a); },
      [&](std::string_view p) { return caller.YouToThem(p); },
      [&report] { report.Send(".", SendMode::kEcho); });
  report.Send("", SendMode::kLine);
  SortMatches(list, report);
  return list;
}

void BuildMatchList(DateBook book, NetState& net, CallerEntry& entry, MatchState& m,
                    std::string_view own_name, Report& report) {
  // Whoever changes the answers or preferences must call Invalidate first, or the old list is
  // served again.
  if (m.IsBuilt()) return;
  const AnswerLayout& layout = book.shape.answers;
  // Scoring uses these copies, and they survive the browser's overwriting of the entry buffer with
  // other members.
  m.saved_answers = AnswersField(layout, entry);
  m.saved_preferences = PreferencesField(layout, entry);
  m.saved_record = entry.current_record;
  report.Send("One moment please, Qupido is working...", SendMode::kPrompt);
  // A run cut short (a key, a lost line) leaves no list behind: m keeps
  // match_count -1 until the whole list is there. The earlier list's
  // memory is filled anew, so that a session's later runs take none.
  MatchState room;
  room.TakeListsFrom(m);
  MatchState list = ComputeMatches(book, net, m.saved_answers, m.saved_preferences, own_name,
                                   report, std::move(room));
  m.TakeListsFrom(list);
  // Set after the lists have moved, so the count never promises entries that m does not hold yet.
  m.match_count = list.match_count;
  entry.current_record = m.saved_record;
}

void BuildMatchList(Matchmaking& mm) {
  BuildMatchList(mm.book, mm.net, mm.entry, mm.matches, mm.own_name, mm.report);
}

void SortMatches(MatchState& m, Report& report) {
  if (m.match_count < 2) return;
  report.Send("Sorting...", SendMode::kEcho);
  const std::unique_ptr<ProgressSink> dots = report.StartDots();
  // The lists are parallel, entry i of each describing one member, so they are sorted as one. The
  // remote list joins only when it has entries.
  SortMatchesPacked({m.match_record, m.match_to_you, m.you_to_them, m.match_count,
                     m.match_remote.empty() ? nullptr : &m.match_remote},
                    [&dots] { dots->Add(); });
  dots->Finish();
  report.Send("", SendMode::kLine);
}
