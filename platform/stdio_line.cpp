#include "platform/stdio_line.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

namespace {

// Standard I/O is one per process, hence one record of the modes to give
// back, reachable from signal handlers.
struct SavedModes {
  volatile sig_atomic_t active = 0;
  bool saved = false;  // taken once, before the first change
  bool have_in = false, have_out = false;
  termios in{}, out{};
  // The file status flags: the BBS shares the open files (O_NONBLOCK).
  int in_flags = -1, out_flags = -1;
};
SavedModes g_modes;
volatile sig_atomic_t g_hung_up = 0;

// Async-signal-safe: tcsetattr and fcntl only. Output first, so that when
// both are the same terminal the input's saved mode is the one that stays.
void RestoreModes() {
  if (!g_modes.active) return;
  g_modes.active = 0;
  if (g_modes.have_out) ::tcsetattr(STDOUT_FILENO, TCSANOW, &g_modes.out);
  if (g_modes.have_in) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_modes.in);
  if (g_modes.out_flags >= 0) ::fcntl(STDOUT_FILENO, F_SETFL, g_modes.out_flags);
  if (g_modes.in_flags >= 0) ::fcntl(STDIN_FILENO, F_SETFL, g_modes.in_flags);
}

void OnHangUp(int sig) {
  g_hung_up = 1;
  DeferEndingSignal(sig);  // the session ends at once rather than at the carrier watch
}

void OnEndingSignal(int sig) {
  if (DeferEndingSignal(sig)) return;
  const int saved = errno;
  RestoreModes();
  ::signal(sig, SIG_DFL);
  ::raise(sig);  // delivered with its default action once the handler returns
  errno = saved;
}

void Install(int sig, void (*handler)(int)) {
  struct sigaction old {};
  ::sigaction(sig, nullptr, &old);
  if (old.sa_handler == SIG_IGN) return;  // started under nohup or the like
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(sig, &sa, nullptr);
}

// Installed once and kept for the life of the process: a hang-up that comes
// while the door is finishing must not kill it either.
void InstallHandlersOnce() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  Install(SIGHUP, OnHangUp);
  for (int sig : {SIGTERM, SIGINT, SIGQUIT, SIGABRT}) Install(sig, OnEndingSignal);
  std::atexit(RestoreModes);
}

// The modes as the BBS left them, before the door changes any.
void SaveModes() {
  if (g_modes.saved) return;
  g_modes.saved = true;
  // Both modes are taken before either changes: they may be one terminal.
  termios in{}, out{};
  g_modes.have_in = ::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &in) == 0;
  g_modes.have_out = ::isatty(STDOUT_FILENO) == 1 && ::tcgetattr(STDOUT_FILENO, &out) == 0;
  g_modes.in = in;
  g_modes.out = out;
  g_modes.in_flags = ::fcntl(STDIN_FILENO, F_GETFL);
  g_modes.out_flags = ::fcntl(STDOUT_FILENO, F_GETFL);
  g_modes.active = 1;
}

void MakeRaw(termios& t) {
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
}

class StdioLine final : public Line {
 public:
  StdioLine() {
    InstallHandlersOnce();
    SaveModes();
    g_modes.active = 1;
    termios in = g_modes.in, out{};
    const bool in_tty = g_modes.have_in, out_tty = g_modes.have_out;
    if (in_tty) {
      MakeRaw(in);
      ::tcsetattr(STDIN_FILENO, TCSANOW, &in);
    }
    if (out_tty) {
      // Whatever the input's change did to it, if it is the same terminal.
      ::tcgetattr(STDOUT_FILENO, &out);
      MakeRaw(out);
      ::tcsetattr(STDOUT_FILENO, TCSANOW, &out);
    }
    int bits = 0;
    modem_lines_ = in_tty && ::ioctl(STDIN_FILENO, TIOCMGET, &bits) == 0;
    inner_ = MakeFdLine(STDIN_FILENO, STDOUT_FILENO);
  }
  ~StdioLine() override { Close(); }

  int Fd() const override { return Gone() ? -1 : inner_->Fd(); }

  std::string Read(size_t max) override {
    if (Gone()) return "";
    std::string got = inner_->Read(max);
    if (got.empty() && !modem_lines_ && !inner_->Carrier()) gone_ = true;
    return got;
  }

  size_t Write(std::string_view data) override { return Gone() ? 0 : inner_->Write(data); }

  // A serial tty's CD is read live, so that a carrier back within the
  // watch's three ticks keeps the call; elsewhere it is the peer's presence.
  bool Carrier() override {
    if (Gone()) return false;
    if (modem_lines_) {
      int bits = 0;
      return ::ioctl(STDIN_FILENO, TIOCMGET, &bits) == 0 && (bits & TIOCM_CAR) != 0;
    }
    if (!inner_->Carrier()) gone_ = true;
    return !Gone();
  }

  void SetDtr(bool on) override { inner_->SetDtr(on); }
  void PurgeInput() override { inner_->PurgeInput(); }
  void PurgeOutput() override { inner_->PurgeOutput(); }
  void Drain() override {
    if (!Gone()) inner_->Drain();
  }

  void Close() override {
    if (closed_) return;
    closed_ = true;
    RestoreModes();
    inner_->Close();
  }

 private:
  bool Gone() const { return closed_ || gone_ || g_hung_up; }

  std::unique_ptr<Line> inner_;
  bool modem_lines_ = false;
  bool gone_ = false;
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<Line> OpenStdioLine() { return std::make_unique<StdioLine>(); }

void TakeStandardIoEarly() {
  InstallHandlersOnce();
  SaveModes();
  if (!g_modes.have_in) return;
  termios in = g_modes.in;
  MakeRaw(in);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &in);
}

bool StandardInputIsSerialPort() {
  int bits = 0;
  return ::isatty(STDIN_FILENO) == 1 && ::ioctl(STDIN_FILENO, TIOCMGET, &bits) == 0;
}

bool StandardInputIsShellJob() {
  const pid_t group = ::getpgrp();
  return ::isatty(STDIN_FILENO) && ::tcgetpgrp(STDIN_FILENO) == group && group != ::getsid(0);
}

}  // namespace platform
