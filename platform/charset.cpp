#include "platform/charset.h"

#include <cstdio>

#include "platform/cp437.h"

namespace platform {

namespace {

constexpr char kUnknown = '?';
constexpr char32_t kByteOrderMark = 0xFEFF;

// Length of the sequence a lead byte starts (0: not a lead byte). Overlong
// two-byte leads (C0, C1) and leads beyond U+10FFFF (F5-FF) are refused.
int SequenceLength(unsigned char c) {
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}

bool Acceptable(char32_t u, int length) {
  static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  return u >= kLeast[length] && u <= 0x10FFFF && (u < 0xD800 || u > 0xDFFF);
}

// Decodes whole valid text: every code point in order, or false at the first
// fault.
template <typename Visit>
bool DecodeAll(std::string_view bytes, Visit visit) {
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const int length = SequenceLength(lead);
    if (length == 0 || i + static_cast<size_t>(length) > bytes.size()) return false;
    char32_t u = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      const auto c = static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]);
      if ((c & 0xC0) != 0x80) return false;
      u = u << 6 | (c & 0x3F);
    }
    if (!Acceptable(u, length)) return false;
    visit(u);
    i += static_cast<size_t>(length);
  }
  return true;
}

class Utf8Line : public Line {
 public:
  explicit Utf8Line(std::unique_ptr<Line> inner) : inner_(std::move(inner)) {}

  int Fd() const override { return inner_->Fd(); }

  std::string Read(size_t max) override {
    std::string cp437;
    decoder_.Feed(inner_->Read(max), cp437);
    return cp437;
  }

  // Taken is counted in the door's bytes, so a line that takes only part
  // behaves as it does without translation. A character whose UTF-8 went
  // out only in part counts as taken: the rest of it is held here and goes
  // first, before anything new.
  size_t Write(std::string_view data) override {
    if (!FlushPending()) return 0;
    const std::string utf8 = Cp437ToUtf8Line(data);
    size_t sent = inner_->Write(utf8);
    size_t taken = 0, covered = 0;
    while (taken < data.size() && covered < sent) {
      const auto c = static_cast<unsigned char>(data[taken++]);
      covered += c < 128 ? 1 : EncodeUtf8(Cp437Unicode(c)).size();
    }
    if (covered > sent) {
      pending_ = utf8.substr(sent, covered - sent);
      FlushPending();
    }
    return taken;
  }

  bool Carrier() override { return inner_->Carrier(); }
  void SetDtr(bool on) override { inner_->SetDtr(on); }
  void PurgeInput() override {
    decoder_ = Utf8Decoder();
    inner_->PurgeInput();
  }
  void PurgeOutput() override {
    pending_.clear();
    inner_->PurgeOutput();
  }
  void Drain() override {
    // A line that takes nothing for a while has a caller who has gone.
    for (int tries = 0; !pending_.empty() && tries < 100 && inner_->Carrier(); ++tries) {
      FlushPending();
      if (!pending_.empty()) inner_->Drain();
    }
    inner_->Drain();
  }
  void Close() override {
    pending_.clear();
    inner_->Close();
  }
  bool IsPort() const override { return inner_->IsPort(); }

 private:
  bool FlushPending() {
    if (!pending_.empty()) pending_.erase(0, inner_->Write(pending_));
    return pending_.empty();
  }

  std::unique_ptr<Line> inner_;
  Utf8Decoder decoder_;
  std::string pending_;
};

}  // namespace

std::string Cp437ToUtf8Line(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char ch : cp437) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 128)
      out += ch;
    else
      out += EncodeUtf8(Cp437Unicode(c));
  }
  return out;
}

void Utf8Decoder::Feed(std::string_view utf8, std::string& cp437) {
  for (char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if (missing_ > 0) {
      if ((c & 0xC0) == 0x80) {
        code_ = code_ << 6 | (c & 0x3F);
        if (--missing_ == 0) {
          const int b = Acceptable(code_, length_) ? Cp437FromUnicode(code_) : -1;
          cp437 += b < 0 ? kUnknown : static_cast<char>(b);
        }
        continue;
      }
      // Cut short: the sequence so far is one unknown character, and this
      // byte starts afresh.
      missing_ = 0;
      cp437 += kUnknown;
    }
    const int length = SequenceLength(c);
    if (length == 1) {
      cp437 += ch;
    } else if (length == 0) {
      cp437 += kUnknown;
    } else {
      length_ = length;
      missing_ = length - 1;
      code_ = c & (0x7F >> length);
    }
  }
}

void TypedUtf8::Feed(std::string_view received, double now, bool keep_other_bytes,
                     std::string& data) {
  for (const char ch : received) {
    const auto c = static_cast<unsigned char>(ch);
    if (!held_.empty() && (c & 0xC0) != 0x80) GiveUp(keep_other_bytes, data);
    if (!held_.empty()) {
      held_ += ch;
      if (held_.size() < length_) continue;
      int b = -1;
      // Overlong forms and surrogates are no character.
      if (!DecodeAll(held_, [&](char32_t u) { b = Cp437FromUnicode(u); })) {
        GiveUp(keep_other_bytes, data);
        continue;
      }
      data += b < 0 ? kUnknown : static_cast<char>(b);
      held_.clear();
      continue;
    }
    const int length = SequenceLength(c);
    if (length == 1) {
      data += ch;
    } else if (length > 1) {
      held_ = ch;
      length_ = static_cast<size_t>(length);
      since_ = now;
    } else if (keep_other_bytes) {
      data += ch;
    }
  }
}

void TypedUtf8::Flush(double now, bool keep_other_bytes, std::string& data) {
  // The clock runs back across midnight: the sequence is old then.
  if (!held_.empty() && (now < since_ || now - since_ >= kRestSeconds))
    GiveUp(keep_other_bytes, data);
}

void TypedUtf8::GiveUp(bool keep_other_bytes, std::string& data) {
  if (keep_other_bytes) data += held_;
  held_.clear();
}

bool IsUtf8Text(std::string_view bytes) {
  bool beyond_ascii = false;
  return DecodeAll(bytes, [&](char32_t u) { beyond_ascii |= u >= 128; }) && beyond_ascii;
}

std::string TextFileToCp437(std::string_view bytes, std::vector<MissingCharacter>* missing) {
  if (!IsUtf8Text(bytes)) return std::string(bytes);
  std::string out;
  int line = 1;
  bool first = true;
  DecodeAll(bytes, [&](char32_t u) {
    const bool mark = first && u == kByteOrderMark;
    first = false;
    if (mark) return;
    if (u == '\n') ++line;
    const int b = Cp437FromUnicode(u);
    if (b >= 0) {
      out += static_cast<char>(b);
      return;
    }
    out += kUnknown;
    if (missing) missing->push_back({u, line});
  });
  return out;
}

std::string CodePointText(char32_t u) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(u));
  return buf;
}

std::unique_ptr<Line> MakeUtf8Line(std::unique_ptr<Line> inner) {
  return std::make_unique<Utf8Line>(std::move(inner));
}

bool IsUtf8Line(const Line& line) { return dynamic_cast<const Utf8Line*>(&line) != nullptr; }

}  // namespace platform
