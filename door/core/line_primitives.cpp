#include "door/core/line_primitives.h"

#include <algorithm>
#include <memory>

#include "door/core/charset.h"
#include "platform/charset.h"
#include "platform/escape_filter.h"

namespace {

// The device s.line.device itself, whichever it is at the time of a call.
class DescriptorLine final : public LineDriver {
 public:
  explicit DescriptorLine(LineState& line) : device_(line.device) {}

  bool Carrier() override { return device_ && device_->Carrier(); }
  void LowerDtr() override {
    if (device_) device_->SetDtr(false);
  }
  size_t Write(std::string_view data) override { return device_ ? device_->Write(data) : 0; }
  std::string Read(size_t max) override { return device_ ? device_->Read(max) : ""; }
  void Close() override {}

 private:
  std::unique_ptr<platform::Line>& device_;
};

// Reads that held only escape sequences yield nothing; this many are tried
// before Read reports that nothing is waiting.
constexpr int kReadTries = 16;

// What the caller types as the door takes it: cursor, function and
// doorway keys taken out of what inner reads, and typed UTF-8 made CP437
// (unless the line below speaks UTF-8 already), so that a character never
// splits across two reads of a key.
class EscapeFiltered final : public LineDriver {
 public:
  EscapeFiltered(std::unique_ptr<LineDriver> inner, const Session& s)
      : inner_(std::move(inner)), s_(s) {}

  bool Carrier() override { return inner_->Carrier(); }
  void LowerDtr() override { inner_->LowerDtr(); }
  void PurgeInput() override { inner_->PurgeInput(); }
  void PurgeOutput() override { inner_->PurgeOutput(); }
  size_t Write(std::string_view data) override { return inner_->Write(data); }
  std::string Read(size_t max) override {
    const double now = s_.clock.SecondsSinceMidnight();
    const bool decoded = s_.line.device && platform::IsUtf8Line(*s_.line.device);
    const bool keep_other = s_.caller.charset == "cp437";
    std::string keys, data;
    for (int i = 0; i < kReadTries && data.empty(); ++i) {
      keys.clear();
      const std::string raw = inner_->Read(max);
      if (raw.empty()) {
        escapes_.Flush(now, keys);
      } else {
        escapes_.Feed(raw, now, keys);
      }
      if (decoded) {
        data += keys;
      } else {
        typed_.Feed(keys, now, keep_other, data);
        if (raw.empty()) typed_.Flush(now, keep_other, data);
      }
      if (raw.empty()) break;
    }
    return data;
  }
  void Close() override { inner_->Close(); }
  bool PolledByTimer() const override { return inner_->PolledByTimer(); }

 private:
  std::unique_ptr<LineDriver> inner_;
  const Session& s_;
  platform::EscapeFilter escapes_;
  platform::TypedUtf8 typed_;
};

LineDriver* Driver(Session& s) {
  if (!s.line.driver && s.line.device) UseLineDriver(s, std::make_unique<DescriptorLine>(s.line));
  return s.line.driver.get();
}

// Consecutive refusals (each after the line's own wait for room) after
// which output to a caller whose line takes nothing, flow control stuck
// for good, is dropped rather than waited on for ever.
constexpr int kStallLimit = 10;

}  // namespace

void UseLineDriver(Session& s, std::unique_ptr<LineDriver> driver) {
  s.line.driver = std::make_unique<EscapeFiltered>(std::move(driver), s);
}

bool CarrierPresent(Session& s) {
  LineDriver* d = Driver(s);
  return d && d->Carrier();
}

void LowerDTR(Session& s) {
  if (LineDriver* d = Driver(s)) d->LowerDtr();
}

void PurgeInput(Session& s) {
  if (LineDriver* d = Driver(s)) d->PurgeInput();
}

void PurgeOutput(Session& s) {
  if (LineDriver* d = Driver(s)) d->PurgeOutput();
}

void CloseLine(Session& s) {
  s.line.port_open = false;
  if (s.line.driver) s.line.driver->Close();
}

bool LinePolledByTimer(Session& s) { return s.line.driver && s.line.driver->PolledByTimer(); }

void RemoteWrite(Session& s, std::string_view bytes) {
  if (!s.line.port_open) return;
  LineDriver* d = Driver(s);
  if (!d) return;
  int stalls = 0;
  while (!bytes.empty()) {
    const size_t taken = d->Write(bytes);
    if (taken > 0) {
      bytes.remove_prefix(std::min(taken, bytes.size()));
      stalls = 0;
      s.term.drained_since_output = false;
      continue;
    }
    // A caller who has gone takes nothing: the carrier watch ends the session.
    if (!d->Carrier() || ++stalls >= kStallLimit) return;
  }
}

std::string RemoteRead(Session& s, size_t max) {
  if (!s.line.port_open || max == 0) return "";
  LineDriver* d = Driver(s);
  return d ? d->Read(max) : "";
}

int LineFd(Session& s) { return s.line.port_open && s.line.device ? s.line.device->Fd() : -1; }
