/*
 * Turns the bytes of the three classic drop files into structs, without touching the session.
 * DORINFO and CALLINFO are split into lines and read by number through DropLines, which throws
 * when a line is missing; PCBOARD.SYS and the USERS record are read at fixed offsets once their
 * size has been checked. Conditions that need a warning or an end of the session, such as an
 * unusable rate code, are returned as fields for the reader to act on.
 */
#include "door/bbs/dropfile_parse.h"

#include <cmath>
#include <cstdlib>

#include "door/bbs/basic_val.h"
#include "door/bbs/drop_lines.h"
#include "door/core/terminal.h"
#include "shared/text_file.h"

namespace {

using platform::DoorError;
using platform::kInputPastEnd;

// Little-endian signed 16-bit value at offset.
long Int16At(std::string_view b, size_t offset) {
  // Each byte goes through unsigned char so that one of 80h or more does not spread its sign: 2Ch
  // 01h gives 300, FFh FFh gives -1. The offset is not checked here; the caller must have checked
  // the size.
  const unsigned lo = static_cast<unsigned char>(b[offset]);
  const unsigned hi = static_cast<unsigned char>(b[offset + 1]);
  return static_cast<int16_t>(static_cast<uint16_t>(hi << 8 | lo));
}

// A fixed-width text field; a NUL ends it early (WWIV writes its fields as
// C strings: "3840" and a NUL in the five bytes of the connect rate).
std::string TextAt(std::string_view b, size_t offset, size_t width) {
  const std::string_view field = b.substr(offset, width);
  return std::string(field.substr(0, field.find('\0')));
}

// "COM" and the whole port number after it (COM10 is not COM1); anything
// else as its first four characters.
std::string PortText(std::string_view line) {
  const std::string text = Trimmed(line);
  if (text.rfind("COM", 0) != 0) return Trimmed(std::string_view(text).substr(0, 4));
  // "COM10:" gives "COM10"; when only digits follow, end is npos and the whole text is kept.
  const size_t end = text.find_first_not_of("0123456789", 3);
  return text.substr(0, end);
}

}  // namespace

std::vector<std::string> DropFileLines(std::string_view bytes) {
  bytes = TextFileBody(bytes);
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      // CR LF counts as one line end; without this skip every such line would be followed by an
      // empty one and all line numbers would shift.
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  // A last line without a line end still counts, while a final line end adds no empty line.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void SplitFullName(std::string_view full, size_t cut, std::string& first, std::string& last) {
  // The cut comes before the trimming, so leading spaces use up part of it. "John van Dyke"
  // becomes "JOHN" and "VAN DYKE"; a single word leaves last empty.
  std::string name = Upper(Trimmed(full.substr(0, cut)));
  const size_t space = name.find(' ');
  if (space == std::string::npos) {
    first = name;
    last.clear();
    return;
  }
  first = name.substr(0, space);
  last = Trimmed(std::string_view(name).substr(space + 1));
}

DorinfoFile ParseDorinfo(std::string_view bytes, platform::Where where) {
  const DropLines in(bytes, where);
  DorinfoFile f;
  f.bbs_name = in.Line(1);
  f.sysop_first_name = in.Line(2);
  f.sysop_last_name = in.Line(3);
  f.caller.com_port = in.Line(4);
  f.caller.line_settings = in.Line(5);
  in.Number(6);  // network type, not used
  f.caller.first_name = in.Line(7);
  f.caller.last_name = in.Line(8);
  f.caller.city = in.Line(9);
  // Both 0 and 1 mean no ANSI; 2 and above turn it on.
  f.caller.ansi_caller = in.Number(10) > 1;
  f.caller.security_level = static_cast<int>(in.Number(11));
  f.caller.time_left = MinutesLeft(in.Number(12));
  // A blank line after the twelfth is a trailing line end, not a 0.
  f.fossil_off = in.count() >= 13 && !Trimmed(in.Line(13)).empty() && in.Number(13) == 0;
  f.caller.connection_kind.clear();
  return f;
}

CallinfoFile ParseCallinfo(std::string_view bytes, bool caller_rate_only, platform::Where where) {
  static constexpr const char* kRates[] = {"2400", "300", "1200", "9600", "19200"};
  const DropLines in(bytes, where);
  CallinfoFile f;
  CallerInfo& c = f.caller;
  SplitFullName(in.Line(1), 30, c.first_name, c.last_name);
  const long code = in.Number(2);
  c.city = in.Line(3).substr(0, 30);
  c.security_level = static_cast<int>(in.Number(4));
  c.time_left = MinutesLeft(in.Number(5));
  c.ansi_caller = in.Line(6).rfind('C', 0) == 0;
  const std::string tail = in.Number(27) == 7 ? "E,7,1" : "N,8,1";
  c.connection_kind = Upper(CharAt(in.Line(28), 0));
  c.com_port = PortText(in.Line(29));
  in.Line(30);

  std::string rate;
  const bool remote = c.connection_kind == "R";
  if (remote && !caller_rate_only) {
    if (in.count() >= 31) {
      const std::string& locked = in.Line(31);
      rate = locked.substr(0, locked.find(' '));
    } else {
      f.rate_lock_missing = true;
      // Switching the local flag sends the rate through the code table below, and the changed
      // value is what the result reports.
      caller_rate_only = true;
    }
  }
  f.caller_rate_only = caller_rate_only;
  if (caller_rate_only) {
    // The range test guards the table index. Code 3 with "N,8,1" gives "9600 BAUD,N,8,1"; a bad
    // code is reported unless the session is local ("L"), where the rate is left empty.
    if (code >= 0 && code <= 4)
      rate = kRates[code];
    else if (c.connection_kind != "L")
      f.invalid_rate_code = code;
  }
  c.line_settings = rate + " BAUD," + tail;
  return f;
}

PcboardFile ParsePcboardSys(std::string_view b, double now_seconds, platform::Where where) {
  // Must come first: the fixed offsets below are read without further checks.
  if (b.size() < kPcboardSysSize)
    throw DoorError(kInputPastEnd, where, "PCBOARD.SYS is shorter than 128 bytes");
  PcboardFile f;
  CallerInfo& c = f.caller;
  c.ansi_caller = b[11] == 'Y';
  c.connection_kind = Upper(TextAt(b, 13, 1));
  c.line_settings = Trimmed(TextAt(b, 18, 5)) + " BAUD,N,8,1";
  f.user_record = Int16At(b, 23);

  // Minutes since logon, across midnight when the clock has wrapped.
  long elapsed = static_cast<long>(std::nearbyint(now_seconds / 60.0)) - Int16At(b, 52);
  // A logon at minute 1430 read at minute 10 gives -1420, which becomes 20 minutes elapsed.
  if (elapsed < 0) elapsed += 1440;
  // The absolute values make the stored signs irrelevant. With 60 at offset 61, 20 elapsed, -5 at
  // 54, 10 at 76 and 0 at 78, MinutesLeft gets 60 - 20 - 5 + 10 + 0 = 45.
  c.time_left = MinutesLeft(Int16At(b, 61) - elapsed - std::labs(Int16At(b, 54)) +
                            std::labs(Int16At(b, 76)) + std::labs(Int16At(b, 78)));

  SplitFullName(TextAt(b, 84, 25), 30, c.first_name, c.last_name);
  c.com_port = "COM" + TextAt(b, 125, 1);
  c.city = "PCBoard 14.0";
  return f;
}

int PcboardSecurityLevel(std::string_view record, platform::Where where) {
  if (record.size() < kPcboardUserSize)
    throw DoorError(kInputPastEnd, where, "USERS ends before the caller's record");
  // Unsigned, so a level of 200 does not turn into -56.
  return static_cast<unsigned char>(record[107]);
}
