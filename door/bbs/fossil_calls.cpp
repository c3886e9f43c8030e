/*
 * Builds the register sets for the driver's INT 14h functions and passes them to s.line.fossil.
 * The plain functions share one helper, while the two block transfers also load CX and ES:DI and
 * so fill their registers themselves. Nothing here checks the result: callers judge the returned
 * registers, such as the carrier bit in AL or the byte count in AX.
 */
#include "door/bbs/fossil_calls.h"

#include <algorithm>

namespace {

platform::FossilRegs Call(Session& s, uint8_t function, int port, uint8_t al = 0) {
  platform::FossilRegs r;
  r.set_ax(function, al);
  r.dx = static_cast<uint16_t>(port);
  if (s.line.fossil) s.line.fossil->Int14(r);
  return r;
}

}  // namespace

// The masks cut an out-of-range code down silently, so -1 would become rate code 7; callers must
// reject bad codes first. For 2400 baud, N, 8, 1 the codes 5, 0, 0 and 8 data bits give A0h | 03h
// = A3h.
uint8_t FossilParameterByte(int rate_code, int parity_code, int stop_code, int data_bits) {
  return static_cast<uint8_t>((rate_code & 7) << 5 | (parity_code & 3) << 3 | (stop_code & 1) << 2 |
                              ((data_bits - 5) & 3));
}

uint8_t FossilFlowByte(bool rts_cts) { return rts_cts ? 0xF2 : 0xF0; }

platform::FossilRegs FossilSetParameters(Session& s, int port, uint8_t parameter_byte) {
  return Call(s, platform::kFossilSetParameters, port, parameter_byte);
}
platform::FossilRegs FossilStatus(Session& s, int port) {
  return Call(s, platform::kFossilStatus, port);
}
platform::FossilRegs FossilInit(Session& s, int port) {
  // BX = 0: no ^C flag wanted.
  return Call(s, platform::kFossilInit, port);
}
platform::FossilRegs FossilDeinit(Session& s, int port) {
  return Call(s, platform::kFossilDeinit, port);
}
platform::FossilRegs FossilSetDtr(Session& s, int port, bool raise) {
  return Call(s, platform::kFossilDtr, port, raise ? 1 : 0);
}
platform::FossilRegs FossilFlushOutput(Session& s, int port) {
  return Call(s, platform::kFossilFlushOutput, port);
}
platform::FossilRegs FossilPurgeOutput(Session& s, int port) {
  return Call(s, platform::kFossilPurgeOutput, port);
}
platform::FossilRegs FossilPurgeInput(Session& s, int port) {
  return Call(s, platform::kFossilPurgeInput, port);
}
platform::FossilRegs FossilFlowControl(Session& s, int port, uint8_t flow_byte) {
  return Call(s, platform::kFossilFlowControl, port, flow_byte);
}

// The buffer must hold length bytes. Without a driver AX is zeroed, as the function number left in
// it would pass for a byte count.
platform::FossilRegs FossilReadBlock(Session& s, int port, unsigned char* buffer, uint16_t length) {
  platform::FossilRegs r;
  r.set_ax(platform::kFossilReadBlock, 0);
  r.dx = static_cast<uint16_t>(port);
  r.cx = length;
  r.es_di = buffer;
  if (s.line.fossil)
    s.line.fossil->Int14(r);
  else
    r.ax = 0;
  return r;
}

platform::FossilRegs FossilWriteBlock(Session& s, int port, std::string_view data) {
  platform::FossilRegs r;
  r.set_ax(platform::kFossilWriteBlock, 0);
  r.dx = static_cast<uint16_t>(port);
  // CX holds 16 bits, so longer data is capped: 70000 bytes ask for 65535, where a bare cast would
  // ask for 4464. The caller sends the rest, going by the count in AX.
  r.cx = static_cast<uint16_t>(std::min<size_t>(data.size(), 0xFFFF));
  // The driver only reads from ES:DI on a write.
  r.es_di = reinterpret_cast<unsigned char*>(const_cast<char*>(data.data()));
  if (s.line.fossil)
    s.line.fossil->Int14(r);
  else
    r.ax = 0;
  return r;
}
