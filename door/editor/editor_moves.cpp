/*
 * Steps the editor one question along the linked records of the questionnaire file. Record and
 * question number change together, and only after the checks pass, so a refused move leaves the
 * position as it was.
 */
#include <string_view>

#include "door/core/terminal.h"
#include "door/editor/editor_steps.h"
#include "door/editor/slots.h"
#include "platform/pc_colours.h"

namespace {

// Returns kStayed so that a caller can show the message and report the refusal in one statement.
MoveResult Refuse(Session& s, std::string_view message) {
  SetColour(s, pc::kLightRed, pc::kBlack);
  SendText(s, message, SendMode::kLine);
  return MoveResult::kStayed;
}

constexpr std::string_view kNextPointer = "Error in questionnaire file - next pointer";
constexpr std::string_view kPrevPointer = "Error in questionnaire file - prev pointer";

}  // namespace

// Every move checks the target's pointers back to the current question, and
// never leaves the file or the configured question count, so a damaged chain
// cannot take the editor round in circles or to a record without a slot.
MoveResult NextQuestion(Session& s) {
  auto& d = s.display;
  const int current = d.current_question_record;
  const int target = ReadQuestion(s, current).next_question;
  if (target == -1) return Refuse(s, "Internal error - question forward 1");
  // Zero marks the end of the chain. On a first pass, reaching it clears first_pass, so the
  // StartEditor call that kRestart brings about opens the brief display at question 1.
  if (target == 0) {
    Refuse(s, d.preference_mode ? "End of preferences" : "End of questionnaire");
    if (!d.first_pass) return MoveResult::kStayed;
    d.first_pass = false;
    d.full_display = false;
    return MoveResult::kRestart;
  }
  if (target < 1 || target > QuestionFileRecords(s) ||
      d.current_question_number >= s.config.question_count) {
    return Refuse(s, kNextPointer);
  }
  const QuestionnaireRecord next = ReadQuestion(s, target);
  // A target that points forward to the current question would form a loop of two.
  if (next.next_question == -1 || next.next_question == current) return Refuse(s, kNextPointer);
  // From record 1 to record 8, record 8 must name 1 as its previous question.
  if (next.prev_question != current) return Refuse(s, kPrevPointer);
  d.current_question_record = target;
  ++d.current_question_number;
  return MoveResult::kMoved;
}

MoveResult PreviousQuestion(Session& s) {
  auto& d = s.display;
  const int current = d.current_question_record;
  const int target = ReadQuestion(s, current).prev_question;
  // Cleared ahead of the checks, so even a refused step back ends the first pass, and a later end
  // of the chain no longer restarts the editor.
  d.first_pass = false;
  if (target == -1) return Refuse(s, "Internal error - question back 1");
  if (target == 0) return Refuse(s, "You're at the first entry.");
  if (target < 1 || target > QuestionFileRecords(s) || d.current_question_number <= 1) {
    return Refuse(s, kPrevPointer);
  }
  const QuestionnaireRecord prev = ReadQuestion(s, target);
  if (prev.prev_question == -1 || prev.prev_question == current) return Refuse(s, kPrevPointer);
  if (prev.next_question != current) return Refuse(s, kNextPointer);
  d.current_question_record = target;
  --d.current_question_number;
  return MoveResult::kMoved;
}
