// The in-process FOSSIL driver: its INT 14h functions on a socket pair and
// on a pseudo-terminal.
#include "platform/fossil.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "door/bbs/fossil_calls.h"
#include "platform/serial.h"
#include "tests/bbs/pty_pair.h"

namespace {

using platform::FossilDriver;
using platform::FossilRegs;

// Loads AH with the function, AL with the argument and DX with the port, and returns the registers
// as the driver leaves them. A request the driver ignores therefore comes back with the AX it was
// loaded with. Block transfers also need CX and ES:DI, so the tests build those register sets by
// hand.
FossilRegs Call(FossilDriver& d, uint8_t function, uint8_t al = 0, int port = 0) {
  FossilRegs r;
  r.set_ax(function, al);
  r.dx = static_cast<uint16_t>(port);
  d.Int14(r);
  return r;
}

// The test keeps one end of the socket pair as the caller and hands the other to the line. Declare
// it before the driver: locals are destroyed in reverse order, so the attached line then outlives
// the driver that refers to it.
struct SocketLine {
  int caller = -1;
  std::unique_ptr<platform::Line> line;
  SocketLine() {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) throw std::runtime_error("socketpair");
    caller = sv[0];
    line = platform::MakeFdLine(sv[1]);
  }
  ~SocketLine() {
    // A test that hangs up early sets caller to -1, which keeps the descriptor from being closed a
    // second time here.
    if (caller >= 0) close(caller);
  }
};

TEST(Fossil, InitAnswersTheSignatureAndItsLevel) {
  SocketLine sl;
  FossilDriver d;
  d.AttachPort(0, *sl.line);
  const FossilRegs r = Call(d, platform::kFossilInit);
  EXPECT_EQ(r.ax, 0x1954);
  EXPECT_EQ(r.bl(), 0x19);
  EXPECT_EQ(r.bh(), 5);
  EXPECT_TRUE(d.active(0));
  Call(d, platform::kFossilDeinit);
  EXPECT_FALSE(d.active(0));

  // A port it does not serve, and no driver at all, answer nothing.
  EXPECT_EQ(Call(d, platform::kFossilInit, 0, 3).ax, 0x0400);
  // The port is attached this time, so only the identity can silence the driver. AX stays 0x0400,
  // which is function 04h with AL 0, exactly as Call loaded it.
  FossilDriver absent(FossilDriver::Identity{false, 0x19, 5});
  absent.AttachPort(0, *sl.line);
  EXPECT_EQ(Call(absent, platform::kFossilInit).ax, 0x0400);
}

TEST(Fossil, StatusBlockTransfersAndCarrier) {
  SocketLine sl;
  FossilDriver d;
  d.AttachPort(0, *sl.line);
  Call(d, platform::kFossilInit);

  FossilRegs st = Call(d, platform::kFossilStatus);
  // Bit 7 of AL is the carrier, set while the caller's end is open. Bit 0 of AH reports waiting
  // input, and nothing has been typed yet.
  EXPECT_EQ(st.al() & 0x80, 0x80);
  EXPECT_EQ(st.ah() & 0x01, 0);

  unsigned char out[] = "hello";
  FossilRegs w;
  w.set_ax(platform::kFossilWriteBlock, 0);
  // The array holds six bytes with its terminator. CX of 5 leaves the NUL unsent, and the zeroed
  // receive buffer supplies the one the string comparison needs.
  w.cx = 5;
  w.es_di = out;
  d.Int14(w);
  EXPECT_EQ(w.ax, 5);
  char got[8] = {};
  ASSERT_EQ(read(sl.caller, got, sizeof got), 5);
  EXPECT_STREQ(got, "hello");

  ASSERT_EQ(write(sl.caller, "typed", 5), 5);
  EXPECT_EQ(Call(d, platform::kFossilStatus).ah() & 0x01, 0x01);
  unsigned char block[64];
  FossilRegs rd;
  rd.set_ax(platform::kFossilReadBlock, 0);
  rd.cx = 3;  // takes no more than asked
  rd.es_di = block;
  d.Int14(rd);
  ASSERT_EQ(rd.ax, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 3), "typ");

  close(sl.caller);
  sl.caller = -1;
  // AX came back holding the count 3, so the function number must be loaded again. ES:DI still
  // points at the block.
  rd.set_ax(platform::kFossilReadBlock, 0);
  rd.cx = 64;
  d.Int14(rd);  // "ed" is still waiting
  EXPECT_EQ(rd.ax, 2);
  EXPECT_EQ(Call(d, platform::kFossilStatus).al() & 0x80, 0);
}

TEST(Fossil, ParameterByteAndFlowControlReachTheTty) {
  // The rate index 5 goes in the top three bits (0xA0), parity 3 in the next two (0x18), one stop
  // bit adds 0, and 7 data bits add 2, which makes 0xBA.
  EXPECT_EQ(FossilParameterByte(5, 3, 0, 7), 0xBA);  // 2400 BAUD,E,7,1
  const platform::FossilParameters p = platform::DecodeFossilParameters(0xBA);
  EXPECT_EQ(p.rate, 2400);
  EXPECT_EQ(p.framing.parity, 'E');
  EXPECT_EQ(p.framing.data_bits, 7);
  EXPECT_EQ(p.framing.stop_bits, 1);
  EXPECT_EQ(platform::DecodeFossilParameters(0x27).rate, 38400);
  EXPECT_EQ(platform::DecodeFossilParameters(0x27).framing.stop_bits, 2);
  EXPECT_EQ(FossilFlowByte(false), 0xF0);
  EXPECT_EQ(FossilFlowByte(true), 0xF2);

  // A socket has no rate or handshake settings to read back, so this half needs a terminal device.
  // It uses port 1, which also shows that DX selects the port.
  qptest::PtyPair pty;
  std::unique_ptr<platform::Line> line = platform::OpenSerialDevice(pty.slave_path);
  FossilDriver d;
  d.AttachPort(1, *line);
  Call(d, platform::kFossilInit, 0, 1);
  Call(d, platform::kFossilSetParameters, 0xBA, 1);
  Call(d, platform::kFossilFlowControl, 0xF2, 1);
  platform::TtySettings t;
  ASSERT_TRUE(platform::ReadTtySettings(line->Fd(), t));
  EXPECT_EQ(t.rate, 2400);
  EXPECT_TRUE(t.rts_cts);
  EXPECT_FALSE(t.xon_transmit);
  EXPECT_EQ(d.parameters(1), 0xBA);
  Call(d, platform::kFossilFlowControl, 0xF0, 1);
  ASSERT_TRUE(platform::ReadTtySettings(line->Fd(), t));
  EXPECT_FALSE(t.rts_cts);
}

}  // namespace
