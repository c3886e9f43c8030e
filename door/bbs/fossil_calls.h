// One small operation per FOSSIL function the door uses: each loads the
// registers, calls INT 14h on the session's driver and hands back the
// output registers as they came. Without a driver object the call reaches
// nothing and the registers come back unchanged.
#pragma once

#include <cstdint>
#include <string_view>

#include "door/core/session.h"
#include "platform/fossil.h"

// Function 00h's parameter byte: rate code in bits 7-5, parity code in
// bits 4-3, stop-bit code in bit 2, data bits minus 5 in bits 1-0.
uint8_t FossilParameterByte(int rate_code, int parity_code, int stop_code, int data_bits);
// Function 0Fh's byte: F0h, plus 02h for CTS/RTS (no XON/XOFF either way).
uint8_t FossilFlowByte(bool rts_cts);

platform::FossilRegs FossilSetParameters(Session& s, int port, uint8_t parameter_byte);
platform::FossilRegs FossilStatus(Session& s, int port);
platform::FossilRegs FossilInit(Session& s, int port);
platform::FossilRegs FossilDeinit(Session& s, int port);
platform::FossilRegs FossilSetDtr(Session& s, int port, bool raise);
platform::FossilRegs FossilFlushOutput(Session& s, int port);
platform::FossilRegs FossilPurgeOutput(Session& s, int port);
platform::FossilRegs FossilPurgeInput(Session& s, int port);
platform::FossilRegs FossilFlowControl(Session& s, int port, uint8_t flow_byte);
platform::FossilRegs FossilReadBlock(Session& s, int port, unsigned char* buffer, uint16_t length);
platform::FossilRegs FossilWriteBlock(Session& s, int port, std::string_view data);
