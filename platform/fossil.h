// A FOSSIL serial driver (the INT 14h interface of revision 5) inside the
// process: the functions the door calls, with the registers and values of
// the FOSSIL standard, carried out on Linux descriptors.
#pragma once

#include <cstdint>
#include <map>

#include "platform/line.h"
#include "platform/serial.h"

namespace platform {

// The registers of an INT 14h call. ES:DI, the buffer of the block
// transfers, is a pointer in this address space.
struct FossilRegs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  unsigned char* es_di = nullptr;

  uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
  uint8_t al() const { return static_cast<uint8_t>(ax & 0xFF); }
  uint8_t bh() const { return static_cast<uint8_t>(bx >> 8); }
  uint8_t bl() const { return static_cast<uint8_t>(bx & 0xFF); }
  void set_ax(uint8_t hi, uint8_t lo) { ax = static_cast<uint16_t>(hi << 8 | lo); }
};

inline constexpr uint16_t kFossilSignature = 0x1954;

enum FossilFunction : uint8_t {
  kFossilSetParameters = 0x00,
  kFossilStatus = 0x03,
  kFossilInit = 0x04,
  kFossilDeinit = 0x05,
  kFossilDtr = 0x06,
  kFossilFlushOutput = 0x08,
  kFossilPurgeOutput = 0x09,
  kFossilPurgeInput = 0x0A,
  kFossilFlowControl = 0x0F,
  kFossilReadBlock = 0x18,
  kFossilWriteBlock = 0x19,
};

// Status bits of functions 00h and 03h.
inline constexpr uint8_t kFossilDataReady = 0x01;      // AH: input waiting
inline constexpr uint8_t kFossilOutputRoom = 0x20;     // AH: output buffer not full
inline constexpr uint8_t kFossilOutputEmpty = 0x40;    // AH: output buffer empty
inline constexpr uint8_t kFossilAlwaysSet = 0x08;      // AL: set by every driver
inline constexpr uint8_t kFossilCarrierDetect = 0x80;  // AL

// Rate and framing of the parameter byte of function 00h.
struct FossilParameters {
  int rate = 0;
  Framing framing;
};
FossilParameters DecodeFossilParameters(uint8_t byte);

class FossilDriver {
 public:
  // What function 04h reports; a test makes the driver absent or too old.
  struct Identity {
    bool installed = true;
    uint8_t highest_function = kFossilWriteBlock;
    uint8_t revision = 5;
  };

  FossilDriver() = default;
  explicit FossilDriver(Identity identity) : identity_(identity) {}

  // Serves FOSSIL port `port` (0 = COM1) on the line, which is not owned
  // and must outlive the driver.
  void AttachPort(int port, Line& line);

  // INT 14h: AH the function, DX the port.
  void Int14(FossilRegs& r);

  // The port's state as the driver holds it.
  bool active(int port) const;
  uint8_t parameters(int port) const;
  uint8_t flow_control(int port) const;

 private:
  struct Port {
    Line* line = nullptr;
    bool active = false;
    uint8_t parameters = 0;
    uint8_t flow_control = 0xF0;
  };
  uint16_t Status(Port& p);

  Identity identity_;
  std::map<int, Port> ports_;
};

}  // namespace platform
