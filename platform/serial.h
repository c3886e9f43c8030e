// A serial line on Linux descriptors: a tty set up with termios (rate,
// framing, RTS/CTS), a socket or pipe that a BBS hands over, or standard I/O.
// Carrier detect is the modem's CD where the descriptor has modem lines,
// otherwise the peer's presence (no hang-up, end of file or error seen).
#pragma once

#include <memory>
#include <source_location>
#include <string>

#include "platform/error.h"
#include "platform/line.h"

namespace platform {

// Framing of a serial line: parity 'N', 'O' or 'E'; data bits 5-8; stop
// bits 1 or 2.
struct Framing {
  char parity = 'N';
  int data_bits = 8;
  int stop_bits = 1;
};

// Rate, framing and flow control of a tty. A descriptor that is not a tty
// takes nothing and reports success. False (errno set) when the tty refuses,
// or the rate has no termios speed (EINVAL).
bool SetLineParameters(int fd, int rate, const Framing& framing);
bool SetLineSpeed(int fd, int rate);
bool SetFlowControl(int fd, bool rts_cts, bool xon_transmit, bool xon_receive);

// The line's settings as the tty holds them, for checks; false when fd is
// not a tty.
struct TtySettings {
  int rate = 0;
  Framing framing;
  bool rts_cts = false;
  bool xon_transmit = false;
  bool xon_receive = false;
};
bool ReadTtySettings(int fd, TtySettings& out);

// Opens a serial device (O_NOCTTY, so a hang-up never signals the door) and
// puts a tty into raw mode at its current rate. Throws DoorError
// kDeviceUnavailable naming the device when it cannot be opened.
std::unique_ptr<Line> OpenSerialDevice(
    const std::string& path, std::source_location where = std::source_location::current());
// A line on a descriptor the BBS left open. Throws DoorError
// kDeviceUnavailable when fd is not open.
std::unique_ptr<Line> AdoptSerialDescriptor(
    int fd, std::source_location where = std::source_location::current());
// The caller on standard input and output (OpenStdioLine of stdio_line.h).
std::unique_ptr<Line> StdioSerialLine();

}  // namespace platform
