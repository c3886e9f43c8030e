/*
 * Appends stamped lines to the activity log and draws on row 25 of the local screen. The drawing
 * routines note the cursor before they move it and put it back afterwards, so the door's own text
 * continues where it stood. Log lines and the full redraw hold the timer, and a tick that falls
 * due meanwhile runs when the hold ends.
 */
#include "door/core/log.h"

#include <string>

#include "door/core/events.h"
#include "platform/pc_colours.h"

void WriteLog(Session& s, std::string_view text) {
  // Also defers an ending signal, which EventPoint acts on only while the timer has no holds.
  EventHold hold(s, Event::kTimer);
  std::string line = s.clock.DateText() + " " + s.clock.TimeText() + "  " + s.caller.first_name +
                     " " + s.caller.last_name + "  " + std::string(text) + "\r\n";
  s.files.AppendText(kLogFileName, line);
}

LogFile::LogFile(platform::Files& files)
    : file_(files.Open(kLogFileName, platform::OpenMode::kAppend)) {}

void LogFile::Append(std::string_view text) {
  if (!text.empty()) file_->Append(text);
}

void RestoreConsoleColour(Session& s) {
  if (s.term.current_fg >= 0 && s.term.current_bg >= 0 && s.config.local_display == 1) {
    s.console.SetColour(s.term.current_fg, s.term.current_bg);
  } else {
    s.console.SetColour(pc::kGreen, pc::kBlack);
  }
}

void WriteStatusField(Session& s, int col, int fg, std::string_view text) {
  platform::Screen& scr = s.console.screen();
  const int row = scr.row(), column = scr.col();
  const unsigned char attr = scr.attr();
  s.console.GotoXY(25, col);
  if (fg >= 0) s.console.SetColour(fg, pc::kBlack);
  s.console.Write(text);
  s.console.GotoXY(row, column);
  // A negative fg draws in the colour already in force, so the saved attribute goes back
  // unchanged.
  if (fg >= 0) {
    RestoreConsoleColour(s);
  } else {
    scr.SetAttr(attr);
  }
}

void ShowStatusLine(Session& s) {
  EventHold hold(s, Event::kTimer, s.session_clock.running);
  platform::Screen& scr = s.console.screen();
  const int row = scr.row(), column = scr.col();
  auto field = [&](int col, int fg, const std::string& text) {
    s.console.GotoXY(25, col);
    s.console.SetColour(fg, pc::kBlack);
    s.console.Write(text);
  };
  // Blanks columns 6 to 55 first, so a shorter name or kind leaves no old characters behind.
  field(6, pc::kWhite, std::string(50, ' '));
  field(6, pc::kWhite, s.caller.first_name + " " + s.caller.last_name);
  field(36, pc::kLightRed, UsesFossil(s) ? "F" : "B");
  std::string kind;
  if (IsLocalSession(s)) {
    kind = "Local";
  } else if (s.config.bbs_type == 1) {
    kind = "WC!";
  } else if (s.config.bbs_type == 2) {
    kind = "PCB";
  } else {
    kind = "Node:" + s.options.node_text;
  }
  field(38, pc::kLightGreen, kind);
  field(46, pc::kLightMagenta, std::string("Qupido ") + kProgramVersion + "  ");
  // No GotoXY here: the 14 characters written from column 46 leave the cursor at column 60.
  s.console.SetColour(pc::kYellow, pc::kBlack);
  s.console.Write(s.options.logon_time);
  s.console.GotoXY(row, column);
  RestoreConsoleColour(s);
}
