// OpenLine: local sessions, the failure messages, and the line opened
// through the FOSSIL driver or the built-in routines on a pseudo-terminal,
// named as one or standing in for a serial port.
#include "door/bbs/open_line.h"

#include <gtest/gtest.h>

#include "door/core/line_primitives.h"
#include "platform/serial.h"
#include "tests/bbs/pty_pair.h"
#include "tests/support/harness.h"

namespace {

using platform::FossilDriver;

// The harness and pseudo-terminal last for a whole test, while each call to Caller makes a new
// session and points s at it. Tests that loop over cases therefore start each one with fresh
// session state, but the local transcript keeps growing.
struct OpenLineTest : ::testing::Test {
  qptest::Harness h;
  qptest::PtyPair pty;
  Session* s = nullptr;

  // The pty is named by QPDOOR_COM1, or stands in for a serial port.
  enum class Line { kNamed, kSerialPort };
  // Prepares a logon but opens nothing, so a test can still change the session, the configuration
  // or the environment before it calls OpenLine itself. Anything set that way must come after this
  // call, which puts its own values in place.
  Session& Caller(std::string settings, bool fossil, std::string port = "COM1",
                  Line line = Line::kNamed) {
    h.SetEnv("QPDOOR_COM1", pty.slave_path);
    // SerialCable answers true to IsPort, and that is what makes the door check the rate and
    // framing and set them on the tty.
    if (line == Line::kSerialPort) h.UseLine(std::make_unique<qptest::SerialCable>(pty));
    s = &h.NewSession();
    s->SetConfiguration(qptest::SmallConfig());
    qptest::Reconfigure(*s, [&](Configuration& config) { config.bbs_type = 0; });
    qptest::Reconfigure(*s, [&](Configuration& config) { config.use_fossil = fossil; });
    // The path is quoted as it stands in the "is invalid!" message, which the failure cases
    // compare in full.
    s->options.dorinfo_name = "C:\\BBS\\DORINFO1.DEF";
    s->caller.first_name = "MARY";
    s->caller.last_name = "JONES";
    s->caller.com_port = std::move(port);
    s->caller.line_settings = std::move(settings);
    return *s;
  }
  std::string Shown() const { return h.LocalTranscript(); }
};

TEST_F(OpenLineTest, LocalLogonsOpenNothing) {
  struct Case {
    const char* what;
    std::string port, kind;
  } cases[] = {{"port COM0", "COM0", ""}, {"connection L with a port", "COM2", "L"}};
  // Either sign is enough for a local logon: port COM0 with no connection kind, or kind L even
  // though COM2 is named. FOSSIL is on and the settings are valid in both, so neither can be what
  // keeps the line shut.
  for (const Case& c : cases) {
    Caller("2400 BAUD,N,8,1", true, c.port);
    s->caller.connection_kind = c.kind;
    EXPECT_FALSE(OpenLine(*s)) << c.what;
    EXPECT_TRUE(s->options.local_mode) << c.what;
    EXPECT_TRUE(s->line.console_session) << c.what;
    EXPECT_FALSE(s->line.port_open) << c.what;
    EXPECT_EQ(s->line.device, nullptr) << c.what;
  }
  // Not even the "Com parameters" line appears for a local logon.
  EXPECT_EQ(Shown(), "");
}

TEST_F(OpenLineTest, FailuresAreShownLocallyAndStopTheDoor) {
  const std::string com = "            Com parameters are >COM1:";
  struct Case {
    const char* what;
    std::string settings;
    bool fossil;
    // The values are installed, highest function and revision. Rows with {} take the default
    // identity, which has to pass the driver checks for the rate, parity, data bits and stop bits
    // rows to reach their own messages.
    FossilDriver::Identity driver;
    std::string shown;
  } cases[] = {
      {"no B", "2400 N,8,1", false, {}, "C:\\BBS\\DORINFO1.DEF is invalid!\n"},
      {"no B with FOSSIL", "2400", true, {}, "C:\\BBS\\DORINFO1.DEF is invalid!\n"},
      {"no driver",
       "2400 BAUD,N,8,1",
       true,
       {false, 0x19, 5},
       "***  FOSSIL driver not installed!  ***\a"},
      {"revision 4",
       "2400 BAUD,N,8,1",
       true,
       {true, 0x19, 4},
       "*** Incompatible FOSSIL driver!  ***\a"},
      {"no block write",
       "2400 BAUD,N,8,1",
       true,
       {true, 0x18, 5},
       "*** Incompatible FOSSIL driver!  ***\a"},
      {"rate",
       "2000 BAUD,N,8,1",
       true,
       {},
       "Internal error in FOSSIL setup - invalid baud rate 2000\n"},
      {"parity",
       "2400 BAUD,M,8,1",
       true,
       {},
       "Internal error in FOSSIL setup - invalid parity M in ,M,8,1\n"},
      {"data bits",
       "2400 BAUD,N,6,1",
       true,
       {},
       "Internal error in FOSSIL setup - invalid databits  6  in ,N,6,1\n"},
      {"stop bits",
       "2400 BAUD,N,8,3",
       true,
       {},
       "Internal error in FOSSIL setup - invalid stop bits 3 in ,N,8,3\n"},
      {"settings cut short",
       "2400 BAUD",
       true,
       {},
       "Internal error in FOSSIL setup - invalid parity  in \n"},
  };
  for (const Case& c : cases) {
    // The transcript and the bell count run on from case to case, so each case is measured from
    // where the last one ended.
    const size_t before = Shown().size();
    const int bells = h.console().screen().bells();
    Caller(c.settings, c.fossil, "COM1", Line::kSerialPort);
    // This has to follow Caller, which makes a new session, and precede OpenLine, which examines
    // the driver.
    s->line.fossil = std::make_unique<FossilDriver>(c.driver);
    // True means the door must stop. False means it goes on, with an open line or as a local
    // session.
    EXPECT_TRUE(OpenLine(*s)) << c.what;
    EXPECT_FALSE(s->line.port_open) << c.what;
    EXPECT_FALSE(s->options.local_mode) << c.what;
    const std::string shown = Shown().substr(before);
    // Position 0 shows that the parameters are displayed before the error, even when they are
    // unusable: settings of "2400" still give ">COM1:2400<  <FOSSIL>" first.
    EXPECT_EQ(shown.find(com + c.settings + (c.fossil ? "<  <FOSSIL>\n" : "<  <BASIC>\n")), 0u)
        << c.what << ": " << shown;
    std::string text = c.shown;
    std::erase(text, '\a');
    EXPECT_NE(shown.find(text), std::string::npos) << c.what << ": " << shown;
    // The transcript has no bells; the screen counts them.
    const bool bell = c.shown.find('\a') != std::string::npos;
    EXPECT_EQ(h.console().screen().bells() - bells, bell ? 1 : 0) << c.what;
    // Only the driver found too old is released here; the others are
    // released by the exit that follows.
    if (c.driver.installed && (c.driver.revision < 5 || c.driver.highest_function < 0x19)) {
      EXPECT_FALSE(s->line.fossil->active(0)) << c.what;
    }
  }
}

TEST_F(OpenLineTest, DeviceThatCannotBeOpenedIsADoorError) {
  struct Case {
    std::string env;
    bool fossil;
    std::string port;
    int code;
    std::string shown;
  } cases[] = {
      {"/nonexistent/ttyS9", false, "COM1", platform::kDeviceUnavailable,
       "Cannot open COM1 (/nonexistent/ttyS9): /nonexistent/ttyS9: No such file or directory"},
      {"fd:x", true, "COM1", platform::kBadFileName,
       "Cannot open COM1 (fd:x): fd:x is not a descriptor"},
      {"", false, "COM3", platform::kBadFileName, "COM3 needs the FOSSIL driver"},
  };
  for (const Case& c : cases) {
    Caller("2400 BAUD,N,8,1", c.fossil, c.port);
    // Replaces the pseudo-terminal's path that Caller has just put in this variable, so that
    // OpenLine meets the bad device.
    h.SetEnv("QPDOOR_COM1", c.env);
    try {
      OpenLine(*s);
      // Reached only if OpenLine returns. These failures must come as a DoorError, unlike the bad
      // settings above, which make it return true.
      ADD_FAILURE() << c.env << ": no error";
    } catch (const platform::DoorError& e) {
      EXPECT_EQ(e.code(), c.code) << c.env;
    }
    EXPECT_NE(Shown().find(c.shown), std::string::npos) << Shown();
  }
}

TEST_F(OpenLineTest, FossilSetsParametersAndFlowControl) {
  struct Case {
    std::string settings;
    bool rts_cts;
    // The parameters byte holds the rate in bits 7-5, parity in 4-3, stop bits in 2 and word
    // length in 1-0. For 2400,E,7,1 that is 101 11 0 10, or 0xBA; for 9600,o,8,2 it is 111 01 1
    // 11, or 0xEF. The flow value gains bit 1 when RTS/CTS is configured, turning 0xF0 into 0xF2.
    uint8_t parameters, flow;
    int tty_rate;
  } cases[] = {
      {"2400 BAUD,E,7,1", false, 0xBA, 0xF0, 2400},
      {"38400 BAUD,N,8,1", true, 0x23, 0xF2, 38400},
      {" 9600 BAUD,o,8,2", false, 0xEF, 0xF0, 9600},
  };
  for (const Case& c : cases) {
    Caller(c.settings, true, "COM1", Line::kSerialPort);
    qptest::Reconfigure(*s, [&](Configuration& config) { config.rts_cts = c.rts_cts; });
    EXPECT_FALSE(OpenLine(*s)) << c.settings;
    EXPECT_TRUE(s->line.port_open);
    EXPECT_EQ(s->line.fossil->parameters(0), c.parameters) << c.settings;
    EXPECT_EQ(s->line.fossil->flow_control(0), c.flow) << c.settings;
    platform::TtySettings t;
    // The tty is read while the line is still open, to show that the settings reached the device
    // and not just the driver's own record.
    ASSERT_TRUE(platform::ReadTtySettings(s->line.device->Fd(), t));
    EXPECT_EQ(t.rate, c.tty_rate) << c.settings;
    EXPECT_EQ(t.rts_cts, c.rts_cts) << c.settings;
    CloseLine(*s);
    EXPECT_FALSE(s->line.port_open);
    EXPECT_FALSE(s->line.fossil->active(0));
    // In the 38400 row this was 0xF2 while the port was open, so closing must also take the
    // RTS/CTS bit back.
    EXPECT_EQ(s->line.fossil->flow_control(0), 0xF0);
  }
  EXPECT_NE(Shown().find("            Com parameters are >COM1:2400 BAUD,E,7,1<  <FOSSIL>\n\n\n\n"),
            std::string::npos)
      << Shown();
}

TEST_F(OpenLineTest, BuiltInRoutinesStepUpTo38400) {
  Caller("38400 BAUD,N,8,1", false);
  EXPECT_FALSE(OpenLine(*s));
  EXPECT_TRUE(s->line.port_open);
  EXPECT_EQ(s->line.port_number, 1);
  // OpenLine cuts the caller's port from "COM1" down to its number.
  EXPECT_EQ(s->caller.com_port, "1");
  EXPECT_EQ(s->line.uart_base, 0x3F8);
  platform::TtySettings t;
  ASSERT_TRUE(platform::ReadTtySettings(s->line.device->Fd(), t));
  EXPECT_EQ(t.rate, 38400);
  platform::Uart& u = *s->line.uart;
  // With DLAB set, the first two registers show the divisor instead of data. 38400 is 115200 / 3,
  // so the low byte at 0x3F8 is 3 and the high byte at 0x3F9 is 0.
  u.Out(0x3FB, u.In(0x3FB) | platform::Uart::kDlab);
  EXPECT_EQ(u.In(0x3F8), 3);
  EXPECT_EQ(u.In(0x3F9), 0);
  EXPECT_NE(Shown().find("            Com parameters are >COM1:38400 BAUD,N,8,1<  <BASIC>\n"),
            std::string::npos);

  RemoteWrite(*s, "to the caller");
  char buf[32] = {};
  // The text is 13 bytes long, and the zeroed buffer supplies the terminator that the string
  // comparison needs.
  ASSERT_EQ(read(pty.master, buf, sizeof buf), 13);
  EXPECT_STREQ(buf, "to the caller");
  // The harness has a caller's end of its own, which must stay silent because the text went to the
  // pseudo-terminal.
  EXPECT_EQ(h.CallerReceived(), "");
}

// A pseudo-terminal is no serial port, named by its path or handed over as
// a descriptor: whatever rate and framing the drop file gives are shown as
// given and the line opens.
TEST_F(OpenLineTest, PseudoTerminalTakesAnyRate) {
  // On a serial port such settings stop the door: "2400" without BAUD is called invalid there, and
  // 2000, M, 6 and 3 are each refused by the FOSSIL setup.
  const char* settings[] = {"3840 BAUD,N,8,1", "0 BAUD,N,8,1", "3840", "0", "2000 BAUD,M,6,3"};
  for (const char* setting : settings) {
    for (bool fossil : {true, false}) {
      for (bool as_descriptor : {false, true}) {
        const std::string what = std::string(setting) + (fossil ? " FOSSIL" : " built-in") +
                                 (as_descriptor ? " fd" : " path");
        const size_t before = Shown().size();
        Caller(setting, fossil);
        if (as_descriptor) {
          // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal.
          const int fd = open(pty.slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
          ASSERT_GE(fd, 0);
          h.SetEnv("QPDOOR_COM1", "fd:" + std::to_string(fd));
        }
        EXPECT_FALSE(OpenLine(*s)) << what << ": " << Shown().substr(before);
        EXPECT_TRUE(s->line.port_open) << what;
        // Searching from the old end and expecting a match exactly there proves that nothing was
        // shown ahead of the parameters in this round.
        EXPECT_EQ(Shown().find(std::string("            Com parameters are >COM1:") + setting +
                                   (fossil ? "<  <FOSSIL>\n" : "<  <BASIC>\n"),
                               before),
                  before)
            << what << ": " << Shown().substr(before);
        CloseLine(*s);
      }
    }
  }
  // A serial port is set to the rate: one Linux has no speed for fails.
  Caller("3840 BAUD,N,8,1", false, "COM1", Line::kSerialPort);
  // The built-in routines throw here, whereas a bad rate under FOSSIL shows an internal error and
  // returns true.
  EXPECT_THROW(OpenLine(*s), platform::DoorError);
  EXPECT_NE(Shown().find("Cannot open COM1 at 3840 BAUD,N,8,1\n"), std::string::npos) << Shown();
}

TEST_F(OpenLineTest, NoCarrierMakesTheSysopLocalAndLeavesOthersToTheCarrierWatch) {
  struct Case {
    const char* what;
    bool fossil;
    std::string first, last;
    bool local;
  } cases[] = {
      {"configured sysop, FOSSIL", true, "SAM", "SYSOP", true},
      {"configured sysop, built-in", false, "SAM", "SYSOP", true},
      {"anonymous sysop", false, "Sysop", "", true},
      {"anyone else", true, "MARY", "JONES", false},
      {"anyone else, built-in", false, "MARY", "JONES", false},
  };
  for (const Case& c : cases) {
    h.ConnectCaller();
    Caller("2400 BAUD,N,8,1", c.fossil);
    // The caller is gone before OpenLine runs, so carrier is already missing when the line is
    // opened.
    h.HangUp();
    // Caller has filled in MARY JONES, so the name under test must be set after it.
    s->caller.first_name = c.first;
    s->caller.last_name = c.last;
    // A lost carrier does not count as a failure for anyone, so OpenLine returns false in every
    // row.
    EXPECT_FALSE(OpenLine(*s)) << c.what;
    EXPECT_EQ(s->options.local_mode, c.local) << c.what;
    EXPECT_EQ(s->line.console_session, c.local) << c.what;
    // For the sysop the port is given up and the session turns local. For others it stays open,
    // which leaves the missing carrier to be noticed later.
    EXPECT_EQ(s->line.port_open, !c.local) << c.what;
    if (c.fossil) {
      EXPECT_EQ(s->line.fossil->active(0), !c.local) << c.what;
    }
  }
}

}  // namespace
