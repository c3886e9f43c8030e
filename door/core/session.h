// The one record of session values, grouped by the subsystem that owns each
// group. Operations of the door take it as their first argument.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "door/core/caller_info.h"
#include "door/core/clock_state.h"
#include "door/core/display_state.h"
#include "door/core/entry_state.h"
#include "door/core/events.h"
#include "door/core/guard_state.h"
#include "door/core/match_state.h"
#include "door/core/net_state.h"
#include "door/core/options.h"
#include "door/core/rights.h"
#include "door/core/term_state.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "shared/config.h"

inline constexpr const char* kProgramVersion = "0.98a";

struct Session {
  Session(platform::Console& console, platform::Clock& clock, platform::Files& files)
      : console(console), clock(clock), files(files) {}

  // Platform services, chosen by main (real) or by the test harness (fakes).
  platform::Console& console;
  platform::Clock& clock;
  platform::Files& files;
  // The environment (QPDOOR_COM1 and the like); tests supply their own.
  std::function<std::optional<std::string>(std::string_view)> getenv;
  // Runs the sysop's shell; tests replace it.
  std::function<int()> run_shell;
  // The member's mark while his session runs (guards/member_mark); held
  // until the session is gone, after every other file has been closed.
  std::unique_ptr<platform::File> member_mark;

  // Each group below is written by the folder named after it; the others
  // read it or go through that folder's calls.
  // qpdoor.qp as read at start-up; SetConfiguration is the one way to
  // set it. What start-up derives from it lives in board and limits.
  const Configuration& config = config_;
  BoardIdentity board;         // program/startup, bbs/dropfile
  SessionLimits limits;        // program/startup
  Options options;             // program/startup, command line
  CallerInfo caller;           // bbs/dropfile, program/logon
  LineState line;              // bbs (the serial line)
  Rights rights;               // program/logon
  DateBookState book;          // datebook: the open files and their shape
  CallerEntry entry;           // datebook: the caller's entry in it
  SessionClock session_clock;  // guards/timer: time left, ticked once a second
  GuardState guards;           // guards/timer: idle countdown, carrier watch, time warning
  SysopState sysop;            // guards/sysop_keys: chat and shell
  TermState term;              // core/terminal: input and output
  DisplayState display;        // editor: question display and editor
  MatchState matches;          // matching: the match lists
  NetState net;                // net: the other boards' members in the lists
  EventState events;           // core/events: timer and function keys
  int fatal_stage = 0;         // error handler

  // Takes the configuration, and board and limits from it (a drop file
  // read afterwards replaces what it names).
  void SetConfiguration(Configuration c);

 private:
  Configuration config_;
};

// Environment lookup through the session's hook (the process environment
// when none is set).
std::optional<std::string> GetEnv(Session& s, std::string_view name);

// The sysop runs the door on his own screen (/L) and no drop file made it a
// console session for a caller: there is no BBS to return to and no caller
// to check.
inline bool IsLocalSession(const Session& s) {
  return s.options.local_mode && !s.line.console_session;
}

// The line goes through the FOSSIL driver: chosen in qpsetup, unless the
// DORINFO drop file turned it off for this session.
inline bool UsesFossil(const Session& s) {
  return s.config.use_fossil && !s.line.fossil_turned_off;
}
