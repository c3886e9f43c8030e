// Parsing of the drop files, each a pure function over the file's bytes and
// the few other inputs it needs, so that it can be tested and fuzzed alone.
// A file that ends before a line or byte that must be read throws DoorError
// kInputPastEnd. In the three classic files numbers are read as their
// leading digits (letters give 0); DOOR32.SYS and DOOR.SYS, which the BBS
// packages of today write, must hold numbers where numbers belong.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/core/caller_info.h"
#include "platform/files.h"

// Lines of a text drop file: CR LF, LF or CR end a line, ^Z ends the file.
std::vector<std::string> DropFileLines(std::string_view bytes);

// Splits a full name as Wildcat! and PCBoard give it: cut to `cut`
// characters, stripped, upper-cased, parted at the first space.
void SplitFullName(std::string_view full, size_t cut, std::string& first, std::string& last);

struct DorinfoFile {
  std::string bbs_name, sysop_first_name, sysop_last_name;
  CallerInfo caller;
  bool fossil_off = false;  // a 13th line holding 0
};
DorinfoFile ParseDorinfo(std::string_view bytes,
                         platform::Where where = platform::Where::current());

struct CallinfoFile {
  CallerInfo caller;
  // Remote, no /N and no locked rate in the file: the rate comes from the
  // code table after all and the sysop is warned.
  bool rate_lock_missing = false;
  bool caller_rate_only = false;  // as it ends up
  // The baud-rate code when it is needed and invalid: the door must stop.
  std::optional<long> invalid_rate_code;
};
CallinfoFile ParseCallinfo(std::string_view bytes, bool caller_rate_only,
                           platform::Where where = platform::Where::current());

inline constexpr size_t kPcboardSysSize = 128;
inline constexpr size_t kPcboardUserSize = 400;

struct PcboardFile {
  CallerInfo caller;     // all but security_level, which the USERS file holds
  long user_record = 0;  // counted from 1
};
// now_seconds: seconds since midnight, for the time left.
PcboardFile ParsePcboardSys(std::string_view bytes, double now_seconds,
                            platform::Where where = platform::Where::current());
// The security level in the caller's 400-byte USERS record.
int PcboardSecurityLevel(std::string_view user_record,
                         platform::Where where = platform::Where::current());

// Codes of the errors in DOOR32.SYS and DOOR.SYS values.
inline constexpr int kIllegalFunctionCall = 5;  // a comm type outside 0-2
inline constexpr int kTypeMismatch = 13;        // letters where a number belongs

// DOOR32.SYS or DOOR.SYS: the caller, the line and the node. The BBS and
// sysop names are the configuration's.
struct GenericDropFile {
  CallerInfo caller;
  std::string node;  // the node number as digits, for the status line
  // The time-left line's number as written (caller.time_left is it in
  // minutes, cut to what the door holds).
  long time_given = 0;
};
// DOOR32.SYS, 11 lines: comm type (0 local, 1 serial, 2 telnet), handle (-1:
// standard I/O), rate, BBS software, user record, real name, alias,
// security level, minutes left, emulation (1 and above take ANSI), node.
// A time left of more minutes than the door holds is taken as the most it
// holds (kMostMinutesLeft), in both files.
GenericDropFile ParseDoor32(std::string_view bytes,
                            platform::Where where = platform::Where::current());
// DOOR.SYS in its 52-line or old 31-line form; lines up to 20 are read. Line
// 1 "COM0:" is a local session, "COM<n>:" a port, and "COM0:STDIO",
// "COM0:SOCKET<n>", "COM0:HANDLE<n>" standard I/O or a descriptor.
GenericDropFile ParseDoorSys(std::string_view bytes,
                             platform::Where where = platform::Where::current());
