#include "door/bbs/line_primitives.h"

#include <algorithm>

#include "door/bbs/line_drivers.h"

namespace {

LineDriver* Driver(Session& s) {
  if (!s.line.driver && s.line.device) UseLineDriver(s, DescriptorLineDriver(s.line));
  return s.line.driver.get();
}

// Consecutive refusals (each after the line's own wait for room) after
// which output to a caller whose line takes nothing, flow control stuck
// for good, is dropped rather than waited on for ever.
constexpr int kStallLimit = 10;

}  // namespace

void UseLineDriver(Session& s, std::unique_ptr<LineDriver> driver) {
  s.line.driver = WithoutCallerEscapes(std::move(driver), s.clock);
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
