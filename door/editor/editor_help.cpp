/*
 * Prints the editor's help, worded for the field being edited and listing commands that fit the
 * current display. It changes no state, and HandleLine prompts again afterwards without redrawing
 * the question.
 */
#include <string>

#include "door/core/terminal.h"
#include "door/editor/editor_steps.h"
#include "platform/pc_colours.h"

// Relies on mode_name, which ShowCurrent sets when it draws a question.
void ShowEditorHelp(Terminal& t, const DisplayState& d) {
  const bool pref = d.preference_mode;
  const bool full = d.full_display;
  const std::string word = pref ? "preference" : "answer";
  auto line = [&t](const std::string& text) { t.Line(text); };

  t.Colour(pc::kCyan, pc::kBlack);
  line("");
  line(d.mode_name + " Editing Help");
  line("");
  if (pref) {
    line("You are editing your Preferences.  These tell Qupido what to look for");
    line("when matchmaking.");
  } else {
    line("You are editing your Questionnaire.  This tells Qupido what you are");
    line("like, and is what others see when they match themselves against you.");
  }
  line("");
  line("    (FO)rward, to next question");
  line("    (BA)ck, to previous question");
  line("    (QU)it, return to main menu");
  // These branches follow the tests in HandleLine: CL, RE and BR work in full display, ED and LI
  // in brief. A command moved there has to move here too.
  if (full) {
    line("    (CL)ear all " + word + "s to this question");
    line("    (RE)display question & choices");
    // HandleLine does not take BR as a command during the first pass.
    if (!d.first_pass) line("    (BR)Return to Brief display");
    line("");
    line("Selected " + word + "s are marked with an asterisk (*).");
    if (pref) line("A MUST MATCH preference is marked with an exclamation point (!).");
    line("");
    line("To enter " + word + "s, type in the letter(s).  Separate multiple");
    line("answers with spaces or semicolons.  For example, to select choices A and E,");
    line("type A;E or A E.  Or, you can type A <cr> and then E <cr> at the next prompt.");
    // Normal and MUST MATCH cannot be mixed because a single bit, on the first byte of the slot,
    // serves the whole question.
    if (pref) {
      line("");
      line("To select a MUST MATCH preference (if your preferences don't match, the");
      line("person is not shown during matchmaking), precede the answer with a slash, e.g.");
      line("/C.  To change preferences back to normal (not MUST MATCH), enter the");
      line("preference prefaced with a period (.), e.g. .C.  You cannot mix normal and");
      line("MUST-MATCH preferences in the same question.");
    }
  } else {
    line("    (ED)Show available choices and change answers to this question");
    line("    (LI)st your " + d.mode_name);
  }
  line("");
}
