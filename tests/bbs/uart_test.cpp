// The UART registers of the built-in routines, carried out on a tty.
#include "platform/uart.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/serial.h"
#include "tests/bbs/pty_pair.h"

namespace {

using platform::Uart;

TEST(Uart, DivisorLatchSetsTheTtySpeed) {
  qptest::PtyPair pty;
  std::unique_ptr<platform::Line> line = platform::OpenSerialDevice(pty.slave_path);
  Uart uart(Uart::kCom1Base, *line);
  ASSERT_TRUE(uart.Open(9600, {'N', 8, 1}, false));
  platform::TtySettings t;
  ASSERT_TRUE(platform::ReadTtySettings(line->Fd(), t));
  EXPECT_EQ(t.rate, 9600);
  EXPECT_EQ(uart.In(0x3FB), 0x03);  // 8 data bits, 1 stop bit, no parity
  EXPECT_EQ(uart.In(0x3FC) & Uart::kDtr, Uart::kDtr);

  // The door's step for 38400: DLAB on, divisor 3, DLAB off.
  uart.Out(0x3FB, uart.In(0x3FB) | Uart::kDlab);
  uart.Out(0x3F9, 0);
  uart.Out(0x3F8, 3);
  ASSERT_TRUE(platform::ReadTtySettings(line->Fd(), t));
  EXPECT_EQ(t.rate, 9600);  // nothing changes until DLAB is cleared
  EXPECT_EQ(uart.In(0x3F8), 3);
  uart.Out(0x3FB, uart.In(0x3FB) & ~Uart::kDlab);
  ASSERT_TRUE(platform::ReadTtySettings(line->Fd(), t));
  EXPECT_EQ(t.rate, 38400);

  // Registers of another UART are not this one's.
  EXPECT_EQ(uart.In(0x2FB), 0xFF);

  EXPECT_EQ(uart.In(0x3FE) & Uart::kCarrierDetect, Uart::kCarrierDetect);
  pty.HangUp();
  EXPECT_EQ(uart.In(0x3FE) & Uart::kCarrierDetect, 0);
}

TEST(Uart, OpenRefusesWhatNoTtyTakes) {
  qptest::PtyPair pty;
  std::unique_ptr<platform::Line> line = platform::OpenSerialDevice(pty.slave_path);
  Uart uart(Uart::kCom2Base, *line);
  EXPECT_FALSE(uart.Open(12345, {'N', 8, 1}, false));
  EXPECT_FALSE(uart.Open(2400, {'X', 8, 1}, false));
  EXPECT_FALSE(uart.Open(2400, {'N', 9, 1}, false));
  EXPECT_FALSE(uart.is_open());
}

TEST(Uart, ClosedPortStillLowersDtr) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  std::unique_ptr<platform::Line> line = platform::MakeFdLine(sv[1]);
  Uart uart(Uart::kCom1Base, *line);
  ASSERT_TRUE(uart.Open(2400, {'N', 8, 1}, false));
  EXPECT_EQ(uart.Write("hi"), 2u);
  uart.Close();
  EXPECT_EQ(uart.Write("lost"), 0u);
  uart.Out(0x3FC, uart.In(0x3FC) & ~Uart::kDtr);
  // On a socket, dropping DTR is hanging up: the caller reads the end.
  char buf[8];
  EXPECT_EQ(read(sv[0], buf, sizeof buf), 2);
  EXPECT_EQ(read(sv[0], buf, sizeof buf), 0);
  close(sv[0]);
}

}  // namespace
