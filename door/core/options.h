// Session values set by start-up and the command line.
#pragma once

#include <string>

// The board and its sysop as this session names them: qpdoor.qp's, or a
// DORINFO drop file's in their place; normalised by start-up.
struct BoardIdentity {
  std::string bbs_name;
  std::string sysop_first_name, sysop_last_name;
};

// The session's limits: qpdoor.qp's, the time cut to what the BBS allows.
struct SessionLimits {
  int session_minutes = 0;
  int idle_seconds = 0;
};

struct Options {
  bool local_mode = false;
  bool ignore_carrier = false;
  bool debug_mode = false;
  bool caller_rate_only = false;
  int maintenance_option = 0;  // 0 normal, 1 = /M, 2 = /S
  std::string door_path;       // ends in "\" when not empty
  std::string node_text = "1";
  std::string command_line;  // as given, for the restart after the editor
  // Drop-file names, built once from the drop-file directory.
  std::string dorinfo_name, callinfo_name, pcboard_name, doorsys_name, door32_name;
  std::string logon_time;  // hh:mm
  std::string today;       // mm-dd-yyyy, taken once at start-up
  // Set by main: the door was typed at an interactive shell (a job of its
  // own in the foreground of standard input's terminal). Until a line is
  // open, a refusal is then the sysop's to read on his terminal.
  bool typed_at_shell = false;
};
