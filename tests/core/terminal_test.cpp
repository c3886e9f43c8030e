// Terminal operations on a remote session whose line is a socket pair.
#include "door/core/terminal.h"

#include <gtest/gtest.h>

#include "door/core/log.h"
#include "door/guards/exits.h"
#include "door/program/startup.h"
#include "tests/support/faults.h"
#include "tests/support/harness.h"

namespace {

// Each test gets a new harness and session. The pointer does not own the session; NewSession hands
// out a reference to one the harness keeps.
struct Remote : ::testing::Test {
  qptest::Harness h;
  Session* s = nullptr;
  void SetUp() override {
    h.ConnectCaller();
    s = &h.NewSession();
    s->SetConfiguration(qptest::SmallConfig());
    s->limits.idle_seconds = 180;
    s->line.port_open = true;
    s->caller.ansi_caller = true;
    RegisterHandlers(*s);
  }
};

// The rows share one session and depend on their order, since what is sent depends on the colours
// already set. Foreground 14 is 8 + 6: bold (1) and yellow (33). 17 is 16 + 1: blinking (5) and
// blue (34). Going from 14 to 17 must switch bold off, so the sequence starts with the reset 0 and
// has to repeat the background 41.
TEST_F(Remote, SetColourSendsTheShortestAnsiSequence) {
  const std::string esc = "\x1b";
  struct Case {
    int fg, bg;
    std::string sent;
  } cases[] = {
      {14, 0, esc + "[0;1;33;40m"},  // nothing set yet
      {15, 0, esc + "[0;1;37;40m"},
      {15, 0, ""},  // same colours: nothing
      {14, 0, esc + "[0;1;33;40m"},
      {14, 4, esc + "[41m"},         // background only
      {17, 4, esc + "[0;5;34;41m"},  // blinking blue
      {32, 0, ""},                   // out of range: no change
      {7, 8, ""},
  };
  for (const auto& c : cases) {
    // Taking the length first lets each row look at its own bytes, so an empty string means that
    // nothing was sent.
    size_t before = h.CallerReceived().size();
    SetColour(*s, c.fg, c.bg);
    EXPECT_EQ(h.CallerReceived().substr(before), c.sent) << c.fg << " on " << c.bg;
  }
  // The two out-of-range rows at the end must leave the last valid colour in place.
  EXPECT_EQ(s->term.current_fg, 17);
}

// kLine adds CR LF after the text, and a CR LF inside the text passes through once. The local
// transcript ends its lines with a bare newline.
TEST_F(Remote, LineModeSendsCrLfAndShowsOneLineLocally) {
  SendText(*s, "abc", SendMode::kLine);
  SendText(*s, "one\r\ntwo", SendMode::kLine);
  EXPECT_EQ(h.CallerReceived(), "abc\r\none\r\ntwo\r\n");
  EXPECT_EQ(h.LocalTranscript(), "abc\none\ntwo\n");
  EXPECT_EQ(h.console().screen().RowText(1), "abc");
  EXPECT_EQ(h.console().screen().RowText(2), "one");
  EXPECT_EQ(h.console().screen().RowText(3), "two");
}

TEST_F(Remote, BellsReachOnlyTheCaller) {
  SendText(*s, "ding\a", SendMode::kEcho);
  EXPECT_EQ(h.CallerReceived(), "ding\a");
  EXPECT_EQ(h.console().screen().bells(), 0);
  // In local mode there is no caller to ring for, so the console sounds the bell itself.
  s->options.local_mode = true;
  SendText(*s, "\a", SendMode::kEcho);
  EXPECT_EQ(h.console().screen().bells(), 1);
}

TEST_F(Remote, PromptIsRememberedAndEraseRubsOut) {
  SendText(*s, "Name? ", SendMode::kPrompt);
  EXPECT_EQ(s->term.current_prompt, "Name? ");
  SendText(*s, "ab", SendMode::kEcho);
  // Erasing "ab" takes two backspaces, two spaces over the letters and two backspaces again. The
  // cursor ends in column 7, just after the six characters of the prompt.
  SendText(*s, "ab", SendMode::kErase);
  EXPECT_EQ(h.CallerReceived(), "Name? ab\b\b  \b\b");
  EXPECT_EQ(h.console().screen().RowText(1), "Name?");
  EXPECT_EQ(h.console().screen().col(), 7);
}

TEST_F(Remote, InputLineEditsAndKeepsOnlyPrintables) {
  // Traced: "ab" loses its b to the backspace, c makes "ac", 0x01 and 0x7f add nothing, d makes
  // "acd", and ^U (0x15) drops the whole line before "xyz" is typed. The literal is split because
  // a "d" directly after \x7f would count as a hex digit.
  h.CallerTypes(
      "ab\bc\x01\x7f"
      "d\x15xyz\r");
  std::string line;
  InputLine(*s, line);
  EXPECT_EQ(line, "xyz");
  // The ^U line is red, the echo yellow; backspace on the caller's screen.
  std::string got = h.CallerReceived();
  EXPECT_NE(got.find("ab\b \bc"), std::string::npos) << got;
  EXPECT_NE(got.find("<DELETED>\r\n"), std::string::npos);
  EXPECT_EQ(s->guards.idle_countdown, 0);
}

// A caller typing a key at a time, each after its echo: the door reads the
// line once a key (after the wait's poll), never to find nothing, whether
// the key is echoed or masked.
TEST_F(Remote, EachKeyTypedAfterTheLastEchoIsReadOnce) {
  auto counted = std::make_unique<qptest::FaultLine>(std::move(s->line.device), UINT64_MAX, [] {});
  // The reference stays good after the move below, since moving a unique_ptr hands over the object
  // without relocating it. The session owns the wrapper from then on.
  qptest::FaultLine& line = *counted;
  s->line.device = std::move(counted);
  for (const bool masked : {false, true}) {
    SendText(*s, "Name: ", SendMode::kPrompt);
    // Taken after the prompt, so that the reads made while sending it are left out of the
    // comparison.
    const long before = line.empty_reads();  // the prompt's look for an XOFF
    // Each answer waits for the echo of the key before it, which spreads the keys over separate
    // reads. They are set up before InputLine because that call returns only once the line is
    // complete.
    h.Answer("Name: ", "h");
    h.Answer(masked ? "*" : "h", "e");
    h.Answer(masked ? "*" : "e", "y");
    h.Answer(masked ? "*" : "y", "\r");
    std::string got;
    InputLine(*s, got, masked);
    EXPECT_EQ(got, "hey");
    EXPECT_EQ(line.empty_reads(), before) << (masked ? "masked" : "echoed");
  }
}

TEST_F(Remote, BackspaceOnAnEmptyLineSendsNothing) {
  h.CallerTypes("\b\r");
  std::string line;
  size_t before = h.CallerReceived().size();
  InputLine(*s, line);
  std::string got = h.CallerReceived().substr(before);
  EXPECT_EQ(got.find('\b'), std::string::npos);
}

// The mask affects the echo alone: six keys show six asterisks, while the returned line holds the
// real text.
TEST_F(Remote, MaskedInputEchoesOneAsteriskPerKey) {
  h.CallerTypes("secret\r");
  std::string line;
  InputLine(*s, line, true);
  EXPECT_EQ(line, "secret");
  EXPECT_EQ(h.CallerReceived().find("secret"), std::string::npos);
  EXPECT_NE(h.CallerReceived().find("******"), std::string::npos);
}

TEST_F(Remote, InputLineWrapsAtTheLimit) {
  // A line that reaches the limit returns without Enter, and the next call starts with what was
  // left over. "the quick " is exactly ten characters with its last space, so the break falls
  // there and "brown" goes to the second call.
  s->term.input_limit = 10;
  h.CallerTypes("the quick brown\r");
  std::string first, second;
  InputLine(*s, first);
  InputLine(*s, second);
  EXPECT_EQ(first, "the quick ");
  EXPECT_EQ(second, "brown");

  // With no space to break at, the line is cut at the limit itself: ten letters, then "k".
  h.CallerTypes("abcdefghijk\r");
  InputLine(*s, first);
  InputLine(*s, second);
  EXPECT_EQ(first, "abcdefghij");
  EXPECT_EQ(second, "k");

  // The part after the break point is rubbed out and carried over.
  h.CallerTypes("hello worlds\r");
  // The tenth character falls inside "worlds". The line goes back to the space, "worl" is carried
  // over, and the letters still to come complete the word.
  InputLine(*s, first);
  InputLine(*s, second);
  EXPECT_EQ(first, "hello ");
  EXPECT_EQ(second, "worlds");
}

// A semicolon in the line makes it the separator, and spaces then belong to the words: "A B;C"
// gives "A B" and "C". Without one the line splits at spaces, and a comma stays inside its word.
// Two separators in a row give an empty word between them.
TEST(SplitWords, FollowsTheSeparatorPreference) {
  struct Case {
    std::string line;
    std::vector<std::string> words;
  } cases[] = {
      {"A,B C", {"A,B", "C"}},  {"A B;C", {"A B", "C"}}, {"", {""}},
      {"A  B", {"A", "", "B"}}, {"M N", {"M", "N"}},     {"a;b;c", {"a", "b", "c"}},
  };
  for (const auto& c : cases) {
    std::array<std::string, 20> w;
    SplitWords(c.line, w);
    for (size_t i = 0; i < c.words.size(); ++i)
      EXPECT_EQ(w[i], c.words[i]) << c.line << " word " << i + 1;
    // Places beyond the last word must be blank.
    for (size_t i = c.words.size(); i < w.size(); ++i) EXPECT_EQ(w[i], "") << c.line;
  }
  std::string many;
  // Twenty-five words meet twenty places. The last place holds one word, not the rest of the line.
  for (int i = 0; i < 25; ++i) many += "w ";
  std::array<std::string, 20> w;
  SplitWords(many, w);
  EXPECT_EQ(w[19], "w");
}

// AskYesNo adds "? " to the text it is given. Blanks around the answer and small letters are
// accepted, and an empty line takes the default passed as the last argument.
TEST_F(Remote, AskYesNoRepeatsUntilYesOrNo) {
  h.CallerTypes("x\r  yes \r");
  EXPECT_TRUE(AskYesNo(*s, "Sure (Y,[N])", "N"));
  // x is no answer: the prompt came twice.
  std::string got = h.CallerReceived();
  size_t first = got.find("Sure (Y,[N])? ");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(got.find("Sure (Y,[N])? ", first + 1), std::string::npos);
  h.CallerTypes("\r");
  EXPECT_FALSE(AskYesNo(*s, "Sure (Y,[N])", "N"));
  h.CallerTypes("n\r");
  EXPECT_FALSE(AskYesNo(*s, "More ([Y],N)", "Y"));
}

// The text before the XOFF moves to the type-ahead, and the block keeps what came after it. Output
// is not held here, because the XON that releases it is already in the same block.
TEST_F(Remote, ReceivedBlockWithXoffAndXon) {
  std::string block =
      "ab\x13"
      "cd\x11"
      "e";
  FilterIncoming(*s, block);
  EXPECT_FALSE(s->term.xoff_active);
  EXPECT_EQ(s->term.type_ahead, "ab");
  EXPECT_EQ(block,
            "cd\x11"
            "e");
  // With no XON behind it, the XOFF holds output, and the bottom row tells the sysop so.
  std::string hold = "\x13";
  FilterIncoming(*s, hold);
  EXPECT_TRUE(s->term.xoff_active);
  EXPECT_EQ(h.console().screen().RowText(25).substr(0, 4), "XOFF");
  // 0x0b is ^K, which asks for the running output to be abandoned.
  std::string abort = "x\x0b";
  FilterIncoming(*s, abort);
  EXPECT_TRUE(s->term.abort_output);
}

TEST_F(Remote, XoffHeldPastTheIdleLimitEndsTheSession) {
  qptest::Harness::End end = h.RunStep([](Session& x) {
    x.session_clock.running = true;
    x.session_clock.last_tick = x.clock.SecondsSinceMidnight();
    // Thirty minutes left rule out the session's own time limit as the reason it ends; the five
    // idle seconds below are what runs out.
    x.session_clock.minutes_left = 30;
    x.limits.idle_seconds = 5;
    StartTimer(x);
    std::string xoff = "\x13";
    FilterIncoming(x, xoff);
    SendText(x, "never sent", SendMode::kLine);
  });
  EXPECT_EQ(end, qptest::Harness::End::kSessionEnd) << h.last_error();
  EXPECT_NE(h.LocalTranscript().find("***  XOFF Timeout  ***"), std::string::npos);
  EXPECT_EQ(h.CallerReceived().find("never sent"), std::string::npos);
  EXPECT_NE(h.ReadFile("qpdoor.log").find("  XOFF Timeout!\r\n"), std::string::npos);
  // The end may come no sooner than the five-second limit and less than three seconds after it.
  EXPECT_GE(h.clock().elapsed(), 5.0);
  EXPECT_LT(h.clock().elapsed(), 8.0);
}

TEST_F(Remote, XonReleasesHeldOutput) {
  std::string xoff = "\x13";
  FilterIncoming(*s, xoff);
  s->session_clock.running = true;
  s->session_clock.last_tick = h.clock().SecondsSinceMidnight();
  s->session_clock.minutes_left = 30;
  StartTimer(*s);
  // The XON has to be arranged beforehand, because SendText does not return while output is held.
  h.OnPrompt("", [&] { h.CallerTypes("\x11"); });
  SendText(*s, "released", SendMode::kLine);
  EXPECT_NE(h.CallerReceived().find("released\r\n"), std::string::npos);
  EXPECT_EQ(s->guards.idle_countdown, 0);
}

TEST_F(Remote, TextFilePausesAfterEveryTwentyOneLines) {
  std::string text;
  for (int i = 1; i <= 45; ++i) text += "line " + std::to_string(i) + "\r\n";
  h.WriteFile("qpinstr.doc", text);
  // The pause throws away what was typed before it: answer each one.
  h.Answer("[Enter] to continue, (E) to end ", "\r");
  h.Answer("[Enter] to continue, (E) to end ", "\r");
  ShowTextFile(*s, "qpinstr.doc");
  std::string got = h.CallerReceived();
  const std::string pause = "[Enter] to continue, (E) to end ";
  // If the first search fails, p1 + 1 wraps to 0 and the second search fails too, so the asserts
  // below can safely come afterwards.
  size_t p1 = got.find(pause), p2 = got.find(pause, p1 + 1);
  ASSERT_NE(p1, std::string::npos);
  ASSERT_NE(p2, std::string::npos);
  EXPECT_EQ(got.find(pause, p2 + 1), std::string::npos);
  EXPECT_LT(got.find("line 21\r\n"), p1);
  EXPECT_GT(got.find("line 22\r\n"), p1);
  EXPECT_LT(got.find("line 42\r\n"), p2);
  EXPECT_GT(got.find("line 43\r\n"), p2);
  EXPECT_NE(got.find("line 45\r\n"), std::string::npos);
}

TEST_F(Remote, EAtThePauseEndsTheListingAndAMissingFileShowsNothing) {
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "row\r\n";
  h.WriteFile("list.doc", text);
  h.Answer("[Enter] to continue, (E) to end ", "e");
  ShowTextFile(*s, "list.doc");
  EXPECT_TRUE(s->term.abort_output);
  size_t before = h.CallerReceived().size();
  ShowTextFile(*s, "missing.doc");
  EXPECT_EQ(h.CallerReceived().size(), before);
}

// No last name is set, which leaves three spaces between the name and the text.
TEST(Log, AnonymousSysopLineHasThreeSpacesBeforeTheText) {
  qptest::Harness h;
  Session& s = h.NewSession();
  s.caller.first_name = "Sysop";
  WriteLog(s, "Logged on");
  EXPECT_EQ(h.ReadFile("qpdoor.log"), "01-31-1992 21:05:09  Sysop   Logged on\r\n");
}

TEST(StatusLine, FieldsAtTheirColumnsAndColours) {
  qptest::Harness h;
  Session& s = h.NewSession();
  s.SetConfiguration(qptest::SmallConfig());
  s.caller.first_name = "John";
  s.caller.last_name = "Smith";
  s.options.local_mode = true;
  s.options.logon_time = "21:05";
  ShowStatusLine(s);
  // The reference follows the live screen, so the loop below sees each new drawing through it.
  const platform::Screen& scr = h.console().screen();
  std::string row = scr.RowText(25);
  EXPECT_EQ(row.substr(5, 10), "John Smith");
  EXPECT_EQ(row.substr(35, 1), "B");
  EXPECT_EQ(row.substr(37, 5), "Local");
  EXPECT_EQ(row.substr(45), "Qupido 0.98a  21:05");
  // At counts columns from 1 while substr counts from 0, so column 6 is the name at offset 5. The
  // mask 0x0f keeps the foreground colour. Column 60 is the time: twelve characters of name and
  // version from column 46, then two spaces.
  EXPECT_EQ(scr.At(25, 6).attr & 0x0f, 15);
  EXPECT_EQ(scr.At(25, 36).attr & 0x0f, 12);
  EXPECT_EQ(scr.At(25, 38).attr & 0x0f, 10);
  EXPECT_EQ(scr.At(25, 46).attr & 0x0f, 13);
  EXPECT_EQ(scr.At(25, 60).attr & 0x0f, 14);
  // The other link kinds.
  struct Case {
    bool local;
    int bbs_type;
    std::string text;
  } cases[] = {{false, 1, "WC!"}, {false, 2, "PCB"}, {false, 0, "Node:3"}};
  // These rows have local mode off, so bbs_type picks the text; type 0 falls back to the node
  // number from node_text.
  for (const auto& c : cases) {
    s.options.local_mode = c.local;
    qptest::Reconfigure(s, [&](Configuration& config) { config.bbs_type = c.bbs_type; });
    s.options.node_text = "3";
    ShowStatusLine(s);
    EXPECT_EQ(scr.RowText(25).substr(37, c.text.size()), c.text);
  }
}

}  // namespace
