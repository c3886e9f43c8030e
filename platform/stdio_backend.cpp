#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "platform/console.h"
#include "platform/line.h"
#include "platform/renderers.h"

namespace platform {

namespace {

// How long the rest of an escape sequence may take to arrive before a
// pending ESC counts as the ESC key.
constexpr int kEscWaitMs = 30;
// Buffered output is written out once it grows beyond this.
constexpr size_t kFlushAt = 4096;
// A stream (file, pipe) that takes no output for this long is given up.
constexpr int kWriteWaitMs = 5000;
// What a terminal that stopped reading may owe: more than a whole redraw.
// Beyond it the queue is dropped and the screen drawn again later.
constexpr size_t kMostQueued = 64 * 1024;
// Giving the terminal back (exit, shell) waits this long for it to take
// the last bytes.
constexpr int kGiveBackWaitMs = 1000;

// A description of the terminal of its own, in non-blocking mode, so that
// the terminal's own description (shared with the shell and the BBS) keeps
// its mode. -1 when the terminal cannot be opened again.
int OpenNonBlocking(int fd) {
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  int nb = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (nb >= 0 && nb <= STDERR_FILENO) {
    const int moved = ::fcntl(nb, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(nb);
    nb = moved;
  }
  return nb;
}

bool Writable(int fd, int timeout_ms) {
  pollfd p{fd, POLLOUT, 0};
  int n;
  do {
    n = ::poll(&p, 1, timeout_ms);
  } while (n < 0 && errno == EINTR);
  return n > 0 && (p.revents & POLLOUT);
}

// What a signal handler needs to give the terminal back. There is one
// controlling terminal per process, hence one record.
struct TerminalRestore {
  volatile sig_atomic_t active = 0;
  int in_fd = -1;
  int out_fd = -1;
  int write_fd = -1;  // non-blocking: a terminal that reads nothing holds no exit
  bool have_mode = false;
  termios mode{};
};
TerminalRestore g_restore;

class StdioBackend;
StdioBackend* g_live = nullptr;

// Async-signal-safe: plain writes and tcsetattr only.
void RestoreFromSignal() {
  if (!g_restore.active) return;
  g_restore.active = 0;
  std::string_view bytes = TerminalRenderer::kLeaveBytes;
  const int fd = g_restore.write_fd >= 0 ? g_restore.write_fd : g_restore.out_fd;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  if (g_restore.have_mode) ::tcsetattr(g_restore.in_fd, TCSANOW, &g_restore.mode);
}

void OnEndingSignal(int sig) {
  if (DeferEndingSignal(sig)) return;  // the session ends itself in order
  int saved = errno;
  RestoreFromSignal();
  ::signal(sig, SIG_DFL);
  ::raise(sig);  // delivered with its default action once the handler returns
  errno = saved;
}

std::terminate_handler g_previous_terminate = nullptr;

[[noreturn]] void OnTerminate() {
  RestoreFromSignal();
  if (g_previous_terminate) g_previous_terminate();
  std::abort();
}

void OnExit();

void InstallRestoreHandlersOnce() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(OnExit);
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    struct sigaction old {};
    ::sigaction(sig, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;  // e.g. started under nohup
    struct sigaction sa {};
    sa.sa_handler = OnEndingSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
  }
  g_previous_terminate = std::set_terminate(OnTerminate);
}

bool Readable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  int n;
  do {
    n = ::poll(&p, 1, timeout_ms);
  } while (n < 0 && errno == EINTR);
  // A closed descriptor (POLLNVAL) is readable too: its read fails and ends
  // the input, where leaving it would have poll report it at once for ever.
  return n > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL));
}

class StdioBackend : public ConsoleBackend {
 public:
  StdioBackend(int in_fd, int out_fd)
      : in_fd_(in_fd),
        out_fd_(out_fd),
        terminal_(::isatty(out_fd) == 1),
        raw_keys_(terminal_ && ::isatty(in_fd) == 1) {
    bool utf8 = LocaleIsUtf8();
    if (terminal_)
      renderer_ = std::make_unique<TerminalRenderer>(utf8);
    else
      renderer_ = std::make_unique<StreamRenderer>(utf8);
    if (terminal_) {
      InstallRestoreHandlersOnce();
      g_restore.in_fd = in_fd_;
      g_restore.out_fd = out_fd_;
      g_restore.have_mode = raw_keys_ && ::tcgetattr(in_fd_, &g_restore.mode) == 0;
      raw_keys_ = g_restore.have_mode;
      g_live = this;
      write_fd_ = OpenNonBlocking(out_fd_);
      g_restore.write_fd = write_fd_;
    }
  }

  ~StdioBackend() override {
    GiveBack();
    Flush();
    if (g_live == this) {
      g_live = nullptr;
      g_restore.write_fd = -1;
    }
    if (write_fd_ >= 0) ::close(write_fd_);
  }

  void Text(const Screen& after, std::string_view text, unsigned char attr, int row,
            int col) override {
    if (given_back_) return;
    screen_ = &after;
    renderer_->Text(after, text, attr, row, col);
    FlushIfLarge();
  }
  void Moved(const Screen& after) override {
    if (given_back_) return;
    screen_ = &after;
    renderer_->Moved(after);
    FlushIfLarge();
  }
  void MovedLeft(const Screen& after, int n) override {
    if (given_back_) return;
    screen_ = &after;
    renderer_->MovedLeft(after, n);
    FlushIfLarge();
  }
  void Cleared(const Screen& after) override {
    if (given_back_) return;
    screen_ = &after;
    renderer_->Cleared(after);
    FlushIfLarge();
  }

  void Flush() override {
    if (!terminal_) {
      WriteStream();
      return;
    }
    std::string& out = renderer_->output();
    if (stale_) {
      // What was dropped is in the model: draw it all once the terminal
      // takes output again.
      out.clear();
      if (given_back_ || broken_ || screen_ == nullptr || !Writable(out_fd_, 0)) return;
      stale_ = false;
      renderer_->Enter(*screen_);
    }
    queued_ += out;
    out.clear();
    WriteQueued();
    if (queued_.size() > kMostQueued) {
      queued_.clear();
      stale_ = true;
    }
  }

  int PendingOutputFd() const override {
    if (!terminal_ || broken_ || given_back_) return -1;
    return stale_ || !queued_.empty() ? out_fd_ : -1;
  }

  int KeyboardFd() const override { return in_fd_; }

  bool ReadKeys(std::deque<Key>& out) override {
    if (eof_) return false;
    char buf[512];
    for (;;) {
      if (!Readable(in_fd_, 0)) {
        // The rest of an escape sequence is normally in the same read; wait
        // a moment for it before taking a pending ESC as the key.
        if (raw_keys_ && decoder_.pending() && Readable(in_fd_, kEscWaitMs)) continue;
        if (raw_keys_) decoder_.Flush(out);
        return true;
      }
      ssize_t n = ::read(in_fd_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return true;
      if (n <= 0) {
        if (raw_keys_) decoder_.Flush(out);
        eof_ = true;
        return false;
      }
      std::string_view bytes(buf, static_cast<size_t>(n));
      if (raw_keys_) {
        decoder_.Feed(bytes, out);
        if (decoder_.pending()) continue;
      } else {
        StreamKeys(bytes, out);
      }
      return true;
    }
  }

  void Suspend() override { GiveBack(); }
  void Resume() override {
    if (!terminal_ || !given_back_) return;
    given_back_ = false;
    EnterRawMode();
    g_restore.active = 1;
  }
  void Redraw(const Screen& screen) override {
    if (given_back_ || !terminal_) return;
    // A whole redraw supersedes whatever was still owed.
    queued_.clear();
    stale_ = false;
    renderer_->output().clear();
    screen_ = &screen;
    renderer_->Enter(screen);
    Flush();
  }

  bool IsTerminal() const override { return terminal_; }

  void TakeOver(const Screen& screen) override {
    if (!terminal_ || taken_over_) return;
    taken_over_ = true;
    EnterRawMode();
    g_restore.active = 1;
    renderer_->Enter(screen);
    Flush();
  }

  std::optional<TerminalSize> Size() const override {
    winsize ws{};
    if (!terminal_ || ::ioctl(out_fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
      return std::nullopt;
    return TerminalSize{ws.ws_col, ws.ws_row};
  }

  // Flushes, resets the terminal and leaves raw mode.
  void GiveBack() {
    if (!terminal_ || !taken_over_ || given_back_) return;
    if (stale_) renderer_->output().clear();
    stale_ = false;
    renderer_->Leave();
    queued_ += renderer_->output();
    renderer_->output().clear();
    // The terminal's last bytes reset it: worth a short wait.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kGiveBackWaitMs);
    for (WriteQueued(); !queued_.empty() && !broken_; WriteQueued()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !Writable(out_fd_, static_cast<int>(left.count()))) break;
    }
    queued_.clear();
    g_restore.active = 0;
    if (g_restore.have_mode) ::tcsetattr(in_fd_, TCSANOW, &g_restore.mode);
    given_back_ = true;
  }

 private:
  // Raw: every key comes as typed, Ctrl-C, Ctrl-S and Ctrl-Q included.
  void EnterRawMode() {
    if (!g_restore.have_mode) return;
    termios raw = g_restore.mode;
    ::cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(in_fd_, TCSANOW, &raw);
  }

  // A script or a pipe: "\n" and "\r\n" are each one Enter.
  void StreamKeys(std::string_view bytes, std::deque<Key>& out) {
    for (char ch : bytes) {
      unsigned char c = static_cast<unsigned char>(ch);
      if (c == '\n' && last_was_cr_) {
        last_was_cr_ = false;
        continue;
      }
      last_was_cr_ = c == '\r';
      out.push_back(Key{Key::kChar, c == '\n' ? static_cast<unsigned char>('\r') : c});
    }
  }

  void FlushIfLarge() {
    if (renderer_->output().size() > kFlushAt) Flush();
  }

  // Writes what the terminal takes now, never waiting.
  void WriteQueued() {
    size_t done = 0;
    const bool own = write_fd_ >= 0;
    const int fd = own ? write_fd_ : out_fd_;
    int flags = -1;
    if (!own && !queued_.empty()) {
      // No description of its own: non-blocking just for these writes.
      flags = ::fcntl(fd, F_GETFL);
      if (flags >= 0 && !(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    }
    while (done < queued_.size() && !broken_) {
      ssize_t n = ::write(fd, queued_.data() + done, queued_.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        break;
      } else {
        broken_ = true;  // the terminal is gone; the caller's session goes on
      }
    }
    if (flags >= 0 && !(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, flags);
    if (broken_)
      queued_.clear();
    else
      queued_.erase(0, done);
  }

  // A file or a pipe: every byte, in order (a transcript must be whole).
  void WriteStream() {
    std::string& out = renderer_->output();
    size_t done = 0;
    while (done < out.size() && !broken_) {
      ssize_t n = ::write(out_fd_, out.data() + done, out.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && errno == EAGAIN) {
        if (!Writable(out_fd_, kWriteWaitMs)) broken_ = true;
      } else {
        broken_ = true;
      }
    }
    out.clear();
  }

  int in_fd_, out_fd_;
  bool terminal_;
  bool raw_keys_;
  std::unique_ptr<Renderer> renderer_;
  KeyDecoder decoder_;
  bool eof_ = false;
  bool broken_ = false;
  bool given_back_ = false;
  bool taken_over_ = false;
  bool last_was_cr_ = false;
  int write_fd_ = -1;               // the terminal, non-blocking; -1 = none
  std::string queued_;              // bytes the terminal has not taken yet
  bool stale_ = false;              // output dropped: redraw when it drains
  const Screen* screen_ = nullptr;  // the model, for the redraw
};

void OnExit() {
  if (g_live) g_live->GiveBack();
  RestoreFromSignal();
}

}  // namespace

std::unique_ptr<ConsoleBackend> MakeFdBackend(int in_fd, int out_fd) {
  return std::make_unique<StdioBackend>(in_fd, out_fd);
}

std::unique_ptr<ConsoleBackend> MakeStdioBackend() {
  return MakeFdBackend(STDIN_FILENO, STDOUT_FILENO);
}

void RestoreTerminal() {
  if (g_live)
    g_live->GiveBack();
  else
    RestoreFromSignal();
}

}  // namespace platform
