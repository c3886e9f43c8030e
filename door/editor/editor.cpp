/*
 * Runs the question-by-question editor for both the questionnaire and the preferences. The two
 * entry points set preference_mode, which picks the field, and hand over to EditAnswers, whose
 * loop shows the question, prompts, reads a line and gives it to HandleLine. The Next value that
 * comes back decides whether the loop redraws, starts over, just prompts again or leaves.
 * Position, display form and first_pass live in DisplayState, which the move and answer routines
 * change too.
 */
#include "door/editor/editor.h"

#include <string>

#include "door/core/log.h"
#include "door/core/terminal.h"
#include "door/editor/answer_entry.h"
#include "door/editor/editor_steps.h"
#include "door/editor/entry_points.h"
#include "door/editor/profile_editor.h"
#include "door/editor/question_display.h"
#include "door/editor/slots.h"
#include "platform/pc_colours.h"

namespace {

// Drops preferences that held for this session only, so that the editor works on the stored
// record. The flag is tested before it is reset, as the match lists go stale only if it was set.
void StartAnswersFromStored(CallerEntry& entry, MatchState& matches) {
  if (entry.session_only_preferences) matches.Invalidate();
  entry.session_only_preferences = false;
}

// Questions, from the first, with the introduction when the field has
// answers already.
void StartEditor(Terminal& t, DisplayState& d, int profile_lines) {
  d.current_question_record = 1;
  d.current_question_number = 1;
  d.show_unanswered = true;
  // Kept under the same condition as the PR command in HandleLine, so the prompt offers it just
  // when it works.
  d.profile_option = profile_lines > 0 && !d.preference_mode ? "(PR)ofile," : "";
  if (d.first_pass) {
    d.brief_option.clear();
  } else {
    d.brief_option = "(BR)ief,";
    t.Colour(pc::kGreen, pc::kBlack);
    t.Line(d.preference_mode
               ? "You're now looking at your PREFERENCES, or what you want your match to be."
               : "You're now looking at your QUESTIONNAIRE, which tells Qupido who you are.");
  }
  // A field that is still blank starts with the choices on screen; one with answers starts in
  // brief form.
  d.full_display = d.first_pass;
}

void ShowCurrent(AnswerEditor& e) {
  auto& d = e.display;
  if (d.full_display) {
    ShowQuestionFull(e.t, d, e.book, e.entry, e.helpers, d.current_question_record,
                     d.current_question_number);
  } else {
    ShowQuestionBrief(e.t, d, e.book, e.entry, d.current_question_record,
                      d.current_question_number);
  }
  // ShowOptions and ShowEditorHelp print this name, so a question must be shown before either
  // runs; EditAnswers ensures it by starting with kDisplay.
  d.mode_name = d.preference_mode ? "Preferences" : "Questionnaire";
}

void ShowOptions(Terminal& t, const DisplayState& d) {
  t.Colour(pc::kGreen, pc::kBlack);
  if (d.full_display) {
    const int remaining = d.slot_limit - d.selected_count;
    t.Line(d.mode_name + " Options:  ");
    t.Colour(pc::kWhite, pc::kBlack);
    std::string text = "(?)Help,[FO]rward,(BA)ck,(CL)ear answers," + d.brief_option +
                       d.profile_option + "(QU)it,(RE)disp";
    if (remaining <= 0) {
      text += ": ";
    } else {
      text += std::string(",") + kCrLf + "or from 0 to" + NumberText(remaining) +
              " answers to this question: ";
    }
    t.Prompt(text);
  } else {
    t.Line(d.mode_name + " Options: ");
    t.Colour(pc::kWhite, pc::kBlack);
    t.Prompt("(?)Help,[FO]rward,(BA)ckward,(ED)it screen,(LI)st file," + d.profile_option +
             "(QU)it>? ");
  }
}

// What the loop does before it reads another line: kPrompt leaves the screen as it is, kDisplay
// draws the question, kRestart goes back to question 1 and draws it, kQuit returns.
enum class Next { kPrompt, kDisplay, kRestart, kQuit };

Next FromMove(MoveResult r) {
  switch (r) {
    case MoveResult::kMoved:
      return Next::kDisplay;
    case MoveResult::kRestart:
      return Next::kRestart;
    case MoveResult::kStayed:
      break;
  }
  return Next::kPrompt;
}

// One line typed at the prompt; says what comes next.
Next HandleLine(AnswerEditor& e) {
  Terminal& t = e.t;
  auto& d = e.display;
  std::string word = Upper(Trimmed(t.words()[0]));
  if (word.empty()) word = "FO";
  if (word[0] == '?') {
    ShowEditorHelp(t, d);
    return Next::kPrompt;
  }
  // In full display a lone letter is an answer, so commands need two. Words that start with a
  // slash go the same way before any command is tried.
  if (d.full_display && (word.size() == 1 || word[0] == '/')) {
    EnterAnswers(t, d, e.book, e.entry, e.matches, 1);
    return Next::kPrompt;
  }
  // A lone letter is padded because a bare "F" would be found at position 1 and taken for FO.
  // Longer words count by their first two letters, so FORWARD works as well.
  const std::string pair = word.size() == 1 ? word + " " : word.substr(0, 2);
  // Only the pairs at their own positions count: "OB" straddles FO and BA.
  static constexpr std::string_view kMoves = " FOBAQU";
  const size_t at = kMoves.find(pair);
  if (at == 5) return Next::kQuit;
  if (at == 1) return FromMove(NextQuestion(t, d, Questions(e.book)));
  if (at == 3) return FromMove(PreviousQuestion(t, d, Questions(e.book)));

  if (pair == "CL" && d.full_display) {
    ClearQuestion(t, d, e.book, e.entry, e.matches);
    return Next::kPrompt;
  }
  if (pair == "RE" && d.full_display) return Next::kDisplay;
  if (pair == "BR" && d.full_display && !d.first_pass) {
    d.full_display = false;
    return Next::kDisplay;
  }
  if (pair == "ED" && !d.full_display) {
    d.full_display = true;
    return Next::kDisplay;
  }
  if (pair == "LI" && !d.full_display) {
    ListAnswers(t, d, e.book, e.entry);
    return Next::kPrompt;
  }
  if (pair == "PR" && e.book.shape.profile_lines > 0 && !d.preference_mode) {
    EditProfile(t, e.book, e.entry);
    return Next::kPrompt;
  }
  // Whatever is no command is tried as answers. A word such as .C arrives here, being two
  // characters long and without a slash.
  if (d.full_display) EnterAnswers(t, d, e.book, e.entry, e.matches, 1);
  return Next::kPrompt;
}

}  // namespace

void ShowVisitorRefusal(Terminal& t) {
  t.Colour(pc::kLightRed, pc::kBlack);
  t.Line("Visitors aren't in the date book, so there's nothing to edit.");
}

// entry point: unpacks the session
void EditQuestionnaire(Session& s) {
  Terminal t(s);
  t.Colour(pc::kBlue, pc::kBlack);
  t.Line(std::string(kCrLf) + "<Questionnaire>");
  WriteLog(s, "Entered/Edited Questionnaire");
  // Refused before the display mode, the session-only flag or the record is touched.
  if (s.entry.guest) {
    ShowVisitorRefusal(t);
    return;
  }
  s.display.preference_mode = false;
  StartAnswersFromStored(s.entry, s.matches);
  SessionEditor editor(s);
  EditAnswers(editor.parts());
}

// entry point: unpacks the session
void EditPreferences(Session& s) {
  Terminal t(s);
  t.Colour(pc::kBlue, pc::kBlack);
  t.Line(std::string(kCrLf) + "<Preferences>");
  WriteLog(s, "Entered/Edited Preferences");
  s.display.preference_mode = true;
  StartAnswersFromStored(s.entry, s.matches);
  SessionEditor editor(s);
  EditAnswers(editor.parts());
}

void EditAnswers(AnswerEditor& e) {
  Terminal& t = e.t;
  auto& d = e.display;
  ReadAnswers(e.book, e.entry);
  // Blankness is judged once, on the field being edited. Answers given later do not end the first
  // pass; NextQuestion and PreviousQuestion do.
  d.first_pass = IsBlank(d.preference_mode ? PreferencesField(e.book.shape.answers, e.entry)
                                           : AnswersField(e.book.shape.answers, e.entry));
  StartEditor(t, d, e.book.shape.profile_lines);
  Next next = Next::kDisplay;
  for (;;) {
    // NextQuestion has cleared first_pass by now, so this second start shows the introduction and
    // goes through the questions in brief form.
    if (next == Next::kRestart) StartEditor(t, d, e.book.shape.profile_lines);
    if (next != Next::kPrompt) ShowCurrent(e);
    e.helpers.ShowPendingWarning();
    e.helpers.CheckTime();
    ShowOptions(t, d);
    std::string line;
    t.Input(line);
    // Checked again because the wait for input uses up time too; when it has run out, the line is
    // not acted on.
    e.helpers.CheckTime();
    next = HandleLine(e);
    if (next == Next::kQuit) return;
  }
}

void ShowPreferenceField(DisplayState& d, bool preferences) { d.preference_mode = preferences; }

// StartEditor turns this back on, so a false set here lasts only until the editor next starts.
void ShowUnansweredQuestions(DisplayState& d, bool show) { d.show_unanswered = show; }

bool ShowsUnansweredQuestions(const DisplayState& d) { return d.show_unanswered; }
