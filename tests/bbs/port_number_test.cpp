// Port numbers of more than one digit: every drop file that names a port
// keeps its whole number, and COM10 opens COM10, not another node's COM1.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "door/bbs/dropfile_parse.h"
#include "door/bbs/open_line.h"
#include "door/core/line_primitives.h"
#include "tests/bbs/pty_pair.h"
#include "tests/support/harness.h"

namespace {

// Follows a port number of two digits from the drop file to the device. The first test builds drop
// files with one chosen port field and checks what the parsers make of it; the fixture then gives
// COM1 and COM10 a pseudo-terminal each and opens COM10. Having both ends at hand shows where the
// bytes went, so a number cut to its first digit would turn up as traffic on COM1.
std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

std::string DorinfoWith(const std::string& port) {
  return Join({"EXAMPLE BBS", "SAM", "SYSOP", port, "2400 BAUD,N,8,1", "0", "Mary", "Jones",
               "Paris", "2", "50", "45"});
}

// Lines are indexed from 0 and the port is at 28. Lines the test does not care about hold a
// filler, so that the positions after them stay right.
std::string CallinfoWith(const std::string& port) {
  std::vector<std::string> l(31, "x");
  l[0] = "mary jones";
  l[1] = "2";
  l[3] = "50";
  l[4] = "45";
  l[26] = "8";
  l[27] = "REMOTE";
  l[28] = port;
  l[30] = "38400 BAUD";
  return Join(l);
}

std::string DoorSysWith(const std::string& port) {
  std::vector<std::string> l(52, "Y");
  l[0] = port;
  l[1] = "38400";
  l[3] = "2";
  l[9] = "john q public";
  l[14] = "30";
  l[18] = "25";
  l[19] = "GR";
  return Join(l);
}

TEST(PortNumbers, EveryDropFileKeepsTheWholeNumber) {
  EXPECT_EQ(ParseDorinfo(DorinfoWith("COM10")).caller.com_port, "COM10");
  struct Case {
    // The port ends at the first blank and leading blanks are dropped: "COM12 and more" gives
    // "COM12", " COM3" gives "COM3".
    std::string line, port;
  } callinfo[] = {
      {"COM10", "COM10"}, {"COM12 and more", "COM12"}, {" COM3", "COM3"}, {"COM2", "COM2"}};
  for (const Case& c : callinfo)
    EXPECT_EQ(ParseCallinfo(CallinfoWith(c.line), false).caller.com_port, c.port) << c.line;
  // DOOR.SYS writes the port with a colon, which the parser removes without losing the second
  // digit.
  EXPECT_EQ(ParseDoorSys(DoorSysWith("COM10:")).caller.com_port, "COM10");
}

struct PortTen : ::testing::Test {
  qptest::Harness h;
  qptest::PtyPair com1, com10;
  Session* s = nullptr;

  void SetUp() override {
    h.SetEnv("QPDOOR_COM1", com1.slave_path);
    h.SetEnv("QPDOOR_COM10", com10.slave_path);
  }
  Session& Caller(bool fossil) {
    s = &h.NewSession();
    s->SetConfiguration(qptest::SmallConfig());
    qptest::Reconfigure(*s, [&](Configuration& config) { config.bbs_type = 0; });
    qptest::Reconfigure(*s, [&](Configuration& config) { config.use_fossil = fossil; });
    s->options.dorinfo_name = "C:\\BBS\\DORINFO1.DEF";
    s->caller.first_name = "MARY";
    s->caller.last_name = "JONES";
    s->caller.com_port = "COM10";
    s->caller.line_settings = "38400 BAUD,N,8,1";
    return *s;
  }
  // Takes what has already arrived and returns at once: a poll timeout of 0 means an idle line
  // gives an empty string instead of blocking the test in read.
  static std::string Waiting(int fd) {
    std::string got;
    char buf[256];
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
      ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
};

TEST_F(PortTen, FossilOpensComTenAndLeavesComOneAlone) {
  Caller(true);
  ASSERT_FALSE(OpenLine(*s)) << h.LocalTranscript();
  EXPECT_EQ(s->line.port_number, 10);
  EXPECT_NE(h.LocalTranscript().find("Com parameters are >COM10:38400 BAUD,N,8,1<  <FOSSIL>"),
            std::string::npos)
      << h.LocalTranscript();
  RemoteWrite(*s, "for the caller on ten");
  EXPECT_EQ(Waiting(com10.master), "for the caller on ten");
  // The output must be missing here as well as present on COM10.
  EXPECT_EQ(Waiting(com1.master), "");
  CloseLine(*s);
}

TEST_F(PortTen, BuiltInRoutinesRefuseComTen) {
  Caller(false);
  EXPECT_THROW(OpenLine(*s), platform::DoorError);
  EXPECT_NE(h.LocalTranscript().find("COM10 needs the FOSSIL driver"), std::string::npos)
      << h.LocalTranscript();
  // The refusal must not fall back to COM1, so nothing may have been sent there.
  EXPECT_EQ(Waiting(com1.master), "");
}

}  // namespace
