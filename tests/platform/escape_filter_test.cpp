// The caller's escape sequences taken whole out of his input, alone and in
// a session: cursor and function keys are never text and never sysop keys;
// a lone ESC stays a key once its short time is up on the door's clock.
#include "platform/escape_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/core/line_primitives.h"
#include "tests/support/harness.h"

namespace {

using platform::EscapeFilter;

TEST(EscapeFilter, TakesSequencesWhole) {
  struct Case {
    const char* what;
    std::vector<std::string> feeds;  // each a moment apart (0.01 s)
    std::string data;
  } cases[] = {
      {"plain text", {"hello\r"}, "hello\r"},
      {"cursor keys", {"\x1b[A\x1b[B\x1b[C\x1b[Dx"}, "x"},
      {"SS3 cursor and F1-F4", {"\x1bOA\x1bOP\x1bOQ\x1bORy\x1bOS"}, "y"},
      {"VT220 keys with numbers", {"\x1b[21~\x1b[3~\x1b[1~\x1b[11~z"}, "z"},
      {"modifiers", {"\x1b[1;5A\x1b[15;2~\x1bO2P."}, "."},
      {"Linux console F1", {"\x1b[[A\x1b[[E!"}, "!"},
      {"split across reads", {"a\x1b", "[", "2", "1~b"}, "ab"},
      {"ESC and an ordinary key: both are keys", {"\x1bx"}, "\x1bx"},
      {"ESC ESC [A: one lone ESC", {"\x1b\x1b[A"}, "\x1b"},
      {"a control byte ends a sequence where it stands", {"\x1b[2\rN"}, "\rN"},
      {"long parameters", {"\x1b[" + std::string(40, '1') + "ZY"}, "Y"},
      {"doorway F1, F2, F10", {std::string("a\0;\0<\0Db", 8)}, "ab"},
      {"doorway key split across reads", {std::string("a\0", 2), "Db"}, "ab"},
      {"doorway scan codes that look like keys", {std::string("\0\r\0\x1b\0\x85x", 7)}, "x"},
      {"telnet CR NUL is a line end", {std::string("a\r\0b", 4)}, "a\rb"},
  };
  for (const Case& c : cases) {
    EscapeFilter f;
    std::string data;
    double now = 100;
    for (const std::string& feed : c.feeds) {
      f.Feed(feed, now, data);
      f.Flush(now, data);
      now += 0.01;
    }
    EXPECT_EQ(data, c.data) << c.what;
  }
}

TEST(EscapeFilter, LoneEscapeIsAKeyOnceItsTimeIsUp) {
  EscapeFilter f;
  std::string data;
  f.Feed("\x1b", 10.0, data);
  f.Flush(10.0 + EscapeFilter::kLoneEscSeconds / 2, data);
  EXPECT_EQ(data, "");
  EXPECT_TRUE(f.pending());
  f.Flush(10.0 + EscapeFilter::kLoneEscSeconds, data);
  EXPECT_EQ(data, "\x1b");
  EXPECT_FALSE(f.pending());
  // A "[" that comes after the pause is typed, not the start of a sequence.
  f.Feed("\x1b", 20.0, data);
  f.Feed("[A", 20.0 + EscapeFilter::kLoneEscSeconds, data);
  EXPECT_EQ(data, "\x1b\x1b[A");
  // Across midnight the clock runs back: the ESC is old, not new.
  f.Feed("\x1b", 86399.9, data);
  f.Flush(0.2, data);
  EXPECT_EQ(data, "\x1b\x1b[A\x1b");
}

// Through the door's line: what the caller typed as the door reads it.
TEST(EscapeFilter, OnTheCallersLine) {
  qptest::Harness h;
  h.Install();
  h.ConnectCaller();
  Session& s = h.NewSession();
  s.line.port_open = true;
  h.CallerTypes("\x1bOQ\x1b[21~N\x1b[A\r");
  std::string got;
  for (std::string block; !(block = RemoteRead(s, 64)).empty();) got += block;
  EXPECT_EQ(got, "N\r");
  h.CallerTypes("\x1b");
  EXPECT_EQ(RemoteRead(s, 64), "");
  h.clock().Advance(EscapeFilter::kLoneEscSeconds);
  EXPECT_EQ(RemoteRead(s, 64), "\x1b");
}

// A caller on the line, handed over by a DORINFO1.DEF; instructions of
// 30 lines (a page pause after the 21st) when long_instructions.
void CallerOnDorinfo(qptest::Harness& h, bool long_instructions) {
  Configuration c = qptest::SmallConfig();
  c.bbs_type = 0;
  h.Install(c);
  if (long_instructions) {
    std::string doc;
    for (int i = 1; i <= 30; ++i) doc += "Line " + std::to_string(i) + "\r\n";
    h.WriteFile("qpinstr.doc", doc);
  }
  h.ConnectCaller();
  h.WriteFile(
      "DORINFO1.DEF",
      "EXAMPLE BBS\r\nSAM\r\nSYSOP\r\nCOM1\r\n2400 BAUD,N,8,1\r\n0\r\nMARY\r\nJONES\r\nPARIS\r\n"
      "0\r\n50\r\n30\r\n");
}

// A whole session: arrow and function keys at a prompt change nothing.
TEST(EscapeFilter, CallersKeysAtThePromptsAreIgnored) {
  qptest::Harness h;
  CallerOnDorinfo(h, false);
  h.Answer("Would you like instructions ([Y],N)? ", "\x1bOP\x1bOQ\x1b[21~\x1b[AN\x1b[D\r");
  h.Answer("Qupido Command ", "\x1b[3~Q\x1bOH Y\r");
  const qptest::Harness::End end = h.Run("");
  ASSERT_EQ(end, qptest::Harness::End::kSessionEnd) << h.last_error();
  const std::string got = h.CallerReceived();
  EXPECT_NE(got.find("Would you like instructions ([Y],N)? N\r\n"), std::string::npos) << got;
  EXPECT_NE(got.find("Returning to EXAMPLE BBS"), std::string::npos) << got;
  EXPECT_EQ(got.find("is not a correct choice"), std::string::npos) << got;
  EXPECT_EQ(got.find("Sysop is exiting"), std::string::npos) << got;
}

// A lone ESC from the caller is a key as before: at a page pause it goes on
// with the listing, half a second later on the door's clock. Cursor keys
// there are no key at all.
TEST(EscapeFilter, CallersLoneEscapeStillGoesOnAtAPagePause) {
  qptest::Harness h;
  CallerOnDorinfo(h, true);
  h.Answer("Would you like instructions ([Y],N)? ", "N\r");
  h.Answer("Qupido Command ", "I\r");
  h.Answer("[Enter] to continue, (E) to end ", "\x1b[B\x1b[6~\x1b");
  h.Answer("Qupido Command ", "Q Y\r");
  ASSERT_EQ(h.Run(""), qptest::Harness::End::kSessionEnd) << h.last_error();
  EXPECT_EQ(h.pending_steps(), 0u);
  const std::string got = h.CallerReceived();
  const size_t pause = got.find("[Enter] to continue, (E) to end ");
  ASSERT_NE(pause, std::string::npos) << got;
  EXPECT_NE(got.find("Line 30\r\n", pause), std::string::npos) << got;
  EXPECT_EQ(got.find("[Enter] to continue", pause + 1), std::string::npos) << got;
}

// A BBS terminal's doorway F1, F2 and F10 (NUL and the scan code) at a
// line prompt and at a page pause: nothing typed, nothing done.
TEST(EscapeFilter, DoorwayKeysAtLineAndKeyPromptsAreNoKeys) {
  qptest::Harness h;
  CallerOnDorinfo(h, true);
  const std::string f1_f2_f10("\0;\0<\0D", 6);
  h.Answer("Would you like instructions ([Y],N)? ", f1_f2_f10 + "Y" + f1_f2_f10 + "\r");
  // At the pause the doorway keys must not count as the key that goes on.
  h.Answer("[Enter] to continue, (E) to end ", f1_f2_f10);
  h.Answer("Qupido Command ", "Q Y\r");
  // The caller never pressed a key at the pause: the door waits there until
  // the idle limit ends the call.
  h.Run("");
  EXPECT_EQ(h.pending_steps(), 1u);
  const std::string got = h.CallerReceived();
  EXPECT_NE(got.find("No keyboard response"), std::string::npos) << got;
  EXPECT_NE(got.find("Would you like instructions ([Y],N)? Y\r\n"), std::string::npos) << got;
  EXPECT_EQ(got.find("Line 22"), std::string::npos) << got;
  EXPECT_EQ(got.find("is not a correct choice"), std::string::npos) << got;
  EXPECT_EQ(got.find("Sysop is exiting"), std::string::npos) << got;
  EXPECT_EQ(h.LocalTranscript().find("Chat"), std::string::npos);
}

}  // namespace
