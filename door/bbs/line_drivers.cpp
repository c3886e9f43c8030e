/*
 * Puts two ways of reaching the caller's line behind the LineDriver interface: INT 14h calls
 * through fossil_calls, and direct work on the UART and its registers. Both copy their port number
 * or base address when constructed, so the session's line state must be filled in before either
 * factory function is called. The UART must exist by then as well, because its reference is bound
 * in the constructor.
 */
#include "door/bbs/line_drivers.h"

#include <algorithm>
#include <array>

#include "door/bbs/fossil_calls.h"

namespace {

class FossilLine final : public LineDriver {
 public:
  explicit FossilLine(Session& s) : s_(s), port_(s.line.port_number - 1) {}

  bool Carrier() override {
    // Without a driver AL comes back as 0, which reads as no carrier.
    return (FossilStatus(s_, port_).al() & platform::kFossilCarrierDetect) != 0;
  }
  void LowerDtr() override { FossilSetDtr(s_, port_, false); }
  void PurgeInput() override { FossilPurgeInput(s_, port_); }
  void PurgeOutput() override { FossilPurgeOutput(s_, port_); }
  size_t Write(std::string_view data) override { return FossilWriteBlock(s_, port_, data).ax; }
  std::string Read(size_t max) override {
    // One call yields at most 64 bytes, so a max of 1000 needs further calls. Taking the minimum
    // before the cast matters: 65536 cast directly would become 0.
    const uint16_t length = static_cast<uint16_t>(std::min(max, block_.size()));
    const platform::FossilRegs r = FossilReadBlock(s_, port_, block_.data(), length);
    // Bounds the driver's count by what was asked for, so the copy cannot run past block_.
    const size_t got = std::min<size_t>(r.ax, length);
    return std::string(reinterpret_cast<const char*>(block_.data()), got);
  }
  // Flow control off, the output sent, the driver deinitialised.
  void Close() override {
    // A second Close does nothing, so the driver is not deinitialised twice. Deinitialising stays
    // last because the two calls before it still need the driver.
    if (closed_) return;
    closed_ = true;
    FossilFlowControl(s_, port_, 0xF0);
    FossilFlushOutput(s_, port_);
    FossilDeinit(s_, port_);
  }
  bool PolledByTimer() const override { return true; }

 private:
  Session& s_;
  const int port_;
  bool closed_ = false;
  std::array<unsigned char, 64> block_{};
};

class UartLine final : public LineDriver {
 public:
  explicit UartLine(Session& s) : uart_(*s.line.uart), base_(s.line.uart_base) {}

  bool Carrier() override {
    return (uart_.In(base_ + platform::Uart::kModemStatus) & platform::Uart::kCarrierDetect) != 0;
  }
  // The registers stay reachable after Close: DTR can be lowered then too.
  void LowerDtr() override {
    const uint16_t mcr = base_ + platform::Uart::kModemControl;
    // Reads the register and writes it back with the DTR bit cleared, leaving the other modem
    // control bits as they were.
    uart_.Out(mcr, uart_.In(mcr) & ~platform::Uart::kDtr);
  }
  size_t Write(std::string_view data) override { return uart_.Write(data); }
  std::string Read(size_t max) override { return uart_.Read(max); }
  void Close() override { uart_.Close(); }

 private:
  // Not owned: the session holds the UART and must not replace it while this driver is in use.
  platform::Uart& uart_;
  const uint16_t base_;
};

}  // namespace

std::unique_ptr<LineDriver> FossilLineDriver(Session& s) { return std::make_unique<FossilLine>(s); }
std::unique_ptr<LineDriver> UartLineDriver(Session& s) { return std::make_unique<UartLine>(s); }
