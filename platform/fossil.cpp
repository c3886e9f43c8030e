/*
 * Answers INT 14h calls for serial ports by turning register values into operations on a Line.
 * AttachPort has to bind a Line to a port number first; Int14 then finds that port from DX,
 * dispatches on AH and leaves any result in the same registers. Settings last requested are kept
 * per port in ports_, where the const accessors read them back.
 */
#include "platform/fossil.h"

#include <poll.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace platform {

namespace {

constexpr int kRates[8] = {19200, 38400, 300, 600, 1200, 2400, 4800, 9600};

// The zero timeout makes this a pure test that never blocks. A negative descriptor, which FdLine
// reports once its peer is gone, counts as no input.
bool InputWaiting(const Line& line) {
  pollfd p{line.Fd(), POLLIN, 0};
  return p.fd >= 0 && poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

}  // namespace

// For example, 0xE3 gives index 7 (9600), no parity, one stop bit and 5 + 3 = 8 data bits.
FossilParameters DecodeFossilParameters(uint8_t byte) {
  FossilParameters p;
  p.rate = kRates[byte >> 5];
  switch ((byte >> 3) & 0x03) {
    case 1:
      p.framing.parity = 'O';
      break;
    case 3:
      p.framing.parity = 'E';
      break;
    default:
      p.framing.parity = 'N';
      break;
  }
  p.framing.stop_bits = (byte & 0x04) ? 2 : 1;
  p.framing.data_bits = 5 + (byte & 0x03);
  return p;
}

void FossilDriver::AttachPort(int port, Line& line) { ports_[port].line = &line; }

bool FossilDriver::active(int port) const {
  auto it = ports_.find(port);
  return it != ports_.end() && it->second.active;
}

uint8_t FossilDriver::parameters(int port) const {
  auto it = ports_.find(port);
  return it == ports_.end() ? 0 : it->second.parameters;
}

uint8_t FossilDriver::flow_control(int port) const {
  auto it = ports_.find(port);
  return it == ports_.end() ? 0 : it->second.flow_control;
}

// With input waiting and carrier present the result is 0x6188. Both output bits are constant, as
// no output is queued here.
uint16_t FossilDriver::Status(Port& p) {
  uint8_t line_status = kFossilOutputRoom | kFossilOutputEmpty;
  if (InputWaiting(*p.line)) line_status |= kFossilDataReady;
  uint8_t modem_status = kFossilAlwaysSet;
  if (p.line->Carrier()) modem_status |= kFossilCarrierDetect;
  return static_cast<uint16_t>(line_status << 8 | modem_status);
}

void FossilDriver::Int14(FossilRegs& r) {
  // Without a driver the call reaches the BIOS, which answers none of this.
  if (!identity_.installed) return;
  // find() keeps an unknown port from being added; the registers then return unchanged.
  auto it = ports_.find(r.dx);
  if (it == ports_.end() || it->second.line == nullptr) return;
  Port& p = it->second;
  Line& line = *p.line;

  switch (r.ah()) {
    case kFossilSetParameters: {
      p.parameters = r.al();
      const FossilParameters params = DecodeFossilParameters(r.al());
      SetLineParameters(line.Fd(), params.rate, params.framing);
      r.ax = Status(p);
      break;
    }
    case kFossilStatus:
      r.ax = Status(p);
      break;
    case kFossilInit:
      p.active = true;
      r.ax = kFossilSignature;
      // The default identity yields BX = 0x0519.
      r.bx = static_cast<uint16_t>(identity_.revision << 8 | identity_.highest_function);
      break;
    case kFossilDeinit:
      p.active = false;
      break;
    case kFossilDtr:
      line.SetDtr(r.al() != 0);
      break;
    case kFossilFlushOutput:
      line.Drain();
      break;
    case kFossilPurgeOutput:
      line.PurgeOutput();
      break;
    case kFossilPurgeInput:
      line.PurgeInput();
      break;
    case kFossilFlowControl:
      p.flow_control = r.al();
      SetFlowControl(line.Fd(), (r.al() & 0x02) != 0, (r.al() & 0x01) != 0, (r.al() & 0x08) != 0);
      break;
    case kFossilReadBlock: {
      // Without a buffer nothing is read, so waiting input is not consumed.
      const std::string got = r.es_di ? line.Read(r.cx) : "";
      std::copy(got.begin(), got.end(), r.es_di);
      r.ax = static_cast<uint16_t>(got.size());
      break;
    }
    case kFossilWriteBlock:
      // AX may be less than CX; the caller must resend the rest.
      r.ax = r.es_di ? static_cast<uint16_t>(line.Write(
                           std::string_view(reinterpret_cast<const char*>(r.es_di), r.cx)))
                     : 0;
      break;
    default:
      break;
  }
}

}  // namespace platform
