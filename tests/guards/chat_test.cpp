// The sysop's chat (F10): its greeting, the shared chat line with its word
// wrap, how it ends, and how it fits between the door's output and input.
#include <gtest/gtest.h>

#include "door/core/terminal.h"
#include "door/guards/sysop_keys.h"
#include "tests/guards/keys_fixture.h"

namespace qptest {
namespace {

constexpr const char* kGreeting = "Hi, Mary, this is Sam Sysop and we're in chat mode.\r\n\r\n";
constexpr const char* kLeaving = "\r\nLeaving chat and returning to wherever you were...\r\n";

using ChatTest = KeysTest;

TEST_F(ChatTest, GreetsLogsAndEndsOnlyOnTheLocalEscape) {
  s->guards.idle_countdown = 0;
  // A second F10 in the chat is lost; the local ESC ends it.
  h.OnPrompt(kGreeting, [&] {
    h.SysopPresses(kF10Key);
    h.SysopTypes("\x1b");
  });
  ASSERT_EQ(h.RunStep([](Session& x) { SysopChat(x); }), Harness::End::kSessionEnd)
      << h.last_error();

  const std::string got = h.CallerReceived();
  EXPECT_EQ(got, std::string("\r\n") + kGreeting + kLeaving);
  // The reminder is the sysop's alone, in white.
  const platform::Screen& screen = h.console().screen();
  int reminder = 0;
  for (int row = 1; row <= 24; ++row) {
    if (screen.RowText(row) == "[ESC] to abort chat") reminder = row;
  }
  ASSERT_GT(reminder, 0) << h.LocalTranscript();
  EXPECT_EQ(screen.At(reminder, 1).attr & 0x0f, 15);
  EXPECT_EQ(screen.At(reminder + 2, 1).attr & 0x0f, 11);  // the greeting
  EXPECT_NE(h.ReadFile("qpdoor.log").find("  Sysop initiated chat\r\n"), std::string::npos);

  EXPECT_TRUE(s->term.redisplay_needed);
  EXPECT_FALSE(s->sysop.in_chat);
  EXPECT_TRUE(s->events.enabled[static_cast<int>(Event::kF10)]);
  EXPECT_EQ(s->guards.idle_countdown, 0);  // was not counting before the chat
}

TEST_F(ChatTest, ChatLineWrapsAtTheLastBreakBeforeColumn73) {
  const std::string sentence =
      "Tell me about yourself, what do you like to do on a long and rainy Sunday afternoon?";
  const struct {
    std::string typed;
    std::vector<std::string> shown;
  } cases[] = {
      {std::string(73, 'a'), {std::string(72, 'a'), "a"}},
      {sentence,
       {"Tell me about yourself, what do you like to do on a long and rainy", "Sunday afternoon?"}},
      {std::string(69, 'x') + "-abcd", {std::string(69, 'x') + "-", "abcd"}},
      {"hi\rthere", {"hi", "there"}},
      {"abc\bd\x7f"
       "e",
       {"abe"}},
      // The caller's ESC is a control character like any other: ignored.
      {"a\x1b\x01"
       "b",
       {"ab"}},
  };
  for (const auto& c : cases) {
    const size_t before = h.CallerReceived().size();
    h.CallerTypes(c.typed);
    h.OnPrompt("", [&] { h.SysopTypes("\x1b"); });
    ASSERT_EQ(h.RunStep([](Session& x) { SysopChat(x); }), Harness::End::kSessionEnd)
        << h.last_error();
    const std::string got = h.CallerReceived().substr(before);
    const size_t from = got.find(kGreeting);
    const size_t to = got.find(kLeaving);
    ASSERT_NE(from, std::string::npos) << c.typed;
    ASSERT_NE(to, std::string::npos) << c.typed;
    const size_t start = from + std::string(kGreeting).size();
    EXPECT_EQ(TerminalLines(got.substr(start, to - start)), c.shown) << c.typed;
  }
}

TEST_F(ChatTest, F10IsHeldWhileTextGoesOutAndRunsAfterIt) {
  h.SysopPresses(kF10Key);
  h.OnPrompt(kGreeting, [&] { h.SysopTypes("\x1b"); });
  ASSERT_EQ(h.RunStep([](Session& x) { SendText(x, "Some output", SendMode::kLine); }),
            Harness::End::kSessionEnd)
      << h.last_error();
  const std::string got = h.CallerReceived();
  const size_t output = got.find("Some output\r\n");
  const size_t chat = got.find(kGreeting);
  ASSERT_NE(output, std::string::npos);
  ASSERT_NE(chat, std::string::npos);
  EXPECT_LT(output, chat);
}

TEST_F(ChatTest, HalfTypedCommandComesBackAfterTheChat) {
  StartClock();
  h.CallerTypes("hel");
  h.OnPrompt("Command? hel", [&] { h.SysopPresses(kF10Key); });
  h.OnPrompt(kGreeting, [&] { h.SysopTypes("\x1b"); });
  h.OnPrompt(kLeaving, [&] { h.CallerTypes("lo\r"); });
  std::string line;
  ASSERT_EQ(h.RunStep([&](Session& x) {
    SendText(x, "Command? ", SendMode::kPrompt);
    InputLine(x, line);
  }),
            Harness::End::kSessionEnd)
      << h.last_error();
  EXPECT_EQ(line, "hello");
  EXPECT_EQ(ReceivedAfter(kLeaving), "Command? hello\r\n");
  // The input's idle countdown runs again in full and stops with the line.
  EXPECT_EQ(s->guards.idle_countdown, 0);
}

// The chat that a prompt's own output held runs when the prompt is out,
// just before the input starts: the caller gets the prompt again.
TEST_F(ChatTest, ChatRightAfterThePromptShowsThePromptAgain) {
  h.SysopPresses(kF10Key);
  h.OnPrompt(kGreeting, [&] { h.SysopTypes("\x1b"); });
  h.OnPrompt(kLeaving, [&] { h.CallerTypes("x\r"); });
  std::string line;
  ASSERT_EQ(h.RunStep([&](Session& x) {
    SendText(x, "Command? ", SendMode::kPrompt);
    InputLine(x, line);
  }),
            Harness::End::kSessionEnd)
      << h.last_error();
  EXPECT_EQ(ReceivedAfter(kLeaving), "Command? x\r\n");
}

TEST_F(ChatTest, F1EndsTheSessionWithoutAWordToTheCaller) {
  h.OnPrompt("Command? ", [&] { h.SysopPresses(kF1Key); });
  std::string line;
  EXPECT_EQ(h.RunStep([&](Session& x) {
    SendText(x, "Command? ", SendMode::kPrompt);
    InputLine(x, line);
  }),
            Harness::End::kSessionEnd);
  EXPECT_EQ(h.CallerReceived(), "Command? ");
  EXPECT_FALSE(s->line.port_open);
}

}  // namespace
}  // namespace qptest
