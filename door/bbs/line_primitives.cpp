#include "door/bbs/line_primitives.h"

#include <algorithm>

#include "door/bbs/fossil_calls.h"

namespace {

bool UsesFossil(const Session& s) { return s.config.use_fossil && s.line.fossil != nullptr; }
int FossilPort(const Session& s) { return s.line.port_number - 1; }

// Consecutive refusals (each after the line's own wait for room) after
// which output to a caller whose line takes nothing, flow control stuck
// for good, is dropped rather than waited on for ever.
constexpr int kStallLimit = 10;

}  // namespace

bool CarrierPresent(Session& s) {
  if (UsesFossil(s))
    return (FossilStatus(s, FossilPort(s)).al() & platform::kFossilCarrierDetect) != 0;
  if (s.line.uart)
    return (s.line.uart->In(s.line.uart_base + platform::Uart::kModemStatus) &
            platform::Uart::kCarrierDetect) != 0;
  return s.line.line && s.line.line->Carrier();
}

void LowerDTR(Session& s) {
  if (UsesFossil(s)) {
    FossilSetDtr(s, FossilPort(s), false);
  } else if (s.line.uart) {
    const uint16_t mcr = s.line.uart_base + platform::Uart::kModemControl;
    s.line.uart->Out(mcr, s.line.uart->In(mcr) & ~platform::Uart::kDtr);
  } else if (s.line.line) {
    s.line.line->SetDtr(false);
  }
}

void PurgeInput(Session& s) {
  if (UsesFossil(s)) FossilPurgeInput(s, FossilPort(s));
}

void PurgeOutput(Session& s) {
  if (UsesFossil(s)) FossilPurgeOutput(s, FossilPort(s));
}

void CloseFossil(Session& s) {
  if (!UsesFossil(s)) {
    s.line.port_open = false;
    return;
  }
  FossilFlowControl(s, FossilPort(s), 0xF0);
  FossilFlushOutput(s, FossilPort(s));
  s.line.port_open = false;
  FossilDeinit(s, FossilPort(s));
}

void ClosePort(Session& s) {
  s.line.port_open = false;
  if (s.line.uart) s.line.uart->Close();
}

void RemoteWrite(Session& s, std::string_view bytes) {
  if (!s.line.port_open) return;
  int stalls = 0;
  while (!bytes.empty()) {
    size_t taken = 0;
    if (UsesFossil(s))
      taken = FossilWriteBlock(s, FossilPort(s), bytes).ax;
    else if (s.line.uart)
      taken = s.line.uart->Write(bytes);
    else if (s.line.line)
      taken = s.line.line->Write(bytes);
    else
      return;
    if (taken > 0) {
      bytes.remove_prefix(std::min(taken, bytes.size()));
      stalls = 0;
      continue;
    }
    // A caller who has gone takes nothing: the carrier watch ends the session.
    if (!CarrierPresent(s) || ++stalls >= kStallLimit) return;
  }
}

namespace {

std::string ReadRaw(Session& s, size_t max) {
  if (UsesFossil(s)) {
    const uint16_t length = static_cast<uint16_t>(std::min(max, s.line.receive_block.size()));
    const platform::FossilRegs r =
        FossilReadBlock(s, FossilPort(s), s.line.receive_block.data(), length);
    const size_t got = std::min<size_t>(r.ax, length);
    return std::string(reinterpret_cast<const char*>(s.line.receive_block.data()), got);
  }
  if (s.line.uart) return s.line.uart->Read(max);
  return s.line.line ? s.line.line->Read(max) : "";
}

// Reads that held only escape sequences yield nothing; this many are tried
// before RemoteRead reports that nothing is waiting.
constexpr int kReadTries = 16;

}  // namespace

// The caller's escape sequences never reach the door: they are taken out
// here, below everything that looks at what the caller typed.
std::string RemoteRead(Session& s, size_t max) {
  if (!s.line.port_open || max == 0) return "";
  const double now = s.clock.SecondsSinceMidnight();
  std::string data;
  for (int i = 0; i < kReadTries && data.empty(); ++i) {
    const std::string raw = ReadRaw(s, max);
    if (raw.empty()) {
      s.line.escapes.Flush(now, data);
      break;
    }
    s.line.escapes.Feed(raw, now, data);
  }
  return data;
}

int LineFd(Session& s) { return s.line.port_open && s.line.line ? s.line.line->Fd() : -1; }
