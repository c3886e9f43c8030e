// The caller's line at its lowest level: a Linux descriptor (a serial tty,
// a socket, a pseudo-terminal or standard I/O) with non-blocking reads,
// writes that may take only part, and the modem signals where there are
// any. Telnet and the caller's charset are lines wrapping a line; the
// door's line drivers (FOSSIL, UART, descriptor) sit on top.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class Line {
 public:
  virtual ~Line() = default;
  // Descriptor to poll for input; -1 when closed.
  virtual int Fd() const = 0;
  // Reads what is waiting, up to max bytes, without blocking.
  virtual std::string Read(size_t max) = 0;
  // Writes as much of data as the line takes now (blocking at most briefly);
  // returns the number of bytes taken.
  virtual size_t Write(std::string_view data) = 0;
  // Carrier detect: the modem's CD line where there is one, otherwise "the
  // peer has not hung up".
  virtual bool Carrier() = 0;
  virtual void SetDtr(bool on) = 0;
  virtual void PurgeInput() = 0;
  virtual void PurgeOutput() = 0;
  // Waits until all output has left.
  virtual void Drain() = 0;
  virtual void Close() = 0;
  // A serial port whose rate and framing are set up (IsSerialPort); false
  // for a pseudo-terminal, a socket, a pipe or the caller on standard I/O,
  // where they mean nothing.
  virtual bool IsPort() const { return false; }
};

// A line on an open descriptor (owned: closed with the line). Carrier is the
// peer's presence: lost at end of file, a hang-up or a read/write error;
// from then on Fd() is -1, as nothing more can arrive. The descriptor's
// file status flags (O_NONBLOCK) are put back at close: a descriptor the
// BBS handed over shares them with the BBS.
std::unique_ptr<Line> MakeFdLine(int fd);
// The same with input and output on two descriptors (a door started with
// the caller on its standard input and output). Both are closed with it.
std::unique_ptr<Line> MakeFdLine(int read_fd, int write_fd);

// What an open descriptor is, for choosing how to speak on it.
bool IsSocket(int fd);
bool IsTerminal(int fd);
// A serial port: a terminal whose rate and framing mean something (a UART,
// a USB adapter such as ttyUSB or ttyACM), not a pseudo-terminal. The device
// number tells, so that a path is judged without opening it (which would
// raise DTR) and judged the same once open. A path that is not there counts
// as a port: opening it says what is wrong.
bool IsSerialPort(int fd);
bool IsSerialPortPath(const std::string& path);

// The signals that end a door: SIGTERM, SIGHUP and SIGINT. While a session
// watches them, the first one that comes is only recorded (its descriptor
// becomes readable, to wake a wait) and the session ends itself in order;
// unwatched, once one is taken, and for the same signal sent a second
// time before it is taken, each has the action it would have had
// (SIGINT is watched only when with_sigint: a sysop's own console keeps
// its Ctrl-C). Handlers for these signals are put where none is, and
// those standard I/O installs ask DeferEndingSignal first.
void WatchEndingSignals(bool with_sigint);
// The session is ending: from now on each signal has its own action again.
void StopWatchingEndingSignals();
// Whether a watched signal has come and waits to be taken.
bool EndingSignalPending();
// The recorded signal, cleared and no longer watched; 0 when none came.
// A SIGTERM or SIGINT taken is raised again at exit, once the session has
// ended in order, so that the process still ends by it.
int TakeEndingSignal();
// Nothing taken is raised at exit (a process that runs on after a session).
void ForgetEndingSignal();
// Readable while a signal is recorded; -1 while nothing is watched.
int EndingSignalFd();
// For a signal handler: true when the signal was recorded for the session
// (the handler then does nothing more). Async-signal-safe.
bool DeferEndingSignal(int sig);

}  // namespace platform
