// The 8250/16450 UART of a PC serial port, as the door's built-in serial
// routines drive it: the COM port opened with rate and framing, and the
// registers the door touches directly (line control with DLAB, divisor
// latch, modem control with DTR, modem status with carrier detect),
// carried out on a Linux descriptor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/line.h"
#include "platform/serial.h"

namespace platform {

class Uart {
 public:
  static constexpr uint16_t kCom1Base = 0x3F8;
  static constexpr uint16_t kCom2Base = 0x2F8;
  // Register offsets from the base.
  static constexpr uint16_t kData = 0;             // divisor low byte while DLAB
  static constexpr uint16_t kInterruptEnable = 1;  // divisor high byte while DLAB
  static constexpr uint16_t kLineControl = 3;
  static constexpr uint16_t kModemControl = 4;
  static constexpr uint16_t kLineStatus = 5;
  static constexpr uint16_t kModemStatus = 6;
  static constexpr uint8_t kDlab = 0x80;
  static constexpr uint8_t kDtr = 0x01;
  static constexpr uint8_t kCarrierDetect = 0x80;
  // The divisor latch divides this clock: divisor = 115200 / rate.
  static constexpr int kClockRate = 115200;

  // The UART at base; the line is not owned and must outlive it.
  Uart(uint16_t base, Line& line);

  uint16_t base() const { return base_; }

  // OPEN "COMn:rate,parity,data,stop": programs divisor and line control,
  // raises DTR and RTS, sets the tty. False (errno set) when the tty cannot
  // take the settings.
  bool Open(int rate, const Framing& framing, bool rts_cts);
  // CLOSE of the COM file: no more data moves; the registers stay
  // reachable, so DTR can still be lowered afterwards.
  void Close() { open_ = false; }
  bool is_open() const { return open_; }

  // Port I/O at absolute addresses (base + offset); others read 0xFF.
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);

  // The open COM file's data path.
  size_t Write(std::string_view data);
  std::string Read(size_t max);

 private:
  // Carries the divisor and framing into the tty when DLAB is cleared.
  void Commit();

  uint16_t base_;
  Line& line_;
  bool open_ = false;
  uint8_t line_control_ = 0x03;
  uint8_t modem_control_ = 0;
  uint8_t interrupt_enable_ = 0;
  uint16_t divisor_ = 12;
  uint16_t applied_divisor_ = 0;
  uint8_t applied_framing_ = 0xFF;
};

}  // namespace platform
