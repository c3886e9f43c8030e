// The activity log qpdoor.log and the status line on row 25.
#pragma once

#include <memory>
#include <string_view>

#include "door/core/session.h"

inline constexpr const char* kLogFileName = "qpdoor.log";

void WriteLog(Session& s, std::string_view text);

// qpdoor.log held open for a run of lines written directly, not through
// WriteLog (the daily maintenance's heading and deletion lines).
class LogFile {
 public:
  explicit LogFile(platform::Files& files);
  // Appends text (whole lines with their CR LF) in one write.
  void Append(std::string_view text);

 private:
  std::unique_ptr<platform::File> file_;
};
void ShowStatusLine(Session& s);
// Draws text at row 25, column col, in colour fg on black, and puts the
// cursor and the console colour back (status line, XOFF mark, time left).
void WriteStatusField(Session& s, int col, int fg, std::string_view text);
// The console colour the door's text is in: current_fg on current_bg on a
// colour console when both are set, else 2 on 0.
void RestoreConsoleColour(Session& s);
