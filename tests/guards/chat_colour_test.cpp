// After a chat the interrupted prompt comes back in its own colour, and the
// half-typed answer in the input colour.
#include <gtest/gtest.h>

#include "door/core/terminal.h"
#include "door/guards/sysop_keys.h"
#include "tests/guards/keys_fixture.h"

namespace qptest {
namespace {

TEST_F(KeysTest, PromptComesBackInItsColourAfterAChat) {
  s->caller.ansi_caller = true;
  StartClock();
  h.CallerTypes("hel");
  h.OnPrompt("hel", [&] { h.SysopPresses(kF10Key); });
  h.OnPrompt("chat mode.", [&] { h.SysopTypes("\x1b"); });
  h.OnPrompt("wherever you were...\r\n", [&] { h.CallerTypes("lo\r"); });
  std::string line;
  ASSERT_EQ(h.RunStep([&](Session& x) {
    SetColour(x, 7, 0);
    SendText(x, "Command? ", SendMode::kPrompt);
    InputLine(x, line);
  }),
            Harness::End::kSessionEnd)
      << h.last_error();
  EXPECT_EQ(line, "hello");
  // The chat gives back the input's colour; the prompt then its own.
  EXPECT_EQ(ReceivedAfter("wherever you were...\r\n"),
            "\x1b[0;1;33;40m\x1b[0;37;40mCommand? \x1b[0;1;33;40mhello\r\n\x1b[0;37;40m");
  // The local screen shows the prompt in colour 7 and the answer in 14.
  const platform::Screen& screen = h.console().screen();
  int row = 0;
  for (int r = 1; r <= 24; ++r)
    if (screen.RowText(r) == "Command? hello") row = r;
  ASSERT_GT(row, 0) << h.LocalTranscript();
  EXPECT_EQ(screen.At(row, 1).attr & 0x0f, 7);
  EXPECT_EQ(screen.At(row, 10).attr & 0x0f, 14);
}

}  // namespace
}  // namespace qptest
