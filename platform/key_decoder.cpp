#include <string_view>

#include "platform/console.h"

namespace platform {

namespace {

constexpr char kEsc = 27;

struct KeySequence {
  std::string_view bytes;
  Key::Kind kind;
};

// Function keys as xterm, VT220, rxvt and the Linux console send them.
constexpr KeySequence kSequences[] = {
    {"\x1bOP", Key::kF1},    {"\x1bOQ", Key::kF2},  {"\x1b[11~", Key::kF1}, {"\x1b[12~", Key::kF2},
    {"\x1b[21~", Key::kF10}, {"\x1b[[A", Key::kF1}, {"\x1b[[B", Key::kF2},
};

// Length of the escape sequence at the start of buf, 0 when it is not
// complete yet. buf starts with ESC and has at least two bytes.
size_t SequenceLength(std::string_view buf) {
  if (buf[1] == 'O') {
    if (buf.size() < 3) return 0;
    return buf[2] >= 0x40 && buf[2] <= 0x7E ? 3 : 2;
  }
  // buf[1] == '['
  if (buf.size() < 3) return 0;
  if (buf[2] == '[') return buf.size() >= 4 ? 4 : 0;  // Linux console F1-F5
  // CSI: parameter and intermediate bytes, then one final byte. A byte that
  // cannot be part of a sequence ends it where it stands.
  for (size_t i = 2; i < buf.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(buf[i]);
    if (c >= 0x40 && c <= 0x7E) return i + 1;
    if (c < 0x20 || c > 0x3F) return i;
  }
  return 0;
}

void Deliver(unsigned char c, std::deque<Key>& out) {
  if (c == '\n') c = '\r';
  out.push_back(Key{Key::kChar, c});
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, std::deque<Key>& out) {
  buf_.append(bytes);
  size_t pos = 0;
  while (pos < buf_.size()) {
    std::string_view rest(buf_.data() + pos, buf_.size() - pos);
    if (rest[0] != kEsc) {
      Deliver(static_cast<unsigned char>(rest[0]), out);
      ++pos;
      continue;
    }
    if (rest.size() == 1) break;  // a lone ESC or the start of a sequence
    if (rest[1] != '[' && rest[1] != 'O') {
      // ESC and then an ordinary key: both are keys of their own.
      out.push_back(Key{Key::kChar, 27});
      ++pos;
      continue;
    }
    size_t len = SequenceLength(rest);
    if (len == 0) {
      // An unfinished sequence that grows without end is noise, not a key.
      if (rest.size() > 32) pos = buf_.size();
      break;
    }
    for (const auto& seq : kSequences)
      if (rest.substr(0, len) == seq.bytes) out.push_back(Key{seq.kind, 0});
    pos += len;  // known or not, the whole sequence is used up
  }
  buf_.erase(0, pos);
}

void KeyDecoder::Flush(std::deque<Key>& out) {
  // A lone ESC is a key, and so is ESC followed by "[" or "O" with nothing
  // after it (Alt-[ or Alt-O); a longer unfinished sequence is dropped.
  if (buf_.size() <= 2) {
    for (char c : buf_) out.push_back(Key{Key::kChar, static_cast<unsigned char>(c)});
  }
  buf_.clear();
}

}  // namespace platform
