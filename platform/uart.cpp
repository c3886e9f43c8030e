/*
 * Emulates the registers of a PC serial port on top of a Line. Open programs rate and framing in
 * one go, while In and Out serve register access by port address. Writes to the divisor and line
 * control are merely remembered until DLAB is cleared; then Commit carries them to the tty,
 * comparing them with the applied_ values to skip settings already in force.
 */
#include "platform/uart.h"

namespace platform {

namespace {

// Packs framing as the line control register holds it: 8N1 gives 0x03, and 7E1 gives 0x02 | 0x08 |
// 0x10 = 0x1A. FramingOf is the inverse, so the two must change together.
uint8_t FramingBits(const Framing& f) {
  uint8_t bits = static_cast<uint8_t>((f.data_bits - 5) & 0x03);
  if (f.stop_bits == 2) bits |= 0x04;
  if (f.parity != 'N') bits |= 0x08;
  if (f.parity == 'E') bits |= 0x10;
  return bits;
}

Framing FramingOf(uint8_t lcr) {
  Framing f;
  f.data_bits = 5 + (lcr & 0x03);
  f.stop_bits = (lcr & 0x04) ? 2 : 1;
  f.parity = (lcr & 0x08) == 0 ? 'N' : (lcr & 0x10) ? 'E' : 'O';
  return f;
}

}  // namespace

Uart::Uart(uint16_t base, Line& line) : base_(base), line_(line) {}

bool Uart::Open(int rate, const Framing& framing, bool rts_cts) {
  if (rate <= 0 || rate > kClockRate) return false;
  // 9600 gives 12 and 115200 gives 1. The range check above rules out a division by zero and a
  // divisor of 0.
  divisor_ = static_cast<uint16_t>(kClockRate / rate);
  line_control_ = FramingBits(framing);
  if (!SetLineParameters(line_.Fd(), rate, framing) ||
      !SetFlowControl(line_.Fd(), rts_cts, false, false))
    return false;
  // Recorded so that a later line control write with the same values does not set the tty again.
  applied_divisor_ = divisor_;
  applied_framing_ = line_control_ & 0x3F;
  // An open port has DTR, RTS and OUT2 (the interrupt line) raised.
  if ((modem_control_ & kDtr) == 0) line_.SetDtr(true);
  modem_control_ = 0x0B;
  open_ = true;
  return true;
}

uint8_t Uart::In(uint16_t port) {
  if (port < base_ || port > base_ + 7) return 0xFF;
  const bool dlab = (line_control_ & kDlab) != 0;
  switch (port - base_) {
    case kData:
      if (dlab) return static_cast<uint8_t>(divisor_ & 0xFF);
      if (open_) {
        const std::string c = line_.Read(1);
        if (!c.empty()) return static_cast<uint8_t>(c[0]);
      }
      // A 0 also comes back when nothing is waiting or the port is closed, so it cannot be told
      // from a received NUL.
      return 0;
    case kInterruptEnable:
      return dlab ? static_cast<uint8_t>(divisor_ >> 8) : interrupt_enable_;
    case kLineControl:
      return line_control_;
    case kModemControl:
      return modem_control_;
    case kLineStatus:
      return 0x60;  // transmitter holding register and shift register empty
    case kModemStatus:
      // CTS and DSR are taken as present; only CD is watched.
      return line_.Carrier() ? (kCarrierDetect | 0x30) : 0x30;
    default:
      return 0;
  }
}

void Uart::Out(uint16_t port, uint8_t value) {
  if (port < base_ || port > base_ + 7) return;
  const bool dlab = (line_control_ & kDlab) != 0;
  switch (port - base_) {
    case kData:
      if (dlab) {
        divisor_ = static_cast<uint16_t>((divisor_ & 0xFF00) | value);
      } else if (open_) {
        const char c = static_cast<char>(value);
        line_.Write(std::string_view(&c, 1));
      }
      break;
    case kInterruptEnable:
      if (dlab)
        divisor_ = static_cast<uint16_t>((divisor_ & 0x00FF) | (value << 8));
      else
        interrupt_enable_ = value;
      break;
    case kLineControl:
      line_control_ = value;
      if ((value & kDlab) == 0) Commit();
      break;
    case kModemControl:
      // The exclusive or picks out a change of the DTR bit; rewriting the same value leaves the
      // line alone.
      if ((value ^ modem_control_) & kDtr) line_.SetDtr((value & kDtr) != 0);
      modem_control_ = value;
      break;
    default:
      break;
  }
}

void Uart::Commit() {
  const uint8_t framing = line_control_ & 0x3F;
  // A divisor of 0 may occur while the two latch bytes are being written, and would divide by zero
  // below. The mask 0x3F keeps DLAB out of the framing comparison.
  if (divisor_ == 0 || (divisor_ == applied_divisor_ && framing == applied_framing_)) return;
  const int rate = kClockRate / divisor_;
  if (framing == applied_framing_)
    SetLineSpeed(line_.Fd(), rate);
  else
    SetLineParameters(line_.Fd(), rate, FramingOf(framing));
  applied_divisor_ = divisor_;
  applied_framing_ = framing;
}

size_t Uart::Write(std::string_view data) { return open_ ? line_.Write(data) : 0; }

std::string Uart::Read(size_t max) { return open_ ? line_.Read(max) : ""; }

}  // namespace platform
