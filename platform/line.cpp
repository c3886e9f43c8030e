#include "platform/line.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

namespace {

// A write waits at most this long for the line to take more.
constexpr int kWriteWaitMs = 2000;

// A peer that goes away must not kill the door with SIGPIPE; writes report
// EPIPE instead and the line counts as hung up.
void IgnoreSigpipeOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  ::signal(SIGPIPE, SIG_IGN);
}

enum class Kind { kTty, kSocket, kOther };

Kind KindOf(int fd) {
  if (::isatty(fd) == 1) return Kind::kTty;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode)) return Kind::kSocket;
  return Kind::kOther;
}

// Returns the flags found, for the restore at close (-1: none).
int SetNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  // A line the BBS handed over must not reach programs the door starts
  // (the sysop's shell). Standard descriptors are left as they are.
  if (fd > 2) ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
  return flags;
}

short PollNow(int fd, short events) {
  pollfd p{fd, events, 0};
  int n;
  do {
    n = ::poll(&p, 1, 0);
  } while (n < 0 && errno == EINTR);
  return n > 0 ? p.revents : 0;
}

bool IsHangUpError(int err) {
  return err == EIO || err == ECONNRESET || err == EPIPE || err == ENOTCONN || err == ETIMEDOUT ||
         err == EBADF || err == ENXIO;
}

class FdLine : public Line {
 public:
  FdLine(int read_fd, int write_fd)
      : in_(read_fd), out_(write_fd), in_kind_(KindOf(read_fd)), out_kind_(KindOf(write_fd)) {
    IgnoreSigpipeOnce();
    in_flags_ = SetNonBlocking(in_);
    if (out_ != in_) out_flags_ = SetNonBlocking(out_);
  }
  ~FdLine() override { Close(); }

  // A peer that has gone leaves its descriptor ready for ever; nothing is
  // to be waited for there any more.
  int Fd() const override { return lost_ ? -1 : in_; }
  bool IsPort() const override { return in_kind_ == Kind::kTty && IsSerialPort(in_); }

  std::string Read(size_t max) override {
    if (lost_ || in_ < 0 || max == 0) return "";
    std::string buf(max, '\0');
    for (;;) {
      ssize_t n = ::read(in_, buf.data(), max);
      if (n > 0) {
        buf.resize(static_cast<size_t>(n));
        return buf;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return "";
      if (n == 0 && in_kind_ == Kind::kTty && !(PollNow(in_, POLLIN) & POLLHUP)) {
        return "";  // a tty in non-canonical mode may read nothing without hanging up
      }
      lost_ = true;
      return "";
    }
  }

  size_t Write(std::string_view data) override {
    if (lost_ || out_ < 0) return 0;
    size_t done = 0;
    bool waited = false;
    while (done < data.size()) {
      ssize_t n = out_kind_ == Kind::kSocket
                      ? ::send(out_, data.data() + done, data.size() - done, MSG_NOSIGNAL)
                      : ::write(out_, data.data() + done, data.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // Wait once for room; the caller retries with what is left.
        if (waited || done > 0) break;
        waited = true;
        pollfd p{out_, POLLOUT, 0};
        int r;
        do {
          r = ::poll(&p, 1, kWriteWaitMs);
        } while (r < 0 && errno == EINTR);
        if (r > 0 && (p.revents & (POLLHUP | POLLERR)) && !(p.revents & POLLOUT)) {
          lost_ = true;
          return 0;
        }
        if (r <= 0) break;
        continue;
      }
      if (n < 0 && !IsHangUpError(errno)) break;
      lost_ = true;
      return 0;
    }
    return done;
  }

  bool Carrier() override {
    if (lost_ || in_ < 0) return false;
    if (in_kind_ == Kind::kTty && modem_lines_) {
      int lines = 0;
      if (::ioctl(in_, TIOCMGET, &lines) == 0) {
        if (!(lines & TIOCM_CAR)) lost_ = true;
        return !lost_;
      }
      // A terminal without modem lines (a pseudo-terminal) never gets
      // them: it is not asked again.
      modem_lines_ = false;
    }
    // No modem lines: carrier is the peer's presence.
    short events = POLLIN;
#ifdef POLLRDHUP
    if (in_kind_ == Kind::kSocket) events |= POLLRDHUP;
#endif
    short r = PollNow(in_, events);
#ifdef POLLRDHUP
    if (r & POLLRDHUP) r |= POLLHUP;
#endif
    // What the peer sent before hanging up is still read; carrier goes once
    // nothing is left waiting.
    if (r & (POLLHUP | POLLERR | POLLNVAL)) {
      int waiting = 0;
      if (::ioctl(in_, FIONREAD, &waiting) != 0 || waiting <= 0) lost_ = true;
    }
    return !lost_;
  }

  void SetDtr(bool on) override {
    if (out_ < 0) return;
    if (out_kind_ == Kind::kTty) {
      int bit = TIOCM_DTR;
      ::ioctl(out_, on ? TIOCMBIS : TIOCMBIC, &bit);
    } else if (!on && out_kind_ == Kind::kSocket) {
      ::shutdown(out_, SHUT_RDWR);
      lost_ = true;
    }
  }

  void PurgeInput() override {
    if (in_ < 0) return;
    if (in_kind_ == Kind::kTty) {
      ::tcflush(in_, TCIFLUSH);
      return;
    }
    char buf[512];
    for (int i = 0; i < 64; ++i) {  // bounded: a fast sender must not hold us here
      ssize_t n = ::read(in_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
    }
  }

  void PurgeOutput() override {
    if (out_ >= 0 && out_kind_ == Kind::kTty) ::tcflush(out_, TCOFLUSH);
  }

  void Drain() override {
    if (out_ < 0 || out_kind_ != Kind::kTty) return;
    while (::tcdrain(out_) != 0 && errno == EINTR) {
    }
  }

  // Output first: when both descriptors share one open file, the flags
  // taken for the output already had the input's change.
  void Close() override {
    if (out_ >= 0 && out_ != in_) {
      if (out_flags_ >= 0) ::fcntl(out_, F_SETFL, out_flags_);
      ::close(out_);
    }
    if (in_ >= 0) {
      if (in_flags_ >= 0) ::fcntl(in_, F_SETFL, in_flags_);
      ::close(in_);
    }
    in_ = out_ = -1;
  }

 private:
  int in_, out_;
  int in_flags_ = -1, out_flags_ = -1;
  Kind in_kind_, out_kind_;
  bool modem_lines_ = true;  // until TIOCMGET fails once
  bool lost_ = false;
};

}  // namespace

std::unique_ptr<Line> MakeFdLine(int fd) { return std::make_unique<FdLine>(fd, fd); }

std::unique_ptr<Line> MakeFdLine(int read_fd, int write_fd) {
  return std::make_unique<FdLine>(read_fd, write_fd);
}

bool IsSocket(int fd) { return fd >= 0 && KindOf(fd) == Kind::kSocket; }
bool IsTerminal(int fd) { return fd >= 0 && KindOf(fd) == Kind::kTty; }

namespace {

// Linux's pseudo-terminal majors: the old BSD masters and slaves (2, 3),
// the multiplexer /dev/ptmx (5, 2), the Unix98 masters and slaves
// (128-143). Serial drivers (ttyS 4, ttyACM 166, ttyUSB 188 and the
// dynamically numbered ones) have none of them.
bool IsPseudoTerminalDevice(dev_t device) {
  // Linux's split of a device number (the major and minor macros'
  // encoding, spelled out to stay within POSIX headers).
  const auto d = static_cast<unsigned long long>(device);
  const unsigned long long m =
      ((d & 0x00000000000fff00ULL) >> 8) | ((d & 0xfffff00000000000ULL) >> 32);
  const unsigned long long n = (d & 0xffULL) | ((d & 0x00000ffffff00000ULL) >> 12);
  return m == 2 || m == 3 || (m == 5 && n == 2) || (m >= 128 && m <= 143);
}

}  // namespace

bool IsSerialPort(int fd) {
  struct stat st;
  return IsTerminal(fd) && ::fstat(fd, &st) == 0 && !IsPseudoTerminalDevice(st.st_rdev);
}

bool IsSerialPortPath(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return true;
  return S_ISCHR(st.st_mode) && !IsPseudoTerminalDevice(st.st_rdev);
}

namespace {

volatile sig_atomic_t g_watching = 0;
volatile sig_atomic_t g_with_sigint = 0;
volatile sig_atomic_t g_recorded = 0;
int g_taken = 0;  // the signal a session ended on, passed on at exit
int g_pipe[2] = {-1, -1};

void OnEndingSignal(int sig) {
  if (DeferEndingSignal(sig)) return;
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void InstallWhereNone(int sig) {
  struct sigaction old {};
  ::sigaction(sig, nullptr, &old);
  if (old.sa_handler != SIG_DFL) return;  // ignored (nohup), or handled already
  struct sigaction sa {};
  sa.sa_handler = OnEndingSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(sig, &sa, nullptr);
}

// The session ended in order; the process still ends by the signal, so
// that whoever sent it (a BBS, systemd, a shell) sees it obeyed. A hang-up
// is an ordinary end.
void PassOnAtExit() {
  if (g_taken == 0 || g_taken == SIGHUP) return;
  ::signal(g_taken, SIG_DFL);
  ::raise(g_taken);
}

void DrainPipe() {
  char buf[16];
  while (g_pipe[0] >= 0 && ::read(g_pipe[0], buf, sizeof buf) > 0) {
  }
}

}  // namespace

void WatchEndingSignals(bool with_sigint) {
  if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) InstallWhereNone(sig);
  static const bool pass_on = std::atexit(PassOnAtExit) == 0;
  (void)pass_on;
  g_with_sigint = with_sigint ? 1 : 0;
  g_watching = 1;
}

void StopWatchingEndingSignals() { g_watching = 0; }

void ForgetEndingSignal() { g_taken = 0; }

bool EndingSignalPending() { return g_recorded != 0; }

int TakeEndingSignal() {
  const int sig = g_recorded;
  if (sig == 0) return 0;
  g_watching = 0;
  g_recorded = 0;
  g_taken = sig;
  DrainPipe();
  return sig;
}

int EndingSignalFd() { return g_watching ? g_pipe[0] : -1; }

bool DeferEndingSignal(int sig) {
  if (sig != SIGTERM && sig != SIGHUP && sig != SIGINT) return false;
  if (!g_watching || (sig == SIGINT && !g_with_sigint)) return false;
  if (g_recorded == sig) return false;  // sent again: the sysop insists
  if (g_recorded == 0) {
    g_recorded = sig;
    const int saved = errno;
    if (g_pipe[1] >= 0) {
      const char one = 1;
      [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &one, 1);
    }
    errno = saved;
  }
  return true;  // another signal while the first waits changes nothing
}

}  // namespace platform
