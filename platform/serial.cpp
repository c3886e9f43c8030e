#include "platform/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

#include "platform/stdio_line.h"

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

// The descriptor line with what a serial port adds: raw mode (the
// settings found are put back at close), the modem's CD read live on every
// check, so a carrier that returns within the watch's three ticks keeps the
// call, and a drain that gives up on a stalled or vanished peer.
class SerialLine final : public Line {
 public:
  SerialLine(std::unique_ptr<Line> inner, int in, int out, bool restore_exactly)
      : inner_(std::move(inner)), in_(in), out_(out), restore_exactly_(restore_exactly) {
    int bits = 0;
    modem_lines_ = isatty(in_) && ioctl(in_, TIOCMGET, &bits) == 0;
    termios t{};
    if (isatty(in_) && tcgetattr(in_, &t) == 0) {
      saved_ = t;
      MakeRaw(t);
      tcsetattr(in_, TCSANOW, &t);
    }
  }
  ~SerialLine() override { Close(); }

  bool IsPort() const override { return IsSerialPort(in_); }

  // A peer that has gone leaves its descriptor ready for ever; nothing is
  // to be waited for there any more.
  int Fd() const override { return gone_ ? -1 : inner_->Fd(); }

  std::string Read(size_t max) override {
    std::string got = inner_->Read(max);
    if (got.empty() && !modem_lines_ && !inner_->Carrier()) gone_ = true;
    return got;
  }

  size_t Write(std::string_view data) override { return inner_->Write(data); }

  bool Carrier() override {
    if (in_ < 0) return false;
    if (modem_lines_) {
      int bits = 0;
      return ioctl(in_, TIOCMGET, &bits) == 0 && (bits & TIOCM_CAR) != 0;
    }
    if (!inner_->Carrier()) gone_ = true;
    return !gone_;
  }

  void SetDtr(bool on) override { inner_->SetDtr(on); }
  void PurgeInput() override { inner_->PurgeInput(); }
  void PurgeOutput() override { inner_->PurgeOutput(); }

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
    inner_->Close();
    in_ = out_ = -1;
  }

 private:
  static constexpr int kDrainLimitMs = 5000;

  std::unique_ptr<Line> inner_;
  int in_, out_;
  bool restore_exactly_;
  bool modem_lines_ = false;
  bool gone_ = false;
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
  return std::make_unique<SerialLine>(MakeFdLine(fd), fd, fd, false);
}

std::unique_ptr<Line> AdoptSerialDescriptor(int fd, std::source_location where) {
  if (fd < 0 || fcntl(fd, F_GETFD) == -1)
    throw DoorError(kDeviceUnavailable, where, "descriptor " + std::to_string(fd) + " is not open");
  return std::make_unique<SerialLine>(MakeFdLine(fd), fd, fd, true);
}

std::unique_ptr<Line> StdioSerialLine() { return OpenStdioLine(); }

}  // namespace platform
