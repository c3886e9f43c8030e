#include <algorithm>
#include <string>

#include "door/core/terminal.h"
#include "door/datebook/entry_points.h"
#include "door/datebook/profile_book.h"
#include "door/editor/editor.h"
#include "door/editor/question_display.h"
#include "door/guards/timer.h"
#include "door/matching/brief_line.h"
#include "door/matching/matching.h"
#include "door/matching/reply_numbers.h"
#include "door/net/remote_members.h"
#include "platform/pc_colours.h"
#include "shared/profile_file.h"
#include "shared/questionnaire.h"
#include "shared/records.h"

namespace {

bool DetailMode(const Session& s) { return ShowsUnansweredQuestions(s); }

void CountLine(Session& s) {
  if (++s.term.page_lines > 20) {
    s.term.page_lines = 0;
    PausePage(s);
  }
}

// The member's answers, question by question along the questionnaire's
// chain; a chain that ends early or leaves the file ends the display.
void ShowAnswers(Session& s, std::string answer_record) {
  s.entry.answer_record = std::move(answer_record);
  s.term.abort_output = false;
  if (!s.book.quest) return;
  platform::File& quest = *s.book.quest;
  const int records = QuestionRecordCount(quest);
  int question = 1;
  for (int q = 1; q <= s.config.question_count && !s.term.abort_output; ++q) {
    if (question < 1 || question > records) break;
    const int next = ReadQuestionRecord(quest, question).next_question;
    ShowQuestionBrief(s, question, q);
    if (s.term.page_lines > 20) {
      s.term.page_lines = 0;
      PausePage(s);
    }
    question = next;
  }
}

// The member's free-text profile: one run of records, "B" then "L".
// A remote member's profile comes from his board's store.
void ShowProfile(Session& s, const UserRecord& user, const std::optional<RemoteMember>& remote) {
  const int limit = remote ? remote->store->header.profile_lines : s.config.profile_lines;
  if (user.profile_start <= 0 || limit <= 0 || (!remote && !s.book.profiles)) return;
  BookProfiles local(BookOf(s));
  ProfileBytes remote_file(remote ? remote->profiles() : std::string_view());
  ProfileRecords& file = remote ? static_cast<ProfileRecords&>(remote_file) : local;
  int shown = 0;
  for (const std::string& line : ReadProfileRun(file, user.profile_start, limit)) {
    if (s.term.abort_output) break;
    if (shown == 0) {
      SetColour(s, pc::kLightRed, pc::kBlack);
      SendText(s, "", SendMode::kLine);
      SendText(s, "Profile:", SendMode::kPrompt);
      SetColour(s, pc::kBrown, pc::kBlack);
      SendText(s, "", SendMode::kLine);
    }
    std::string text = line;
    text.erase(text.find_last_not_of(' ') + 1);
    SendText(s, " " + text, SendMode::kLine);
    ++shown;
    CountLine(s);
  }
}

// The N command: the next entry at or above the threshold, else "At end"
// with the position unchanged. True when there is an entry to show.
bool StepToNext(Session& s) {
  auto& m = s.matches;
  const int next = m.browse_position + 1;
  if (next <= m.match_count && m.match_to_you[next] >= m.threshold) {
    m.browse_position = next;
    return true;
  }
  SetColour(s, pc::kLightRed, pc::kBlack);
  SendText(s, "At end", SendMode::kLine);
  return false;
}

void ShowBrowseHelp(Session& s) {
  SetColour(s, pc::kCyan, pc::kBlack);
  SendText(s, "Matchmaker Command Help", SendMode::kLine);
  SendText(s, "", SendMode::kLine);
  if (DetailMode(s)) {
    SendText(s, "   B - Brief scan (show name/percent only)", SendMode::kLine);
    SendText(s, "   N - Show next match", SendMode::kLine);
    SendText(s, "   P - Show previous match", SendMode::kLine);
  } else {
    SendText(s, "   D - Detail (show questionnaire results)", SendMode::kLine);
    SendText(s, "   N - Show next 20 matches", SendMode::kLine);
    SendText(s, "   P - Show previous 20 matches", SendMode::kLine);
  }
  SendText(s, "   Q - Quit matchmaking and return to main menu", SendMode::kLine);
  SendText(s, "Type in a number to view a specific questionnaire in detail.", SendMode::kLine);
}

void CheckTime(Session& s) {
  if (s.session_clock.minutes_left < 0) OutOfTime(s);
}

enum class Step { kShow, kPrompt, kPromptAgain, kQuit };

// One matchmaker prompt and its command.
Step BrowseCommand(Session& s) {
  auto& m = s.matches;
  ShowPendingWarning(s);
  SetColour(s, pc::kGreen, pc::kBlack);
  SendText(s, "Matchmaker Command ", SendMode::kPrompt);
  SetColour(s, pc::kWhite, pc::kBlack);
  CheckTime(s);
  SendText(s,
           std::string("<?,") + (DetailMode(s) ? "(B)rief" : "(D)etail") +
               ",[N]ext,(P)revious,(Q)uit, or number to show" + kCrLf + "in detail>? ",
           SendMode::kPrompt);
  std::string reply;
  InputLine(s, reply);
  SendText(s, "", SendMode::kLine);
  CheckTime(s);

  const std::string word = Upper(Trimmed(s.term.input_words[0]));
  const char command = word.empty() ? 'N' : word[0];
  s.term.abort_output = false;
  switch (command) {
    case '?':
      ShowBrowseHelp(s);
      return Step::kPromptAgain;
    case 'B':
      if (!DetailMode(s)) break;
      ShowUnansweredQuestions(s, false);
      return Step::kShow;
    case 'D':
      if (DetailMode(s)) break;
      ShowUnansweredQuestions(s, true);
      return Step::kShow;
    case 'N':
      return StepToNext(s) ? Step::kShow : Step::kPromptAgain;
    case 'P':
      m.browse_position = std::max(1, m.browse_position - (DetailMode(s) ? 1 : 24));
      return Step::kShow;
    case 'Q':
      return Step::kQuit;
    default: {
      const long n = ListNumber(Trimmed(reply), m.match_count);
      if (n == 0) break;
      if (n < 0 || n > m.match_count) {
        SetColour(s, pc::kLightRed, pc::kBlack);
        SendText(s, "Matches range from 1 to" + NumberText(m.match_count), SendMode::kLine);
        return Step::kPromptAgain;
      }
      m.browse_position = static_cast<int>(n);
      ShowUnansweredQuestions(s, true);
      return Step::kShow;
    }
  }
  // B in brief mode, D in detail mode and anything that reads as 0.
  SetColour(s, pc::kLightRed, pc::kBlack);
  SendText(s, "? = Help!", SendMode::kLine);
  SendText(s, "", SendMode::kLine);
  return Step::kPromptAgain;
}

}  // namespace

void ShowMatch(Session& s) {
  auto& m = s.matches;
  const int i = m.browse_position;
  const int record = m.match_record[i];
  s.entry.current_record = record;
  const auto remote = RemoteEntry(s, i);
  s.entry.remote_in_buffer = remote.has_value();
  const UserRecord user = remote ? remote->user() : ReadUser(BookOf(s), record);
  SetColour(s, pc::kLightGreen, pc::kBlack);
  SendText(s,
           BriefLine(i, remote ? remote->ListName() : user.user_name, m.match_to_you[i],
                     m.you_to_them[i]),
           SendMode::kLine);
  ++s.term.page_lines;
  if (!DetailMode(s)) return;
  ShowAnswers(s, remote ? remote->answer_record() : ReadAnswerRecord(BookOf(s), record));
  ShowProfile(s, user, remote);
  if (remote && !s.term.abort_output) ShowRemoteBoard(s, *remote);
}

void BrowseLoop(Session& s) {
  auto& m = s.matches;
  ShowPreferenceField(s, false);
  Step step = Step::kShow;
  for (;;) {
    switch (step) {
      case Step::kShow:
        // An entry below the threshold is passed over as by N.
        if (m.match_to_you[m.browse_position] < m.threshold) {
          step = StepToNext(s) ? Step::kShow : Step::kPromptAgain;
          break;
        }
        ShowMatch(s);
        // A detailed member is always followed by the prompt; brief lines
        // fill a page of twenty.
        if (DetailMode(s)) s.term.page_lines = 99;
        if (s.term.page_lines < 20 && !s.term.abort_output) {
          step = StepToNext(s) ? Step::kShow : Step::kPromptAgain;
        } else {
          step = Step::kPrompt;
        }
        break;
      case Step::kPrompt:
        s.term.page_lines = 0;
        SendText(s, "", SendMode::kLine);
        step = BrowseCommand(s);
        break;
      case Step::kPromptAgain:
        step = BrowseCommand(s);
        break;
      case Step::kQuit:
        EndMatchmaking(s);
        return;
    }
  }
}
