/*
 * Answers requests for the usage or the version from constant text, without a session. The first
 * argument that matches, from left to right, decides, and those after it are not looked at. The
 * result serves as the program's exit status, or is -1 when start-up has to go on.
 */
#include "door/program/info_options.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "door/core/session.h"

const char* const kDoorUsage =
    "Usage: qpdoor [node] [/C] [/D] [/L] [/N] [/P:path] [/M] [/S]\n"
    "       qpdoor --help | --version\n"
    "Qupido, a matchmaking door for bulletin-board systems. Start it in the door\n"
    "directory that qpsetup prepared; the BBS starts it for one caller at a time.\n"
    "\n"
    "  node      node number, one character, after the options (DORINFO<node>.DEF)\n"
    "  /C        ignore carrier detect\n"
    "  /D        debug mode: an unexpected error is not caught\n"
    "  /L        local mode at the console: no drop file, no line, sysop rights\n"
    "  /N        use the caller's rate rather than the port rate (Wildcat!)\n"
    "  /P:path   directory of the drop file (and PCBoard's USERS file)\n"
    "  /M        run the daily maintenance only, then exit\n"
    "  /S        skip the daily maintenance\n"
    "  /?        the door's own help screen\n"
    "  -h, --help  this text\n"
    "  --version   the version\n"
    "\n"
    "Environment: QPDOOR_COM<n>, QPDOOR_DRIVE_<x>, QPDOOR_TELNET, QPDOOR_CHARSET,\n"
    "             QPDOOR_CONSOLE.\n"
    "The exit status is always 0. See qpdoor(1).\n";

int AnswerInfoOption(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    std::string text;
    // The match is exact and case-sensitive, so --HELP or /? falls through to the next argument.
    if (a == "--help" || a == "-h")
      text = kDoorUsage;
    else if (a == "--version")
      text = std::string("qpdoor (Qupido for Linux) ") + kProgramVersion + "\n";
    else
      continue;
    std::fputs(text.c_str(), stdout);
    // Flushing here lets a failed write, as on a full disk, show in the status: 1 instead of 0.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  return -1;
}
