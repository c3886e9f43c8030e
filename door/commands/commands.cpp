/*
 * Shared openers of the member commands, plus quit and instructions. Each command shows its title,
 * then may look at words typed ahead to skip its question.
 */
#include "door/commands/commands.h"

#include <string>

#include "door/commands/title.h"
#include "door/core/log.h"
#include "door/core/terminal.h"
#include "door/guards/exits.h"
#include "platform/pc_colours.h"

void ShowCommandTitle(Session& s, std::string_view title) {
  SetColour(s, pc::kBlue, pc::kBlack);
  SendText(s, std::string(kCrLf) + std::string(title), SendMode::kLine);
  SetColour(s, pc::kCyan, pc::kBlack);
}

char TypedAhead(const Session& s, int word) {
  const std::string w = Trimmed(s.term.input_words[word - 1]);
  // A space matches neither Y nor N, so a caller who typed nothing ahead gets the question.
  return w.empty() ? ' ' : w[0];
}

void QuitCommand(Session& s) {
  ShowCommandTitle(s, "<Quit>");
  // Words count from 1: in "Q y" word 2 gives 'y'.
  const char answer = TypedAhead(s, 2);
  if (answer == 'Y' || answer == 'y') LeaveDoor(s);
  if (answer == 'N' || answer == 'n') return;
  if (AskYesNo(s, "Are you sure (Y,[N])", "N")) {
    WriteLog(s, "Logged off");
    LeaveDoor(s);
  }
}

void InstructionsCommand(Session& s) {
  ShowCommandTitle(s, "<Instructions>");
  ShowTextFile(s, "qpinstr.doc");
}
