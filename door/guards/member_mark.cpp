#include "door/guards/member_mark.h"

#include <cstdint>
#include <cstdio>

#include "door/core/log.h"
#include "door/core/terminal.h"
#include "door/guards/exits.h"
#include "platform/shell.h"
#include "shared/ascii_case.h"

namespace {

// The mark's one record: the holder's process id (4 bytes, little-endian),
// his node (8, NUL-padded), the byte a newer session sets to 1 to ask him
// to end and that session's node (8), and the member's name (upper case,
// NUL-padded), which tells two members whose names hash alike apart.
constexpr size_t kPidAt = 0, kNodeAt = 4, kAskedAt = 12, kByNodeAt = 13, kNameAt = 21;
constexpr size_t kFieldLength = 8, kRecordLength = 80;

std::string Field(std::string_view text, size_t length) {
  std::string f(text.substr(0, length));
  f.resize(length, '\0');
  return f;
}

std::string Unpadded(std::string_view field) {
  return std::string(field.substr(0, field.find('\0')));
}

std::string MemberName(const Session& s) {
  return UpperAscii(s.caller.first_name + " " + s.caller.last_name);
}

std::string Record(const Session& s) {
  std::string r(kRecordLength, '\0');
  const auto pid = static_cast<uint32_t>(platform::CurrentProcessId());
  for (size_t i = 0; i < 4; ++i) r[kPidAt + i] = static_cast<char>(pid >> (8 * i) & 0xFF);
  r.replace(kNodeAt, kFieldLength, Field(s.options.node_text, kFieldLength));
  r.replace(kNameAt, kRecordLength - kNameAt, Field(MemberName(s), kRecordLength - kNameAt));
  return r;
}

// The older session did not go: this one ends before it has read anything.
[[noreturn]] void Refuse(Session& s, const std::string& node) {
  SendText(s,
           std::string(kCrLf) + "Sorry " + s.caller.first_name +
               ", but you are still in Qupido's office on node " + node + ".",
           SendMode::kLine);
  WriteLog(s, "Still on node " + node + ", second logon refused!");
  LeaveDoor(s);
}

}  // namespace

std::string MemberMarkName(std::string_view first, std::string_view last) {
  const std::string name = UpperAscii(std::string(first) + " " + std::string(last));
  uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a
  for (const char c : name) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  char text[32];
  std::snprintf(text, sizeof text, "qpon%016llx.qp", static_cast<unsigned long long>(h));
  return text;
}

void ClaimMemberMark(Session& s) {
  if (IsLocalSession(s) || s.member_mark) return;
  const std::string path = MemberMarkName(s.caller.first_name, s.caller.last_name);
  std::unique_ptr<platform::File> f = s.files.Open(path, platform::OpenMode::kReadWrite);
  const double until = s.clock.MonotonicSeconds() + kMarkWaitSeconds;
  bool asked = false;
  while (!f->TryLock()) {
    const std::string held = f->ReadAt(0, kRecordLength);
    // Another member whose name hashes alike: nothing to end, no mark.
    if (held.size() < kRecordLength ||
        Unpadded(std::string_view(held).substr(kNameAt)) != MemberName(s))
      return;
    // Held by this very process: an earlier session of its own (tests run
    // several nodes in one process), never a lost caller.
    uint32_t pid = 0;
    for (size_t i = 0; i < 4; ++i)
      pid |= static_cast<uint32_t>(static_cast<unsigned char>(held[kPidAt + i])) << (8 * i);
    if (pid == static_cast<uint32_t>(platform::CurrentProcessId())) return;
    const std::string node = Unpadded(std::string_view(held).substr(kNodeAt, kFieldLength));
    if (!asked) {
      f->WriteAt(kAskedAt, std::string(1, '\1') + Field(s.options.node_text, kFieldLength));
      asked = true;
    }
    if (s.clock.MonotonicSeconds() >= until) Refuse(s, node);
    s.clock.Poll(nullptr, 0, 200);
  }
  f->WriteAt(0, Record(s));
  s.member_mark = std::move(f);
}

void DropMemberMark(Session& s) { s.member_mark.reset(); }

bool MemberMarkTaken(Session& s, std::string& node) {
  if (!s.member_mark) return false;
  const std::string asked = s.member_mark->ReadAt(kAskedAt, 1 + kFieldLength);
  if (asked.empty() || asked[0] != '\1') return false;
  node = Unpadded(std::string_view(asked).substr(1));
  return true;
}
