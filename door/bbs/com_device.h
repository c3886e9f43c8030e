// Which Linux descriptor stands for a COM port: QPDOOR_COM<n> names a
// device path, "fd:<N>" (a socket or tty the BBS left open) or "stdio" (the
// door's standard input and output). Without it the door opens no device
// of its own accord: a door started by a BBS has its caller on standard
// I/O (the serial tty itself when standard input is one), and one whose
// standard I/O is the sysop's console has no line for the port at all. A
// line that the drop file hands over (DOOR32.SYS, DOOR.SYS) comes first.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "door/core/session.h"
#include "platform/line.h"

struct ComDevice {
  // kUnnamed: no QPDOOR_COM<n> and nothing else to take; opening it fails.
  enum class Kind { kPath, kDescriptor, kStdio, kInvalid, kUnnamed } kind = Kind::kPath;
  std::string path;  // the device, or the value as given when invalid
  int fd = -1;
  // False for a descriptor handed over as a telnet socket: whatever it is,
  // no rate or framing is set up on it.
  bool serial = true;
  // How telnet is spoken when the descriptor is a socket: QPDOOR_TELNET=1
  // in full, 0 not at all (the BBS strips it), unset: watched for (see
  // platform/telnet.h).
  enum class Telnet { kWatch, kFull, kNone } telnet = Telnet::kWatch;
};

// The device a QPDOOR_COM<n> value names (empty: kUnnamed).
ComDevice ParseComDevice(std::string_view value, int port_number);
// The port's line when no QPDOOR_COM<n> names one: nothing when standard
// I/O is the sysop's console, else the descriptor 0 as a serial port when
// it is one, else standard I/O (a pseudo-terminal, socket or pipe).
ComDevice DefaultComDevice(bool sysop_console, bool stdin_is_serial_port);
ComDevice ComDeviceFor(Session& s, int port_number);
// Whether the device is a serial port whose rate and framing are set up (a
// device path or a descriptor that is one, see platform::IsSerialPort); a
// pseudo-terminal, a socket and standard I/O never are.
bool IsPortDevice(const ComDevice& device);
// Opens it; DoorError kDeviceUnavailable (or kBadFileName for an invalid
// value) when that fails.
std::unique_ptr<platform::Line> OpenComDevice(const ComDevice& device,
                                              platform::Where where = platform::Where::current());
// How a sysop would write it, for messages ("/dev/ttyS0", "fd:5", "stdio").
std::string ComDeviceText(const ComDevice& device);
