// Whether standard I/O belongs to the caller, decided before the console
// takes the terminal.
#include "door/program/stdio_probe.h"

#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace {

TEST(StdioProbe, PortsMappedToStandardIoByNameOrDescriptor) {
  struct Case {
    std::string value;
    bool caller_on_stdio;
  } cases[] = {
      {"stdio", true}, {"fd:0", true},  {"fd:1", true},
      {"fd:2", true},  {"fd:5", false}, {"/dev/ttyS0", false},
  };
  for (const auto& c : cases) {
    qptest::Harness h;
    h.Install();
    h.SetEnv("QPDOOR_COM2", c.value);
    EXPECT_EQ(CallerOnStandardIo(h.NewSession(), ""), c.caller_on_stdio) << c.value;
  }
}

}  // namespace
