// Which Linux descriptor stands for a COM port: QPDOOR_COM<n> names a
// device path, "fd:<N>" (a socket or tty the BBS left open) or "stdio" (the
// door's standard input and output); without it COM<n> is /dev/ttyS<n-1>.
// A line that the drop file hands over (DOOR32.SYS, DOOR.SYS) comes first.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "door/session/session.h"
#include "platform/line.h"

struct ComDevice {
  enum class Kind { kPath, kDescriptor, kStdio, kInvalid } kind = Kind::kPath;
  std::string path;  // the device, or the value as given when invalid
  int fd = -1;
  // False for a descriptor handed over as a telnet socket: whatever it is,
  // no rate or framing is set up on it.
  bool serial = true;
  // Telnet is spoken when the descriptor is a socket (QPDOOR_TELNET=0: the
  // BBS strips it already).
  bool telnet = true;
};

// The device a QPDOOR_COM<n> value names (empty or missing: the default).
ComDevice ParseComDevice(std::string_view value, int port_number);
ComDevice ComDeviceFor(Session& s, int port_number);
// Whether the device is a serial port whose rate and framing are set up (a
// device path, or a descriptor that is a tty); standard I/O never is.
bool IsPortDevice(const ComDevice& device);
// Opens it; DoorError kDeviceUnavailable (or kBadFileName for an invalid
// value) when that fails.
std::unique_ptr<platform::Line> OpenComDevice(const ComDevice& device,
                                              platform::Where where = platform::Where::current());
// How a sysop would write it, for messages ("/dev/ttyS0", "fd:5", "stdio").
std::string ComDeviceText(const ComDevice& device);
