// The caller as the BBS's drop file describes him, and the line state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "door/core/line_driver.h"
#include "platform/fossil.h"
#include "platform/line.h"
#include "platform/uart.h"

// The caller's line as a DOOR32.SYS or DOOR.SYS hands it over, in place of
// the COM port's own device (QPDOOR_COM<n>).
struct HandedLine {
  enum class Kind { kNone, kStdio, kDescriptor, kSocket } kind = Kind::kNone;
  int fd = -1;
  bool operator==(const HandedLine&) const = default;
};

// A descriptor 0 or 1 is standard I/O by another name (an inetd-style start).
inline bool HandsOverStandardIo(const HandedLine& line) {
  return line.kind == HandedLine::Kind::kStdio ||
         (line.kind != HandedLine::Kind::kNone && (line.fd == 0 || line.fd == 1));
}

// The most minutes a session can hold (the status line shows them, the
// timer counts their seconds): a drop file's "unlimited" time left, such as
// 1000000000, is taken as this.
inline constexpr long kMostMinutesLeft = 32767;
inline int MinutesLeft(long minutes) {
  return static_cast<int>(minutes > kMostMinutesLeft    ? kMostMinutesLeft
                          : minutes < -kMostMinutesLeft ? -kMostMinutesLeft
                                                        : minutes);
}

struct CallerInfo {
  std::string first_name;
  std::string last_name;
  std::string city;
  int security_level = 0;
  int time_left = 0;
  bool ansi_caller = false;
  std::string com_port;
  std::string line_settings;
  std::string connection_kind;
  HandedLine handed_line;
  // The caller's terminal character set: "utf8", "cp437", or "" when nobody
  // said (CP437 on the line and ASCII-only input, as always). A drop file
  // that tells it sets it; otherwise QPDOOR_CHARSET (door/core/charset.h).
  std::string charset;
};

struct LineState {
  // The console is the sysop's own keyboard and screen: true for a model
  // console (tests) and for a door whose standard I/O the sysop owns (/L,
  // /M, QPDOOR_CONSOLE=1); false when a BBS started the door, whose
  // standard I/O may be the caller's. Only then does a drop file's local
  // logon make a console session, and only then may F2 open a shell.
  bool sysop_console = true;
  bool console_session = false;
  // The DORINFO drop file said the FOSSIL driver is not to be used.
  bool fossil_turned_off = false;
  bool port_open = false;
  int port_number = 0;
  uint16_t uart_base = 0;
  // The device the caller is on (a serial tty, a socket, a pipe or standard
  // I/O, with telnet and the charset as filters on it); null while there is
  // none. A restart carries it over to the next session.
  std::unique_ptr<platform::Line> device;
  // The FOSSIL driver (made by OpenLine for UsesFossil when none is set, so
  // a test can put one with another identity here first) and the UART of
  // the built-in routines; both work on `device` (declared after it, so
  // they are destroyed first).
  std::unique_ptr<platform::FossilDriver> fossil;
  std::unique_ptr<platform::Uart> uart;
  // What the door drives the line through, chosen by OpenLine; it works on
  // the members above and is destroyed before them.
  std::unique_ptr<LineDriver> driver;
};
