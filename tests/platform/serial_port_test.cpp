// Which terminals are serial ports: judged by the device number, for a
// path (never opened for it) and an open descriptor alike.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/line.h"

namespace {

// The slave is asked about by path and by descriptor, so both ways of asking must agree.
TEST(SerialPort, PseudoTerminalsAndSocketsAreNone) {
  int master = -1, slave = -1;
  char name[128];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  EXPECT_FALSE(platform::IsSerialPortPath(name));
  EXPECT_FALSE(platform::IsSerialPort(slave));
  EXPECT_FALSE(platform::IsSerialPort(master));
  EXPECT_FALSE(platform::IsSerialPortPath("/dev/ptmx"));
  close(master);
  close(slave);

  // Both ends of the pair are the same kind of socket, so asking about one is enough.
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  EXPECT_FALSE(platform::IsSerialPort(sv[0]));
  close(sv[0]);
  close(sv[1]);
}

TEST(SerialPort, PathsByTheirDeviceNumbers) {
  const std::string dir = ::testing::TempDir() + "serial_port_test";
  // Nodes left by an earlier run would make mknod fail with EEXIST and turn the test into a skip.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/plain") << "x";
  EXPECT_FALSE(platform::IsSerialPortPath(dir + "/plain"));
  // Not there: opening it will say why.
  EXPECT_TRUE(platform::IsSerialPortPath(dir + "/missing"));

  // Majors 136 and 143 are the first and last that Linux gives to Unix98 pseudo-terminal slaves,
  // so pts5 and pts-high test both ends of that range.
  struct Case {
    const char* name;
    unsigned major, minor;
    bool port;
  } cases[] = {
      {"ttyS0", 4, 64, true},  {"ttyUSB0", 188, 0, true},     {"ttyACM0", 166, 0, true},
      {"pts5", 136, 5, false}, {"pts4000", 136, 4000, false}, {"pts-high", 143, 7, false},
      {"ttyp0", 3, 0, false},  {"ptyp0", 2, 0, false},        {"ptm", 128, 1, false},
  };
  for (const Case& c : cases) {
    const std::string path = dir + "/" + c.name;
    // Making a device node usually needs privilege, hence a skip rather than a failure. No driver
    // has to stand behind the numbers, since the path is not opened.
    if (mknod(path.c_str(), S_IFCHR | 0600, makedev(c.major, c.minor)) != 0)
      GTEST_SKIP() << "device nodes cannot be made here";
    EXPECT_EQ(platform::IsSerialPortPath(path), c.port) << c.name;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
