// CP437 and UTF-8: the line translation for UTF-8 callers, and text files
// saved as UTF-8.
#include "platform/charset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/cp437.h"

namespace {

using platform::Cp437ToUtf8Line;
using platform::TextFileToCp437;

std::string Decode(std::initializer_list<std::string_view> pieces) {
  platform::Utf8Decoder d;
  std::string out;
  for (std::string_view p : pieces) d.Feed(p, out);
  return out;
}

TEST(Charset, OutgoingCp437BecomesUtf8AndControlsStay) {
  const struct {
    std::string cp437, utf8;
  } cases[] = {
      {"caf\x82", "caf\xC3\xA9"},                                                // é
      {"\xC9\xCD\xBB", "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97"},                  // ╔═╗
      {"\xB3\xC4\xDA\xBF", "\xE2\x94\x82\xE2\x94\x80\xE2\x94\x8C\xE2\x94\x90"},  // │─┌┐
      {"\xE1\xFF", "\xC3\x9F\xC2\xA0"},  // ß, no-break space
      {"\x1b[0;1;33;40mA\r\n\b \b\a\x0c", "\x1b[0;1;33;40mA\r\n\b \b\a\x0c"},
      {"\x7f", "\x7f"},
  };
  for (const auto& c : cases) EXPECT_EQ(Cp437ToUtf8Line(c.cp437), c.utf8) << c.cp437;
}

TEST(Charset, IncomingUtf8BecomesCp437) {
  EXPECT_EQ(Decode({"caf\xC3\xA9"}), "caf\x82");
  EXPECT_EQ(Decode({"caf\xC3", "\xA9!"}), "caf\x82!");        // split between reads
  EXPECT_EQ(Decode({"\xE2\x95", "\x94"}), "\xC9");            // ╔ in two reads
  EXPECT_EQ(Decode({"\xE2\x82\xAC 5"}), "? 5");               // € is not in CP437
  EXPECT_EQ(Decode({"\xE2\x98\xBA"}), "?");                   // ☺ never becomes ^A
  EXPECT_EQ(Decode({"\xF0\x9F\x98\x80x"}), "?x");             // beyond the BMP
  EXPECT_EQ(Decode({"\x82x"}), "?x");                         // not UTF-8
  EXPECT_EQ(Decode({"\xC3x"}), "?x");                         // cut short
  EXPECT_EQ(Decode({"\xC0\xAF"}), "??");                      // overlong
  EXPECT_EQ(Decode({"\xED\xA0\x80"}), "?");                   // surrogate
  EXPECT_EQ(Decode({"a\r\x13\x11\x0b"}), "a\r\x13\x11\x0b");  // controls pass
}

// Typed by a caller with no setting (other bytes dropped) and with the
// cp437 setting (other bytes kept); each feed a moment apart.
TEST(Charset, TypedUtf8WhateverTheSetting) {
  const struct {
    std::vector<std::string> feeds;
    std::string none, cp437;
  } cases[] = {
      {{"Caf\xC3\xA9 M\xC3\xBCller Stra\xC3\x9F"
        "e"},
       "Caf\x82 M\x81ller Stra\xE1"
       "e",
       "Caf\x82 M\x81ller Stra\xE1"
       "e"},
      {{"\xE2\x95", "\x94\xE2\x96\x88"}, "\xC9\xDB", "\xC9\xDB"},  // ╔█, split
      {{"\xE2\x82\xAC\xF0\x9F\x98\x80"}, "??", "??"},              // € and 😀
      {{"caf\x82 \xE1!"}, "caf !", "caf\x82 \xE1!"},               // CP437 bytes
      {{"\xC3x"}, "x", "\xC3x"},                                   // cut short
      {{"\xC0\xAF\xED\xA0\x80"}, "", "\xC0\xAF\xED\xA0\x80"},      // overlong, surrogate
  };
  for (const auto& c : cases) {
    for (const bool keep : {false, true}) {
      platform::TypedUtf8 typed;
      std::string data;
      double now = 50;
      for (const std::string& feed : c.feeds) {
        typed.Feed(feed, now, keep, data);
        typed.Flush(now, keep, data);
        now += 0.01;
      }
      EXPECT_EQ(data, keep ? c.cp437 : c.none) << c.feeds[0] << " keep " << keep;
    }
  }
  // A lead byte whose rest never comes is given up once its time is up.
  platform::TypedUtf8 typed;
  std::string data;
  typed.Feed("a\xC3", 10, true, data);
  typed.Flush(10 + platform::TypedUtf8::kRestSeconds / 2, true, data);
  EXPECT_EQ(data, "a");
  typed.Flush(10 + platform::TypedUtf8::kRestSeconds, true, data);
  EXPECT_EQ(data, "a\xC3");
  EXPECT_FALSE(typed.pending());
}

TEST(Charset, EveryUpperHalfByteGoesOutAndComesBackTheSame) {
  for (int b = 128; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(Decode({Cp437ToUtf8Line(byte)}), byte) << b;
  }
}

TEST(Charset, TextFilesSavedAsUtf8) {
  std::vector<platform::MissingCharacter> missing;
  EXPECT_EQ(
      TextFileToCp437("? Caf\xC3\xA9\r\n\xE2\x95\x94\xE2\x95\x90\r\n5 \xE2\x82\xAC\r\n", &missing),
      "? Caf\x82\r\n\xC9\xCD\r\n5 ?\r\n");
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0].code, U'\u20AC');
  EXPECT_EQ(missing[0].line, 3);
  EXPECT_EQ(platform::CodePointText(missing[0].code), "U+20AC");

  // A byte-order mark goes; CP437 and plain ASCII files stay as they are.
  EXPECT_EQ(TextFileToCp437("\xEF\xBB\xBFHi \xC3\xA9"), "Hi \x82");
  for (std::string_view same : {"caf\x82\r\n", "\xC9\xCD\xCD\xBB\r\n", "plain ascii\r\n", ""})
    EXPECT_EQ(TextFileToCp437(same), same);
}

}  // namespace

namespace {

// A line that takes at most rooms[k] bytes at its k-th write (then any
// amount) and hands out `incoming` in the pieces given.
class SmallLine : public platform::Line {
 public:
  std::vector<size_t> rooms;
  std::string sent;
  std::vector<std::string> incoming;
  int Fd() const override { return -1; }
  std::string Read(size_t) override {
    if (incoming.empty()) return "";
    std::string next = incoming.front();
    incoming.erase(incoming.begin());
    return next;
  }
  size_t Write(std::string_view data) override {
    size_t room = data.size();
    if (!rooms.empty()) {
      room = rooms.front();
      rooms.erase(rooms.begin());
    }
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

TEST(Charset, Utf8LineCountsTheDoorsBytesAndLosesNoneOnPartWrites) {
  auto inner = std::make_unique<SmallLine>();
  SmallLine& raw = *inner;
  std::unique_ptr<platform::Line> line = platform::MakeUtf8Line(std::move(inner));
  EXPECT_TRUE(platform::IsUtf8Line(*line));
  EXPECT_FALSE(platform::IsUtf8Line(raw));

  // Four bytes of room for the six of "╔═", then none: the second character
  // went out in part, counts as taken, and its rest is held.
  std::string_view text =
      "\xC9\xCD"
      "ab\x82";
  raw.rooms = {4, 0};
  EXPECT_EQ(line->Write(text), 2u);
  EXPECT_EQ(raw.sent, "\xE2\x95\x94\xE2");
  // Still stalled: nothing new is taken, and the held rest goes first.
  raw.rooms = {0};
  EXPECT_EQ(line->Write(text.substr(2)), 0u);
  raw.rooms = {2, 1};
  EXPECT_EQ(line->Write(text.substr(2)), 1u);  // the rest of "═", then "a"
  EXPECT_EQ(line->Write(text.substr(3)), 2u);  // "b" and "é", room again
  EXPECT_EQ(raw.sent,
            "\xE2\x95\x94\xE2\x95\x90"
            "ab\xC3\xA9");

  raw.incoming = {"caf\xC3", "\xA9\r"};
  EXPECT_EQ(line->Read(64), "caf");
  EXPECT_EQ(line->Read(64), "\x82\r");
}

}  // namespace
