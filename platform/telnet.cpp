#include "platform/telnet.h"

namespace platform {

namespace {

constexpr unsigned char kIac = 255;
constexpr unsigned char kSb = 250;
constexpr unsigned char kSe = 240;
constexpr unsigned char kWill = 251;
constexpr unsigned char kDont = 254;

// Reads that hold only commands yield no data; this many are tried in one
// Read before it reports that nothing is waiting.
constexpr int kReadTries = 16;

class TelnetLine final : public Line {
 public:
  TelnetLine(std::unique_ptr<Line> inner, bool watching)
      : inner_(std::move(inner)), filter_(watching), pending_(watching ? "" : kTelnetGreeting) {
    SendPending();
  }
  ~TelnetLine() override { Close(); }

  int Fd() const override { return inner_->Fd(); }

  std::string Read(size_t max) override {
    std::string data;
    for (int i = 0; i < kReadTries && data.empty() && max > 0; ++i) {
      const std::string raw = inner_->Read(max);
      if (raw.empty()) break;
      filter_.Feed(raw, data);
    }
    return data;
  }

  // Reports how much of `data` went out. When the line takes only the first
  // byte of a doubled 0xFF, the second is tried at once and otherwise waits
  // in pending_ to go first next time, so the caller never sees a lone IAC.
  size_t Write(std::string_view data) override {
    if (!SendPending()) return 0;
    if (!filter_.spoken()) return inner_->Write(data);
    const std::string escaped = TelnetEscape(data);
    const size_t sent = inner_->Write(escaped);
    size_t taken = 0, at = 0;
    while (taken < data.size()) {
      const size_t width = static_cast<unsigned char>(data[taken]) == kIac ? 2 : 1;
      if (at + width <= sent) {
        at += width;
        ++taken;
        continue;
      }
      if (at < sent) {
        pending_.assign(1, static_cast<char>(kIac));
        ++taken;
        SendPending();
      }
      break;
    }
    return taken;
  }

  bool Carrier() override { return inner_->Carrier(); }
  void SetDtr(bool on) override { inner_->SetDtr(on); }
  void PurgeInput() override { inner_->PurgeInput(); }
  void PurgeOutput() override { inner_->PurgeOutput(); }
  void Drain() override {
    SendPending();
    inner_->Drain();
  }
  void Close() override {
    SendPending();
    inner_->Close();
  }

 private:
  // True when nothing is left waiting.
  bool SendPending() {
    if (!pending_.empty()) pending_.erase(0, inner_->Write(pending_));
    return pending_.empty();
  }

  std::unique_ptr<Line> inner_;
  TelnetFilter filter_;
  std::string pending_;
};

}  // namespace

void TelnetFilter::Feed(std::string_view received, std::string& data) {
  for (const char c : received) Step(static_cast<unsigned char>(c), data);
}

void TelnetFilter::Step(unsigned char c, std::string& data) {
  switch (state_) {
    case State::kAfterCr:
      state_ = State::kData;
      if (c == 0 || c == '\n') return;
      [[fallthrough]];
    case State::kData:
      if (c == kIac) {
        state_ = spoken_ ? State::kCommand : State::kMaybeCommand;
      } else {
        data += static_cast<char>(c);
        if (c == '\r') state_ = State::kAfterCr;
      }
      return;
    case State::kMaybeCommand:
      // Not telnet yet: only a command byte makes this IAC one.
      if (c < kSe || c == kIac) {
        data += static_cast<char>(kIac);
        state_ = State::kData;
        Step(c, data);
        return;
      }
      spoken_ = true;
      state_ = State::kCommand;
      Step(c, data);
      return;
    case State::kCommand:
      if (c == kIac) {
        data += static_cast<char>(c);
        state_ = State::kData;
      } else if (c >= kWill && c <= kDont) {
        state_ = State::kOption;
      } else if (c == kSb) {
        state_ = State::kSub;
        sub_length_ = 0;
      } else {
        state_ = State::kData;  // NOP, GA, AYT and the like: nothing for the door
      }
      return;
    case State::kOption:
      state_ = State::kData;
      return;
    case State::kSub:
      if (c == kIac)
        state_ = State::kSubCommand;
      else if (++sub_length_ > kSubnegotiationCap)
        state_ = State::kData;
      return;
    case State::kSubCommand:
      if (c == kSe) {
        state_ = State::kData;
      } else if (c == kIac) {
        state_ = ++sub_length_ > kSubnegotiationCap ? State::kData : State::kSub;
      } else {
        // A command inside a subnegotiation: the client never ended it.
        state_ = State::kCommand;
        Step(c, data);
      }
      return;
  }
}

std::string TelnetEscape(std::string_view data) {
  std::string out;
  out.reserve(data.size());
  for (const char c : data) {
    out += c;
    if (static_cast<unsigned char>(c) == kIac) out += c;
  }
  return out;
}

std::unique_ptr<Line> MakeTelnetLine(std::unique_ptr<Line> inner) {
  return std::make_unique<TelnetLine>(std::move(inner), false);
}

std::unique_ptr<Line> MakeWatchingTelnetLine(std::unique_ptr<Line> inner) {
  return std::make_unique<TelnetLine>(std::move(inner), true);
}

}  // namespace platform
