// A caller's line that delivers the fuzz input in pieces, one piece per
// read, takes everything sent, and hangs up when the input is used up.
// It has no descriptor: the door's waits end at the next tick of the fake
// clock, so every read brings the next piece.
#pragma once

#include <string>
#include <string_view>

#include "platform/line.h"

namespace qpfuzz {

class ByteLine : public platform::Line {
 public:
  // Piece lengths come from the input itself: each piece is preceded by
  // one byte giving its length (1-16).
  explicit ByteLine(std::string_view input) : input_(input) {}

  int Fd() const override { return -1; }
  // Every other read finds nothing, so that one poll of the door takes one
  // piece: the caller types while the door works.
  std::string Read(size_t max) override {
    gap_ = !gap_;
    if (input_.empty() || !gap_) return "";
    size_t n = static_cast<unsigned char>(input_[0]) % 16 + 1;
    input_.remove_prefix(1);
    n = std::min({n, max, input_.size()});
    std::string piece(input_.substr(0, n));
    input_.remove_prefix(n);
    return piece;
  }
  size_t Write(std::string_view data) override { return data.size(); }
  bool Carrier() override { return !input_.empty(); }
  void SetDtr(bool) override {}
  void PurgeInput() override {}
  void PurgeOutput() override {}
  void Drain() override {}
  void Close() override { input_ = {}; }

 private:
  std::string_view input_;
  bool gap_ = false;
};

}  // namespace qpfuzz
