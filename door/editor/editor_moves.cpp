/*
 * Moves the editor one question along a doubly linked chain of records. Both directions read the
 * current record, test its pointer, read the target and test its links before they change the
 * position. The record number and the question number always change together, and the MoveResult
 * tells the editor loop whether to redraw.
 */
#include <string_view>

#include "door/core/terminal.h"
#include "door/editor/editor_steps.h"
#include "door/editor/slots.h"
#include "platform/pc_colours.h"

namespace {

// Returns kStayed so that a check can show its message and leave in one statement.
MoveResult Refuse(Terminal& t, std::string_view message) {
  t.Colour(pc::kLightRed, pc::kBlack);
  t.Line(message);
  return MoveResult::kStayed;
}

constexpr std::string_view kNextPointer = "Error in questionnaire file - next pointer";
constexpr std::string_view kPrevPointer = "Error in questionnaire file - prev pointer";

}  // namespace

// Every move checks the target's pointers back to the current question, and
// never leaves the file or the configured question count, so a damaged chain
// cannot take the editor round in circles or to a record without a slot.
MoveResult NextQuestion(Terminal& t, DisplayState& d, const QuestionFile& questions) {
  const int current = d.current_question_record;
  const int target = questions.Read(current).next_question;
  if (target == -1) return Refuse(t, "Internal error - question forward 1");
  if (target == 0) {
    // The result is dropped here: at the end of a first pass the message is still shown, but the
    // editor then restarts in brief display.
    Refuse(t, d.preference_mode ? "End of preferences" : "End of questionnaire");
    if (!d.first_pass) return MoveResult::kStayed;
    d.first_pass = false;
    d.full_display = false;
    return MoveResult::kRestart;
  }
  // The range is tested before the target is read. With 20 questions, a forward pointer found at
  // number 20 is refused even if its record exists.
  if (target < 1 || target > questions.records() ||
      d.current_question_number >= questions.question_count()) {
    return Refuse(t, kNextPointer);
  }
  const QuestionnaireRecord next = questions.Read(target);
  // A target that points forward to the current record would make a loop of two.
  if (next.next_question == -1 || next.next_question == current) return Refuse(t, kNextPointer);
  if (next.prev_question != current) return Refuse(t, kPrevPointer);
  d.current_question_record = target;
  ++d.current_question_number;
  return MoveResult::kMoved;
}

MoveResult PreviousQuestion(Terminal& t, DisplayState& d, const QuestionFile& questions) {
  const int current = d.current_question_record;
  const int target = questions.Read(current).prev_question;
  // Even a refused step back ends the first pass, so reaching the end later no longer restarts the
  // editor.
  d.first_pass = false;
  if (target == -1) return Refuse(t, "Internal error - question back 1");
  if (target == 0) return Refuse(t, "You're at the first entry.");
  if (target < 1 || target > questions.records() || d.current_question_number <= 1) {
    return Refuse(t, kPrevPointer);
  }
  const QuestionnaireRecord prev = questions.Read(target);
  if (prev.prev_question == -1 || prev.prev_question == current) return Refuse(t, kPrevPointer);
  if (prev.next_question != current) return Refuse(t, kNextPointer);
  // Changed only after the last check, so a refusal leaves record and number matching.
  d.current_question_record = target;
  --d.current_question_number;
  return MoveResult::kMoved;
}
