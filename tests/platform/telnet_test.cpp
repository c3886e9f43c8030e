// The telnet filter on its own, and the telnet line over a line that takes
// only as much as the test allows.
#include "platform/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::TelnetFilter;
using namespace std::string_literals;

const std::string kIac = "\xFF";

TEST(TelnetFilter, TakesCommandsOutOfTheData) {
  struct Case {
    const char* what;
    std::vector<std::string> feeds;
    std::string data;
  } cases[] = {
      {"plain text", {"hello"}, "hello"},
      {"doubled 0xFF is one data byte",
       {"a\xFF\xFF"
        "b"},
       "a\xFF"
       "b"},
      {"option negotiations", {"\xFF\xFD\x18x\xFF\xFB\x1Fy\xFF\xFE\x01\xFF\xFC\x03"}, "xy"},
      {"commands without option", {"\xFF\xF1n\xFF\xF9o\xFF\xF6p"}, "nop"},
      {"subnegotiation",
       {"\xFF\xFA\x18\x00"
        "ANSI\xFF\xF0ok"s},
       "ok"},
      {"0xFF doubled inside a subnegotiation", {"\xFF\xFA\x18\xFF\xFF\xFF\xF0ok"}, "ok"},
      {"split across reads",
       {"a\xFF", "\xFD",
        "\x01"
        "b\xFF",
        "\xFF"},
       "ab\xFF"},
      {"subnegotiation split", {"\xFF\xFA\x1F\x00"s, "\x50\x00\x18\xFF"s, "\xF0Y"}, "Y"},
      {"CR NUL is CR", {"N\r", std::string(1, '\0') + "x"}, "N\rx"},
      {"CR LF is CR", {"N\r\nY\r\n"}, "N\rY\r"},
      {"CR alone and LF alone stay", {"a\rb\nc"}, "a\rb\nc"},
      {"CR CR", {"\r\r\n"}, "\r\r"},
      {"CR then a command", {"\r\xFF\xFB\x01\n"}, "\r\n"},
      {"unended subnegotiation interrupted by a command",
       {"\xFF\xFA\x18junk\xFF\xFD\x01"
        "data"},
       "data"},
  };
  for (const Case& c : cases) {
    TelnetFilter f;
    std::string got;
    for (const std::string& feed : c.feeds) f.Feed(feed, got);
    EXPECT_EQ(got, c.data) << c.what;
  }
}

TEST(TelnetFilter, SubnegotiationThatNeverEndsIsDroppedAtTheCap) {
  TelnetFilter f;
  std::string got;
  f.Feed("\xFF\xFA\x18", got);
  // Far more than the cap, fed in pieces: nothing is kept, nothing grows.
  for (int i = 0; i < 1000; ++i) f.Feed(std::string(64, 'z'), got);
  EXPECT_EQ(got.find_first_not_of('z'), std::string::npos);
  EXPECT_EQ(got.size(), 1000u * 64 - TelnetFilter::kSubnegotiationCap);
  // And the caller's typing comes through again.
  EXPECT_EQ(f.Feed("Q\r"), "Q\r");
}

TEST(TelnetFilter, EscapeDoublesEveryFF) {
  EXPECT_EQ(platform::TelnetEscape("a\xFF"
                                   "b\xFF\xFF"),
            "a\xFF\xFF"
            "b\xFF\xFF\xFF\xFF");
  EXPECT_EQ(platform::TelnetEscape("\x1b[0;1;33m"), "\x1b[0;1;33m");
}

// A line that takes at most `room` bytes per write and hands out `input`.
struct NarrowLine : platform::Line {
  std::string sent, input;
  size_t room = 1000;
  int Fd() const override { return -1; }
  std::string Read(size_t max) override {
    std::string got = input.substr(0, max);
    input.erase(0, got.size());
    return got;
  }
  size_t Write(std::string_view data) override {
    const size_t n = std::min(room, data.size());
    sent.append(data.substr(0, n));
    return n;
  }
  bool Carrier() override { return true; }
  void SetDtr(bool) override {}
  void PurgeInput() override {}
  void PurgeOutput() override {}
  void Drain() override {}
  void Close() override {}
};

struct TelnetLineTest : ::testing::Test {
  NarrowLine* inner = nullptr;
  std::unique_ptr<platform::Line> line;
  void Make(size_t room) {
    auto narrow = std::make_unique<NarrowLine>();
    narrow->room = room;
    inner = narrow.get();
    line = platform::MakeTelnetLine(std::move(narrow));
  }
  // Hands `data` to the line until all is taken, as the remote writer does.
  void WriteAll(std::string_view data) {
    for (int tries = 0; !data.empty() && tries < 100; ++tries)
      data.remove_prefix(line->Write(data));
    EXPECT_TRUE(data.empty());
  }
};

TEST_F(TelnetLineTest, GreetsOnceAndDoublesFFWhateverTheLineTakes) {
  for (size_t room : {1, 2, 3, 1000}) {
    Make(room);
    WriteAll("x\xFF\xFFy\xFF");
    EXPECT_EQ(inner->sent, std::string(platform::kTelnetGreeting) + "x\xFF\xFF\xFF\xFFy\xFF\xFF")
        << room;
  }
}

TEST_F(TelnetLineTest, ReadsOnlyData) {
  Make(1000);
  inner->input = "\xFF\xFD\x01\xFF\xFD\x03";  // commands only
  EXPECT_EQ(line->Read(64), "");
  inner->input = "\xFF\xFB\x18Y\r\n";
  EXPECT_EQ(line->Read(64), "Y\r");
  // One byte at a time, as the built-in routines read.
  inner->input = "\xFF\xFF\xFF\xFD\x01Z";
  EXPECT_EQ(line->Read(1), "\xFF");
  EXPECT_EQ(line->Read(1), "Z");
}

}  // namespace

namespace {

// Watching, the default on a handed-over socket: Synchronet's passthru
// carries no telnet and must get none; a raw telnet socket shows itself by
// its first command.
TEST(TelnetFilter, WatchingTakesIacAsACommandOnlyBeforeACommandByte) {
  struct Case {
    const char* what;
    std::vector<std::string> feeds;
    std::string data;
    bool spoken;
  } cases[] = {
      {"plain text", {"hello\r\n"}, "hello\r", false},
      {"0xFF before ordinary bytes is data",
       {"a\xFFz\xFF"
        "b"},
       "a\xFFz\xFF"
       "b",
       false},
      {"0xFF 0xFF before any command stays two bytes",
       {"\xFF\xFF", "a"},
       "\xFF\xFF"
       "a",
       false},
      {"a negotiation makes it telnet", {"\xFF\xFD\x01x\xFF\xFFy"}, "x\xFFy", true},
      {"split IAC",
       {"a\xFF",
        "\xFB\x01"
        "b"},
       "ab",
       true},
      {"window size subnegotiation",
       {"\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0"
        "Y"s},
       "Y",
       true},
  };
  for (const Case& c : cases) {
    TelnetFilter f(true);
    std::string data;
    for (const std::string& feed : c.feeds) f.Feed(feed, data);
    EXPECT_EQ(data, c.data) << c.what;
    EXPECT_EQ(f.spoken(), c.spoken) << c.what;
  }
}

TEST_F(TelnetLineTest, WatchingSendsNothingOfItsOwnUntilTheCallerSpeaksTelnet) {
  auto narrow = std::make_unique<NarrowLine>();
  narrow->room = 1000;
  inner = narrow.get();
  line = platform::MakeWatchingTelnetLine(std::move(narrow));
  WriteAll("x\xFFy");
  EXPECT_EQ(inner->sent, "x\xFFy");  // no greeting, 0xFF not doubled
  inner->input = "\xFF\xFC\x01N";
  EXPECT_EQ(line->Read(64), "N");
  WriteAll("\xFF");
  EXPECT_EQ(inner->sent, "x\xFFy\xFF\xFF");
}

}  // namespace
