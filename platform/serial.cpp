#include "platform/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

namespace platform {

namespace {

struct SpeedEntry {
  int rate;
  speed_t speed;
};

constexpr SpeedEntry kSpeeds[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},     {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},   {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200}, {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400},
};

std::optional<speed_t> SpeedOf(int rate) {
  for (const SpeedEntry& e : kSpeeds)
    if (e.rate == rate) return e.speed;
  return std::nullopt;
}

int RateOf(speed_t speed) {
  for (const SpeedEntry& e : kSpeeds)
    if (e.speed == speed) return e.rate;
  return 0;
}

bool Modify(int fd, const std::function<bool(termios&)>& change) {
  if (!isatty(fd)) return true;
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  if (!change(t)) return false;
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

// Raw bytes both ways. The door does its own XON/XOFF, so the tty must not;
// CLOCAL keeps reads and writes going when CD drops (the carrier watch reads
// CD itself) and HUPCL is off so that closing the port never hangs up a call
// the sysop wants kept: lowering DTR is the door's decision.
void MakeRaw(termios& t) {
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag |= CREAD | CLOCAL;
  t.c_cflag &= ~HUPCL;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
}

class SerialLine final : public Line {
 public:
  SerialLine(int in, int out, bool owns, bool restore_exactly)
      : in_(in), out_(out), owns_(owns), restore_exactly_(restore_exactly) {
    struct stat st {};
    is_socket_ = fstat(out_, &st) == 0 && S_ISSOCK(st.st_mode);
    is_tty_ = isatty(in_) != 0;
    int bits = 0;
    modem_lines_ = is_tty_ && ioctl(in_, TIOCMGET, &bits) == 0;
    if (is_tty_) {
      termios t{};
      if (tcgetattr(in_, &t) == 0) {
        saved_ = t;
        MakeRaw(t);
        tcsetattr(in_, TCSANOW, &t);
      }
    }
  }
  ~SerialLine() override { Close(); }

  // Once the peer is gone there is nothing to wait for on the descriptor
  // (a hung-up pty or socket would report ready for ever).
  int Fd() const override { return hung_up_ ? -1 : in_; }

  std::string Read(size_t max) override {
    if (in_ < 0 || max == 0) return "";
    pollfd p{in_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return "";
    if ((p.revents & POLLIN) == 0) {
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) hung_up_ = true;
      return "";
    }
    std::string buf(max, '\0');
    ssize_t n;
    do n = read(in_, buf.data(), max);
    while (n < 0 && errno == EINTR);
    if (n > 0) {
      buf.resize(static_cast<size_t>(n));
      return buf;
    }
    // A raw tty with VMIN 0 reads 0 when empty; elsewhere 0 is end of file.
    if (n == 0 ? !is_tty_ : (errno != EAGAIN && errno != EWOULDBLOCK)) hung_up_ = true;
    return "";
  }

  size_t Write(std::string_view data) override {
    if (out_ < 0 || hung_up_ || data.empty()) return 0;
    pollfd p{out_, POLLOUT, 0};
    int r;
    do r = poll(&p, 1, kWriteWaitMs);
    while (r < 0 && errno == EINTR);
    if (r <= 0) return 0;
    if ((p.revents & POLLOUT) == 0) {
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) hung_up_ = true;
      return 0;
    }
    ssize_t n;
    do {
      n = is_socket_ ? send(out_, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT)
                     : write(out_, data.data(), data.size());
    } while (n < 0 && errno == EINTR);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EAGAIN && errno != EWOULDBLOCK) hung_up_ = true;
    return 0;
  }

  bool Carrier() override {
    if (in_ < 0 || hung_up_) return false;
    if (modem_lines_) {
      int bits = 0;
      if (ioctl(in_, TIOCMGET, &bits) != 0) return false;
      return (bits & TIOCM_CAR) != 0;
    }
    pollfd p[2] = {{in_, static_cast<short>(is_socket_ ? POLLRDHUP : 0), 0}, {out_, 0, 0}};
    const nfds_t n = out_ != in_ ? 2 : 1;
    if (poll(p, n, 0) > 0) {
      for (nfds_t i = 0; i < n; ++i)
        if (p[i].revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) hung_up_ = true;
    }
    return !hung_up_;
  }

  void SetDtr(bool on) override {
    if (in_ < 0) return;
    if (modem_lines_) {
      int bit = TIOCM_DTR;
      ioctl(in_, on ? TIOCMBIS : TIOCMBIC, &bit);
    } else if (is_socket_ && !on) {
      shutdown(out_, SHUT_RDWR);
      hung_up_ = true;
    }
  }

  void PurgeInput() override {
    if (in_ < 0) return;
    if (is_tty_) {
      tcflush(in_, TCIFLUSH);
      return;
    }
    // Bounded, so a peer that keeps sending cannot hold the door here.
    for (int i = 0; i < 256 && !Read(4096).empty(); ++i) {
    }
  }

  void PurgeOutput() override {
    if (out_ >= 0 && isatty(out_)) tcflush(out_, TCOFLUSH);
  }

  // Waits for the tty's output queue to empty, but never for a peer that has
  // gone or a flow-control stop that does not end.
  void Drain() override {
    if (out_ < 0 || !isatty(out_)) return;
    for (int waited = 0; waited < kDrainLimitMs; waited += 10) {
      int queued = 0;
      if (ioctl(out_, TIOCOUTQ, &queued) != 0 || queued == 0 || !Carrier()) return;
      poll(nullptr, 0, 10);
    }
  }

  void Close() override {
    if (in_ < 0) return;
    if (saved_) {
      termios t = *saved_;
      if (!restore_exactly_) t.c_cflag &= ~HUPCL;
      tcsetattr(in_, TCSANOW, &t);
    }
    if (owns_) {
      close(in_);
      if (out_ != in_) close(out_);
    }
    in_ = out_ = -1;
  }

 private:
  static constexpr int kWriteWaitMs = 100;
  static constexpr int kDrainLimitMs = 5000;

  int in_, out_;
  bool owns_, restore_exactly_;
  bool is_socket_ = false, is_tty_ = false, modem_lines_ = false;
  bool hung_up_ = false;
  std::optional<termios> saved_;
};

}  // namespace

bool SetLineParameters(int fd, int rate, const Framing& f) {
  const std::optional<speed_t> speed = SpeedOf(rate);
  tcflag_t size;
  switch (f.data_bits) {
    case 5:
      size = CS5;
      break;
    case 6:
      size = CS6;
      break;
    case 7:
      size = CS7;
      break;
    case 8:
      size = CS8;
      break;
    default:
      errno = EINVAL;
      return false;
  }
  if (!speed || (f.parity != 'N' && f.parity != 'O' && f.parity != 'E') ||
      (f.stop_bits != 1 && f.stop_bits != 2)) {
    errno = EINVAL;
    return false;
  }
  return Modify(fd, [&](termios& t) {
    MakeRaw(t);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
    t.c_cflag |= size;
    if (f.parity != 'N') t.c_cflag |= PARENB;
    if (f.parity == 'O') t.c_cflag |= PARODD;
    if (f.stop_bits == 2) t.c_cflag |= CSTOPB;
    return cfsetispeed(&t, *speed) == 0 && cfsetospeed(&t, *speed) == 0;
  });
}

bool SetLineSpeed(int fd, int rate) {
  const std::optional<speed_t> speed = SpeedOf(rate);
  if (!speed) {
    errno = EINVAL;
    return false;
  }
  return Modify(
      fd, [&](termios& t) { return cfsetispeed(&t, *speed) == 0 && cfsetospeed(&t, *speed) == 0; });
}

bool SetFlowControl(int fd, bool rts_cts, bool xon_transmit, bool xon_receive) {
  return Modify(fd, [&](termios& t) {
    t.c_cflag = rts_cts ? (t.c_cflag | CRTSCTS) : (t.c_cflag & ~CRTSCTS);
    t.c_iflag = xon_transmit ? (t.c_iflag | IXON) : (t.c_iflag & ~IXON);
    t.c_iflag = xon_receive ? (t.c_iflag | IXOFF) : (t.c_iflag & ~IXOFF);
    return true;
  });
}

bool ReadTtySettings(int fd, TtySettings& out) {
  termios t{};
  if (!isatty(fd) || tcgetattr(fd, &t) != 0) return false;
  out.rate = RateOf(cfgetospeed(&t));
  switch (t.c_cflag & CSIZE) {
    case CS5:
      out.framing.data_bits = 5;
      break;
    case CS6:
      out.framing.data_bits = 6;
      break;
    case CS7:
      out.framing.data_bits = 7;
      break;
    default:
      out.framing.data_bits = 8;
      break;
  }
  out.framing.parity = (t.c_cflag & PARENB) == 0 ? 'N' : (t.c_cflag & PARODD) ? 'O' : 'E';
  out.framing.stop_bits = (t.c_cflag & CSTOPB) ? 2 : 1;
  out.rts_cts = (t.c_cflag & CRTSCTS) != 0;
  out.xon_transmit = (t.c_iflag & IXON) != 0;
  out.xon_receive = (t.c_iflag & IXOFF) != 0;
  return true;
}

std::unique_ptr<Line> OpenSerialDevice(const std::string& path, std::source_location where) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw DoorError(kDeviceUnavailable, where, path + ": " + std::strerror(errno));
  return std::make_unique<SerialLine>(fd, fd, true, false);
}

std::unique_ptr<Line> AdoptSerialDescriptor(int fd, std::source_location where) {
  if (fd < 0 || fcntl(fd, F_GETFD) == -1)
    throw DoorError(kDeviceUnavailable, where, "descriptor " + std::to_string(fd) + " is not open");
  return std::make_unique<SerialLine>(fd, fd, true, true);
}

std::unique_ptr<Line> StdioSerialLine() {
  // A caller behind a pipe that closes must end the session through the
  // carrier watch, not kill the door with SIGPIPE.
  struct stat st {};
  if (fstat(STDOUT_FILENO, &st) == 0 && S_ISFIFO(st.st_mode)) signal(SIGPIPE, SIG_IGN);
  return std::make_unique<SerialLine>(STDIN_FILENO, STDOUT_FILENO, false, true);
}

}  // namespace platform
