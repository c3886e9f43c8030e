/*
 * Runs the quit and instructions commands and holds the title and typed-ahead helpers that other
 * member commands share.
 */
#include "door/commands/commands.h"

#include <string>

#include "door/commands/title.h"
#include "door/core/log.h"
#include "door/core/terminal.h"
#include "door/guards/exits.h"
#include "platform/pc_colours.h"

void ShowCommandTitle(Terminal& t, std::string_view title) {
  t.Colour(pc::kBlue, pc::kBlack);
  t.Line(std::string(kCrLf) + std::string(title));
  t.Colour(pc::kCyan, pc::kBlack);
}

char TypedAhead(const Terminal& t, int word) {
  // Words count from 1, the command being the first: for "Q y", word 2 reads words()[1] and gives
  // 'y'. Case is kept, so callers test both.
  const std::string w = Trimmed(t.words()[word - 1]);
  return w.empty() ? ' ' : w[0];
}

// entry point: unpacks the session
void QuitCommand(Session& s) {
  Terminal t(s);
  ShowCommandTitle(t, "<Quit>");
  const char answer = TypedAhead(t, 2);
  if (answer == 'Y' || answer == 'y') LeaveDoor(s);
  if (answer == 'N' || answer == 'n') return;
  // Reached when the second word is missing or starts with neither Y nor N.
  if (t.AskYesNo("Are you sure (Y,[N])", "N")) {
    WriteLog(s, "Logged off");
    LeaveDoor(s);
  }
}

// entry point: unpacks the session
void InstructionsCommand(Session& s) {
  Terminal t(s);
  ShowCommandTitle(t, "<Instructions>");
  t.ShowTextFile("qpinstr.doc");
}
