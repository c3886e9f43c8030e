/*
 * Turns a command line into a running session. StartDoor runs StartUp, which parses the options,
 * learns who is calling (from names typed at the console or from the BBS's drop file), opens the
 * line and the date book, and then control passes to Logon. Options, limits and names are
 * collected in the Session, where later steps pick them up. A door error during StartUp is
 * recorded for the sysop before it goes on to RunDoor.
 */
#include "door/program/startup.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "door/bbs/dropfile.h"
#include "door/bbs/open_line.h"
#include "door/core/events.h"
#include "door/core/line_primitives.h"
#include "door/core/log.h"
#include "door/core/terminal.h"
#include "door/datebook/entry_points.h"
#include "door/datebook/maintenance.h"
#include "door/guards/exits.h"
#include "door/guards/plain_error.h"
#include "door/guards/sysop_keys.h"
#include "door/guards/timer.h"
#include "door/program/logon.h"
#include "platform/pc_colours.h"

namespace {

// Written straight to the console and not through SendText, as the caller's line is not open yet.
void ShowBanner(Session& s) {
  s.console.GotoXY(1, 35);
  s.console.SetColour(pc::kYellow, pc::kBlack);
  s.console.Write("QUPIDO");
  s.console.GotoXY(4, 30);
  s.console.SetColour(pc::kCyan, pc::kBlack);
  s.console.Write(std::string("Program version ") + kProgramVersion + "\r");
  s.console.SetColour(pc::kGreen, pc::kBlack);
}

// The invalid-option lines of a transcript, on standard output with the
// CR LF a caller's terminal needs.
void ShowOnStandardOutput(std::string_view shown) {
  std::string lines;
  for (size_t at = 0; at < shown.size();) {
    const size_t end = std::min(shown.find('\n', at), shown.size());
    const std::string_view line = shown.substr(at, end - at);
    if (line.rfind("Invalid command line parameter:", 0) == 0) lines.append(line).append("\r\n");
    at = end + 1;
  }
  std::fwrite(lines.data(), 1, lines.size(), stdout);
  std::fflush(stdout);
}

// A failure before the caller's line is open. Typed at a shell, the
// terminal is the sysop's: the plain words go there (on standard error).
// Under a BBS they go into qpdoor.log, which the sysop reads, and never to
// standard I/O, which may be the caller's.
void RecordRefusal(Session& s, const platform::DoorError& e) {
  if (s.line.sysop_console || s.line.device) return;
  if (s.options.typed_at_shell) {
    // RunDoor looks at this flag next: with it set and no line open, standard error counts as the
    // sysop's and the plain line is printed there.
    s.line.sysop_console = true;
    return;
  }
  std::string line = PlainErrorLine(e);
  if (line.rfind("qpdoor: ", 0) == 0) line.erase(0, 8);
  // A failing log must not replace the first error, which StartDoor throws on after this returns.
  try {
    WriteLog(s, line);
  } catch (const platform::DoorError&) {
    // errors.qp gets its line all the same.
  }
}

void ShowHelp(Session& s) {
  static const char* const kHelp[] = {
      "Qupido command syntax:",
      "",
      "[drive][path]QPDOOR [node] [/C] [/D] [/L] [/N] [/P:path]",
      "",
      "[node] = RBBS node number (not used in Wildcat!)",
      "/C = ignore carrier detect",
      "/D = debug mode",
      "/L = local mode",
      "/N = use caller's baud rate rather than port rate (Wildcat!)",
      "/P = use this path to find the BBS door and/or user file",
      "/M = run daily maintenance only",
      "/S = skip daily maintenance",
  };
  for (const char* line : kHelp) SendText(s, line, SendMode::kLine);
}

}  // namespace

void RegisterHandlers(Session& s) {
  RegisterEvent(
      s, Event::kF1, [](Session& x) { OnF1(x); }, true);
  RegisterEvent(
      s, Event::kF2, [](Session& x) { OnF2(x); }, true);
  // F10 starts switched off; StartUp enables it once the caller's line is open.
  RegisterEvent(
      s, Event::kF10, [](Session& x) { OnF10(x); }, false);
  RegisterEvent(
      s, Event::kTimer, [](Session& x) { OnTimerTick(x); }, true);
}

bool ParseCommandLine(Session& s, std::string line, std::string as_given) {
  bool stop = false;
  if (line == "?" || line.find("/?") != std::string::npos) {
    ShowHelp(s);
    return true;
  }
  // The line as given is cut in step with the upper-cased one (both have
  // the same length), so that a Linux path keeps its case.
  if (as_given.size() != line.size()) as_given = line;
  // Drops the first characters and trims the rest, using positions found in line for both strings,
  // so an index into one stays good for the other.
  auto cut = [&](size_t from) {
    line = from < line.size() ? line.substr(from) : "";
    as_given = from < as_given.size() ? as_given.substr(from) : "";
    const size_t lead = line.find_first_not_of(' ');
    if (lead == std::string::npos) {
      line.clear();
      as_given.clear();
      return;
    }
    const size_t end = line.find_last_not_of(' ') + 1;
    line = line.substr(lead, end - lead);
    as_given = as_given.substr(lead, end - lead);
  };
  // Each pass handles the first slash and then cuts it away, so the loop ends. "/L /D 2" becomes
  // "/D 2", then "2", which is left as the node.
  for (size_t p; (p = line.find('/')) != std::string::npos;) {
    const char letter = p + 1 < line.size() ? line[p + 1] : '\0';
    switch (letter) {
      case 'L':
        s.options.local_mode = true;
        break;
      case 'C':
        s.options.ignore_carrier = true;
        break;
      case 'D':
        s.options.debug_mode = true;
        break;
      case 'N':
        s.options.caller_rate_only = true;
        break;
      case 'M':
        s.options.maintenance_option = 1;
        break;
      case 'S':
        s.options.maintenance_option = 2;
        break;
      case 'P':
        // Handled apart because the slashes in the path would be read as options. "/P:/sbbs/node1
        // 2" gives the path "/sbbs/node1/" and leaves "2"; the continue skips the common cut
        // below.
        if (p + 3 < line.size() && line[p + 2] == ':' && line[p + 3] == '/') {
          // A Linux path (/P:/sbbs/node1/): as given, up to the next space.
          const size_t start = p + 3;
          const size_t end = std::min(line.find(' ', start), line.size());
          std::string path = as_given.substr(start, end - start);
          if (path.back() != '/') path += '/';
          SendText(s, "Using '" + path + "'", SendMode::kLine);
          s.options.door_path = path;
          cut(end);
          continue;
        }
        if (p + 2 < line.size() && line[p + 2] == ':') {
          size_t start = p + 3;
          size_t end = line.find_first_of(" /", start);
          // This form ends at a space or a slash, so another option may follow directly, and it
          // keeps the upper case of line.
          std::string path =
              line.substr(start, end == std::string::npos ? std::string::npos : end - start);
          if (path.empty() || path.back() != '\\') path += '\\';
          SendText(s, "Using '" + path + "'", SendMode::kLine);
          s.options.door_path = path;
        } else {
          // /P without a colon clears the path, and StartUp falls back to the configured one.
          s.options.door_path.clear();
        }
        break;
      default:
        SendText(s,
                 std::string("Invalid command line parameter:  /") +
                     (letter ? std::string(1, letter) : ""),
                 SendMode::kLine);
        // Parsing goes on, so that one run names every bad option it meets.
        stop = true;
        break;
    }
    size_t next = line.find('/', p + 1);
    if (next != std::string::npos) {
      cut(next);
    } else if (size_t sp = line.find(' ', p); sp != std::string::npos) {
      cut(sp + 1);
    } else {
      cut(line.size());
    }
  }
  // One character only: "3" leads to DORINFO3.DEF, and nothing left means node 1.
  s.options.node_text = line.empty() ? "1" : line.substr(0, 1);
  return stop;
}

bool EnterLocalName(Session& s) {
  for (;;) {
    std::string typed;
    SendText(s, "Enter your First Name: ", SendMode::kPrompt);
    InputLine(s, typed);
    const auto& w = s.term.input_words;
    if (w[0].empty()) return true;
    std::string first = Upper(w[0]);
    TrimSpaces(first);
    std::string last;
    if (w[1].empty() && w[0] != "SYSOP") {
      SendText(s, "Enter your Last Name: ", SendMode::kPrompt);
      InputLine(s, last);
      TrimSpaces(last);
      // Without a last name the questions start over; only an empty first name stops.
      if (last.empty()) continue;
    } else {
      last = w[1] + " " + w[2] + " " + w[3];
    }
    TrimSpaces(last);
    UpperCase(last);
    s.caller.first_name = first;
    s.caller.last_name = last;
    s.rights.is_sysop = true;
    return false;
  }
}

static void StartUp(Session& s, const std::string& command_line);

void StartDoor(Session& s, const std::string& command_line) {
  try {
    StartUp(s, command_line);
  } catch (const platform::DoorError& e) {
    RecordRefusal(s, e);
    throw;
  }
  Logon(s);
}

// Start-up up to the logon: the steps that may refuse before the session.
static void StartUp(Session& s, const std::string& command_line) {
  s.console.Clear();
  RegisterHandlers(s);
  ShowBanner(s);

  s.term = TermState{};
  s.options.logon_time = s.clock.TimeText().substr(0, 5);
  s.options.command_line = command_line;

  std::string line = command_line;
  TrimSpaces(line);
  // Copied after the trim and before the upper-casing, so both strings have equal length, which
  // ParseCommandLine needs to keep the case of a path.
  const std::string as_given = line;
  UpperCase(line);

  s.SetConfiguration(ReadConfiguration(s.files));

  // Marks where the transcript stands, so that only what the parser prints is considered for
  // standard output.
  const size_t shown_before = s.console.transcript().size();
  if (ParseCommandLine(s, line, as_given)) {
    // Under a BBS nobody sees the console: say why the door ended at once,
    // in the log and on standard output, whoever reads it there (the lines
    // tell a caller nothing he should not know).
    if (!s.line.sysop_console) {
      WriteLog(s, "Invalid command line: " + as_given);
      ShowOnStandardOutput(s.console.transcript().substr(shown_before));
    }
    LeaveDoorAtOnce(s);
  }

  // The path from /P wins over the configured one. File names are appended as they are, so the
  // directory must end in its separator.
  const std::string dir =
      s.options.door_path.empty() ? s.config.drop_file_path : s.options.door_path;
  s.options.dorinfo_name = dir + "DORINFO" + s.options.node_text + ".DEF";
  s.options.callinfo_name = dir + "CALLINFO.BBS";
  s.options.pcboard_name = dir + "PCBOARD.SYS";
  s.options.doorsys_name = dir + "DOOR.SYS";
  s.options.door32_name = dir + "DOOR32.SYS";

  if (s.options.local_mode) {
    if (EnterLocalName(s)) LeaveDoorAtOnce(s);
  } else if (s.options.maintenance_option == 1) {
    // Maintenance alone asks for no name and reads no drop file.
    s.options.local_mode = true;
  } else {
    ReadDropFile(s);
    int& minutes = s.limits.session_minutes;
    // A limit of zero takes the caller's remaining time, and a longer one is cut to it: 60 with 25
    // left becomes 25, while 30 with 45 left stays 30.
    if (minutes == 0 || minutes > s.caller.time_left) minutes = s.caller.time_left;
    if (OpenLine(s)) LeaveDoorAtOnce(s);
    s.term.type_ahead.clear();
    EnableEvent(s, Event::kF10, true);
  }

  s.options.today = s.clock.DateText();
  // Caller and sysop names get the same treatment, because the logon compares them exactly.
  NormaliseName(s.caller.first_name);
  NormaliseName(s.caller.last_name);
  NormaliseName(s.board.sysop_first_name);
  NormaliseName(s.board.sysop_last_name);
  s.session_clock.minutes_left = s.limits.session_minutes;
  s.guards.idle_countdown = 0;
  s.guards.pending_warning.clear();
  s.term.output_busy = false;

  // The counters above are set first, as ticks may come once the timer runs.
  if (!IsLocalSession(s)) {
    StartTimer(s);
  }
  ShowStatusLine(s);
  // The book must be open before Logon looks up the caller.
  OpenDateBook(BookOf(s), s.entry, s.matches);
  CheckDay(s);
}
