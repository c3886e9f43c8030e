// DOOR32.SYS and DOOR.SYS, the drop files of the BBS packages of today.
#include <string>

#include "door/bbs/drop_lines.h"
#include "door/bbs/dropfile_parse.h"
#include "door/core/terminal.h"

namespace {

using platform::DoorError;

// Descriptor numbers as QPDOOR_COM<n>=fd:<N> takes them.
constexpr long kMostDescriptor = 999999;

// A whole number with optional spaces and sign; anything else is an error.
long Number(const DropLines& in, size_t n, const char* file) {
  // Accepts "-1", " 12 " and "+3"; a blank line, a lone sign and "12a" throw. The limit of nine
  // digits, sign not counted, keeps the value below 2^31, so std::stol cannot overflow and callers
  // may cast the result to int.
  const std::string text = Trimmed(in.Line(n));
  const size_t sign = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  const size_t count = text.size() - sign;
  if (count == 0 || count > 9 || text.find_first_not_of("0123456789", sign) != std::string::npos)
    throw DoorError(kTypeMismatch, in.where(),
                    std::string(file) + " line " + std::to_string(n) + ": '" + in.Line(n) +
                        "' is not a number");
  return std::stol(text);
}

// The time left: any number of digits, a time beyond what the door can
// hold (a host's "unlimited") kept as the largest number a long takes here.
long TimeGiven(const DropLines& in, size_t n, const char* file) {
  // The same test as in Number but without the digit limit. BasicVal does the conversion because
  // std::stol would throw std::out_of_range on a number too long for a long.
  const std::string text = Trimmed(in.Line(n));
  const size_t sign = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (text.size() == sign || text.find_first_not_of("0123456789", sign) != std::string::npos)
    throw DoorError(kTypeMismatch, in.where(),
                    std::string(file) + " line " + std::to_string(n) + ": '" + in.Line(n) +
                        "' is not a number");
  return BasicVal(text);
}

// Only the rate comes from the file, the framing is fixed: 38400 gives "38400 BAUD,N,8,1".
std::string Settings(long rate) { return std::to_string(rate) + " BAUD,N,8,1"; }

// Checks the range while the number is still a long, before narrowing it. ParseDoor32 deals with
// -1 as standard I/O beforehand, so a negative handle that arrives here is an error.
int Descriptor(long fd, const DropLines& in, const char* file) {
  if (fd < 0 || fd > kMostDescriptor)
    throw DoorError(platform::kBadFileName, in.where(),
                    std::string(file) + ": " + std::to_string(fd) + " is not a descriptor number");
  return static_cast<int>(fd);
}

// Line 1 of DOOR.SYS: "COM<n>:" with the extensions for standard I/O and
// descriptors after "COM0:".
void DoorSysPort(const DropLines& in, CallerInfo& c) {
  const std::string text = Upper(Trimmed(in.Line(1)));
  const size_t colon = text.find(':');
  // Without a colon, substr takes the whole text, so "COM2" is read like "COM2:".
  const std::string port = text.substr(0, colon);
  const std::string device = colon == std::string::npos ? "" : text.substr(colon + 1);
  // Builds the error and leaves the throwing to each place that needs it; the message quotes the
  // line as written, not the upper-cased copy.
  auto bad = [&] {
    return DoorError(platform::kBadFileName, in.where(),
                     "DOOR.SYS line 1: '" + in.Line(1) + "' names no port");
  };
  // At least four characters means "COM" and one digit or more, so "COM:" is refused.
  if (port.size() < 4 || port.rfind("COM", 0) != 0 ||
      port.find_first_not_of("0123456789", 3) != std::string::npos)
    throw bad();
  // The digits after the device word, whose length is prefix: "SOCKET12" with 6 gives 12. Nothing
  // after the word, or more than six digits, is an error, which keeps std::stoi in range.
  auto fd_after = [&](size_t prefix) {
    const std::string digits = device.substr(prefix);
    if (digits.empty() || digits.size() > 6 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      throw bad();
    return std::stoi(digits);
  };
  c.com_port = port;
  // A plain port ends here under its own name, "COM0" included, and handed_line keeps its default.
  if (device.empty()) return;
  // The descriptor stands in for the port: the routines serve it as COM1.
  c.com_port = "COM1";
  if (device == "STDIO") {
    c.handed_line = {HandedLine::Kind::kStdio, -1};
  } else if (device.rfind("SOCKET", 0) == 0) {
    c.handed_line = {HandedLine::Kind::kSocket, fd_after(6)};
  } else if (device.rfind("HANDLE", 0) == 0) {
    c.handed_line = {HandedLine::Kind::kDescriptor, fd_after(6)};
  } else {
    throw bad();
  }
}

}  // namespace

GenericDropFile ParseDoor32(std::string_view bytes, platform::Where where) {
  static constexpr const char* kFile = "DOOR32.SYS";
  const DropLines in(bytes, where);
  GenericDropFile f;
  CallerInfo& c = f.caller;
  const long comm_type = Number(in, 1, kFile);
  if (comm_type < 0 || comm_type > 2)
    throw DoorError(kIllegalFunctionCall, where,
                    "DOOR32.SYS: comm type " + std::to_string(comm_type) + " is not 0, 1 or 2");
  if (comm_type == 0) {
    c.com_port = "COM0";
  } else {
    const long handle = Number(in, 2, kFile);
    c.com_port = "COM1";
    // -1 means standard I/O for serial and telnet alike. Otherwise the comm type picks the kind,
    // and ComDeviceFor later treats only kDescriptor as possibly serial.
    if (handle == -1)
      c.handed_line = {HandedLine::Kind::kStdio, -1};
    else
      c.handed_line = {comm_type == 1 ? HandedLine::Kind::kDescriptor : HandedLine::Kind::kSocket,
                       Descriptor(handle, in, kFile)};
  }
  c.line_settings = Settings(Number(in, 3, kFile));
  SplitFullName(in.Line(6), 30, c.first_name, c.last_name);
  c.security_level = static_cast<int>(Number(in, 8, kFile));
  // The number is kept as written beside the minutes, because ReadDropFile may have to divide it
  // by 60: 3600 seconds become 60 minutes.
  f.time_given = TimeGiven(in, 9, kFile);
  c.time_left = MinutesLeft(f.time_given);
  c.ansi_caller = Number(in, 10, kFile) >= 1;
  // Going through a number and back drops spaces, a plus sign and leading zeros: "007" becomes
  // "7".
  f.node = std::to_string(Number(in, 11, kFile));
  return f;
}

// The last line read is 20, so both forms of the file pass, and a shorter file throws even if
// every line it has is good.
GenericDropFile ParseDoorSys(std::string_view bytes, platform::Where where) {
  static constexpr const char* kFile = "DOOR.SYS";
  const DropLines in(bytes, where);
  GenericDropFile f;
  CallerInfo& c = f.caller;
  DoorSysPort(in, c);
  c.line_settings = Settings(Number(in, 2, kFile));
  f.node = std::to_string(Number(in, 4, kFile));
  SplitFullName(in.Line(10), 30, c.first_name, c.last_name);
  c.city = in.Line(11).substr(0, 30);
  c.security_level = static_cast<int>(Number(in, 15, kFile));
  f.time_given = TimeGiven(in, 19, kFile);
  c.time_left = MinutesLeft(f.time_given);
  // Trimmed and upper-cased first, so "gr" counts as well; text other than these two words means
  // no ANSI.
  const std::string graphics = Upper(Trimmed(in.Line(20)));
  c.ansi_caller = graphics == "GR" || graphics == "RIP";
  return f;
}
