/*
 * Shows a finished match list entry by entry and reads the caller's commands between pages.
 * BrowseLoop is a small state machine: a Step has it print the entry at browse_position through
 * ShowMatch, read a command through BrowseCommand, or end. Position, threshold and scores live in
 * MatchState and the page line count in the terminal, while brief or detailed display is a setting
 * kept behind the helpers. ShowMatch writes the member being shown into the caller's entry buffer,
 * and the loop calls EndMatchmaking when it quits.
 */
#include <algorithm>
#include <string>

#include "door/datebook/profile_book.h"
#include "door/matching/brief_line.h"
#include "door/matching/matching.h"
#include "door/matching/reply_numbers.h"
#include "door/net/remote_members.h"
#include "platform/pc_colours.h"
#include "shared/profile_file.h"
#include "shared/questionnaire.h"
#include "shared/records.h"

namespace {

bool DetailMode(Browser& b) { return b.helpers.ShowsUnanswered(); }

// Counts a line just printed. The pause comes when the count reaches 21, and the count is cleared
// first so that the next page starts from 0.
void CountLine(Terminal& t) {
  if (++t.page_lines() > 20) {
    t.page_lines() = 0;
    t.PausePage();
  }
}

// The member's answers, question by question along the questionnaire's
// chain; a chain that ends early or leaves the file ends the display.
void ShowAnswers(Browser& b, std::string answer_record) {
  Terminal& t = b.t;
  // ShowQuestion takes its answers from the entry buffer, so the member's record must be there
  // before the loop. The caller's own fields were copied to saved_answers and saved_preferences
  // when the list was built.
  b.entry.answer_record = std::move(answer_record);
  t.ClearAbort();
  if (!b.book.state.quest) return;
  platform::File& quest = *b.book.state.quest;
  const int records = QuestionRecordCount(quest);
  int question = 1;
  // The chain is followed for at most as many steps as there are questions, so a chain that loops
  // back on itself ends too.
  for (int q = 1; q <= b.book.shape.answers.questions && !t.aborted(); ++q) {
    if (question < 1 || question > records) break;
    const int next = ReadQuestionRecord(quest, question).next_question;
    b.helpers.ShowQuestion(question, q);
    if (t.page_lines() > 20) {
      t.page_lines() = 0;
      t.PausePage();
    }
    question = next;
  }
}

// The member's free-text profile: one run of records, "B" then "L".
// A remote member's profile comes from his board's store.
void ShowProfile(Browser& b, const UserRecord& user, const std::optional<RemoteMember>& remote) {
  Terminal& t = b.t;
  // A remote profile was laid out under its own board's line limit, so the local limit does not
  // apply to it.
  const int limit = remote ? remote->store->header.profile_lines : b.book.shape.profile_lines;
  if (user.profile_start <= 0 || limit <= 0 || (!remote && !b.book.state.profiles)) return;
  BookProfiles local(b.book);
  ProfileBytes remote_file(remote ? remote->profiles() : std::string_view());
  // Both sources are read through the same ProfileRecords interface. For a local member
  // remote_file is merely an empty view that goes unused.
  ProfileRecords& file = remote ? static_cast<ProfileRecords&>(remote_file) : local;
  int shown = 0;
  for (const std::string& line : ReadProfileRun(file, user.profile_start, limit)) {
    if (t.aborted()) break;
    // The heading waits for the first line, so a run without lines prints nothing at all.
    if (shown == 0) {
      t.Colour(pc::kLightRed, pc::kBlack);
      t.Line("");
      t.Prompt("Profile:");
      t.Colour(pc::kBrown, pc::kBlack);
      t.Line("");
    }
    std::string text = line;
    // For a line of spaces find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line
    // is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    t.Line(" " + text);
    ++shown;
    CountLine(t);
  }
}

// The N command: the next entry at or above the threshold, else "At end"
// with the position unchanged. True when there is an entry to show.
bool StepToNext(Terminal& t, MatchState& m) {
  const int next = m.browse_position + 1;
  // The count is tested first, which keeps the index inside the list. Only the very next entry is
  // looked at, so this relies on the list being sorted with the best match first.
  if (next <= m.match_count && m.match_to_you[next] >= m.threshold) {
    m.browse_position = next;
    return true;
  }
  t.Colour(pc::kLightRed, pc::kBlack);
  t.Line("At end");
  return false;
}

void ShowBrowseHelp(Browser& b) {
  Terminal& t = b.t;
  t.Colour(pc::kCyan, pc::kBlack);
  t.Line("Matchmaker Command Help");
  t.Line("");
  if (DetailMode(b)) {
    t.Line("   B - Brief scan (show name/percent only)");
    t.Line("   N - Show next match");
    t.Line("   P - Show previous match");
  } else {
    t.Line("   D - Detail (show questionnaire results)");
    t.Line("   N - Show next 20 matches");
    t.Line("   P - Show previous 20 matches");
  }
  t.Line("   Q - Quit matchmaking and return to main menu");
  t.Line("Type in a number to view a specific questionnaire in detail.");
}

// What BrowseLoop does next. kPrompt clears the page count and prints a blank line before asking;
// kPromptAgain asks without either.
enum class Step { kShow, kPrompt, kPromptAgain, kQuit };

// One matchmaker prompt and its command.
Step BrowseCommand(Browser& b) {
  Terminal& t = b.t;
  auto& m = b.matches;
  b.helpers.ShowPendingWarning();
  t.Colour(pc::kGreen, pc::kBlack);
  t.Prompt("Matchmaker Command ");
  t.Colour(pc::kWhite, pc::kBlack);
  // Does not return when the time is used up. It is called again after the input because the clock
  // runs on while the caller thinks.
  b.helpers.CheckTime();
  t.Prompt(std::string("<?,") + (DetailMode(b) ? "(B)rief" : "(D)etail") +
           ",[N]ext,(P)revious,(Q)uit, or number to show" + kCrLf + "in detail>? ");
  std::string reply;
  t.Input(reply);
  t.Line("");
  b.helpers.CheckTime();

  const std::string word = Upper(Trimmed(t.words()[0]));
  // Enter alone counts as N. Only the first letter decides, so "next" works like "n".
  const char command = word.empty() ? 'N' : word[0];
  t.ClearAbort();
  switch (command) {
    case '?':
      ShowBrowseHelp(b);
      return Step::kPromptAgain;
    case 'B':
      if (!DetailMode(b)) break;
      b.helpers.ShowUnanswered(false);
      return Step::kShow;
    case 'D':
      if (DetailMode(b)) break;
      b.helpers.ShowUnanswered(true);
      return Step::kShow;
    case 'N':
      return StepToNext(t, m) ? Step::kShow : Step::kPromptAgain;
    case 'P':
      // The position never drops below entry 1: from 10 in brief mode, 10 - 24 = -14 becomes 1.
      m.browse_position = std::max(1, m.browse_position - (DetailMode(b) ? 1 : 24));
      return Step::kShow;
    case 'Q':
      return Step::kQuit;
    default: {
      const long n = ListNumber(Trimmed(reply), m.match_count);
      if (n == 0) break;
      // Tested while n is still a long, so the narrowing below cannot change it and the position
      // stays within 1 to match_count.
      if (n < 0 || n > m.match_count) {
        t.Colour(pc::kLightRed, pc::kBlack);
        t.Line("Matches range from 1 to" + NumberText(m.match_count));
        return Step::kPromptAgain;
      }
      // BrowseLoop still holds the chosen entry against the threshold, so a number beyond the last
      // good match brings "At end" instead of a questionnaire.
      m.browse_position = static_cast<int>(n);
      b.helpers.ShowUnanswered(true);
      return Step::kShow;
    }
  }
  // B in brief mode, D in detail mode and anything that reads as 0.
  t.Colour(pc::kLightRed, pc::kBlack);
  t.Line("? = Help!");
  t.Line("");
  return Step::kPromptAgain;
}

}  // namespace

// Prints the entry at browse_position, which must be within 1 to match_count. The brief line comes
// in both modes and is counted here; answers, profile and board details follow only in detail
// mode.
void ShowMatch(Browser& b) {
  Terminal& t = b.t;
  auto& m = b.matches;
  const int i = m.browse_position;
  const int record = m.match_record[i];
  b.entry.current_record = record;
  const auto remote = RemoteEntry(m, b.net, i);
  // Set for every entry, so that a remote member shown earlier leaves no stale flag behind for a
  // local one.
  b.entry.remote_in_buffer = remote.has_value();
  const UserRecord user = remote ? remote->user() : ReadUser(b.book, record);
  t.Colour(pc::kLightGreen, pc::kBlack);
  t.Line(BriefLine(i, remote ? remote->ListName() : user.user_name, m.match_to_you[i],
                   m.you_to_them[i]));
  ++t.page_lines();
  if (!DetailMode(b)) return;
  ShowAnswers(b, remote ? remote->answer_record() : ReadAnswerRecord(b.book, record));
  ShowProfile(b, user, remote);
  if (remote && !t.aborted()) ShowRemoteBoard(t, *remote);
}

void BrowseLoop(Browser& b) {
  Terminal& t = b.t;
  auto& m = b.matches;
  b.helpers.ShowPreferenceField(false);
  Step step = Step::kShow;
  for (;;) {
    switch (step) {
      case Step::kShow:
        // An entry below the threshold is passed over as by N.
        if (m.match_to_you[m.browse_position] < m.threshold) {
          step = StepToNext(t, m) ? Step::kShow : Step::kPromptAgain;
          break;
        }
        ShowMatch(b);
        // A detailed member is always followed by the prompt; brief lines
        // fill a page of twenty.
        if (DetailMode(b)) t.page_lines() = 99;
        // Brief lines raise the count from 0 by one each, so the twentieth makes it 20 and the
        // prompt follows. An abort also leads to the prompt, where BrowseCommand clears it.
        if (t.page_lines() < 20 && !t.aborted()) {
          step = StepToNext(t, m) ? Step::kShow : Step::kPromptAgain;
        } else {
          step = Step::kPrompt;
        }
        break;
      case Step::kPrompt:
        t.page_lines() = 0;
        t.Line("");
        step = BrowseCommand(b);
        break;
      case Step::kPromptAgain:
        step = BrowseCommand(b);
        break;
      case Step::kQuit:
        EndMatchmaking(b.book, b.entry, m);
        return;
    }
  }
}
