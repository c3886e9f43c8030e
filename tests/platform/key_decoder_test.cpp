/*
 * Feeds terminal bytes to a KeyDecoder and compares the keys that come out, written as text by
 * Describe. The decoder keeps an unfinished sequence between calls to Feed, and Flush stands for
 * the pause that settles it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"

namespace platform {
namespace {

// Keys as text: F1, F2, F10 by name, ESC as "esc", CR as "cr", others as is.
std::string Describe(const std::deque<Key>& keys) {
  std::string s;
  for (const Key& k : keys) {
    if (!s.empty()) s += ' ';
    switch (k.kind) {
      case Key::kF1:
        s += "F1";
        break;
      case Key::kF2:
        s += "F2";
        break;
      case Key::kF10:
        s += "F10";
        break;
      case Key::kChar:
        // Control characters get names so that they can be read in a failure message; other
        // characters are added as they are.
        if (k.ch == 27)
          s += "esc";
        else if (k.ch == 13)
          s += "cr";
        else if (k.ch == 8)
          s += "bs";
        else if (k.ch == 127)
          s += "del";
        else
          s += static_cast<char>(k.ch);
    }
  }
  return s;
}

TEST(KeyDecoderTest, Sequences) {
  struct Case {
    std::string bytes;
    std::string keys;
  };
  // Sequences for other keys vanish whole, with no stray letters left over. An ESC followed by
  // something that starts no sequence is a key itself, so ESC x gives two keys.
  const Case cases[] = {
      {"\x1bOP", "F1"},         {"\x1b[11~", "F1"},
      {"\x1b[[A", "F1"},        {"\x1bOQ", "F2"},
      {"\x1b[12~", "F2"},       {"\x1b[[B", "F2"},
      {"\x1b[21~", "F10"},      {"a\x1b[Ab", "a b"},  // arrow key dropped
      {"\x1b[1;5P", ""},        {"\x1b[[C", ""},
      {"\x1bOA", ""},           {"\x1bx", "esc x"},
      {"\x1b\x1bOP", "esc F1"}, {"\r\n\b\x7f", "cr cr bs del"},  // LF taken as Enter
  };
  for (const Case& c : cases) {
    KeyDecoder d;
    std::deque<Key> out;
    d.Feed(c.bytes, out);
    EXPECT_EQ(Describe(out), c.keys) << testing::PrintToString(c.bytes);
    EXPECT_FALSE(d.pending()) << testing::PrintToString(c.bytes);
  }
}

TEST(KeyDecoderTest, SequenceSplitAcrossReads) {
  KeyDecoder d;
  std::deque<Key> out;
  // One byte per call: the five bytes must still make a single F10.
  for (char c : std::string("\x1b[21~")) d.Feed(std::string(1, c), out);
  EXPECT_EQ(Describe(out), "F10");
}

TEST(KeyDecoderTest, LoneEscapeComesWithThePause) {
  KeyDecoder d;
  std::deque<Key> out;
  // A single ESC may be the Escape key or the start of a sequence, so nothing comes out until
  // Flush decides.
  d.Feed("\x1b", out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(d.pending());
  d.Flush(out);
  EXPECT_EQ(Describe(out), "esc");

  out.clear();
  d.Feed("\x1b[1", out);  // cut-off sequence: dropped, not typed
  d.Flush(out);
  EXPECT_EQ(Describe(out), "");
  // Flush must also have forgotten the partial sequence, or this z would be taken as part of it.
  d.Feed("z", out);
  EXPECT_EQ(Describe(out), "z");
}

}  // namespace
}  // namespace platform
