// The caller's line as the door drives it. OpenLine chooses one driver: the
// FOSSIL driver, the built-in UART routines, or the descriptor itself (a
// line put on the session without OpenLine). Every driver works on the
// line's device (platform/line.h: a serial tty, a socket, a pipe or
// standard I/O, with telnet and the caller's charset as filters on it), and
// the caller's escape sequences are filtered out on top of the driver. The
// rest of the door reaches the driver only through line_primitives.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class LineDriver {
 public:
  virtual ~LineDriver() = default;
  virtual bool Carrier() = 0;
  virtual void LowerDtr() = 0;
  // Buffers of the driver's own are discarded; only the FOSSIL driver keeps
  // any, so the others do nothing.
  virtual void PurgeInput() {}
  virtual void PurgeOutput() {}
  // As much of data as the line takes now; the number of bytes taken.
  virtual size_t Write(std::string_view data) = 0;
  // What has been received, up to max bytes, without waiting.
  virtual std::string Read(size_t max) = 0;
  // No more data moves; a second call does nothing. The device stays open:
  // a restart carries it over to the next session.
  virtual void Close() = 0;
  // Received characters are fetched on every timer tick too: the FOSSIL
  // driver raises no receive event of its own.
  virtual bool PolledByTimer() const { return false; }
};
