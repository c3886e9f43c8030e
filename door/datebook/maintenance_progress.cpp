#include "door/datebook/maintenance_progress.h"

#include <cstdint>

#include "shared/records.h"

namespace {

// QPM1: one record's 48 bytes; QPM3: the marks of a block's records (the
// first 32 bytes of each: name and status), after their count.
constexpr std::string_view kMagicOne = "QPM1";
constexpr std::string_view kMagicBlock = "QPM3";
constexpr size_t kMarkLength = kUserNameLength + 2;
constexpr size_t kDateLength = 10;
constexpr size_t kHeadLength = 4 + 2 * kDateLength + 4 + 4;

void PutInt32(std::string& out, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

int32_t GetInt32(std::string_view bytes, size_t at) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i)
    u |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return static_cast<int32_t>(u);
}

std::string Fixed(const std::string& text, size_t width, char fill) {
  std::string out = text.substr(0, width);
  out.resize(width, fill);
  return out;
}

}  // namespace

std::string MaintenanceProgress::Encode() const {
  std::string out(kMagicBlock);
  out += Fixed(stamp, kDateLength, ' ');
  out += Fixed(today, kDateLength, ' ');
  PutInt32(out, days);
  PutInt32(out, record);
  PutInt32(out, static_cast<int32_t>(marks.size()));
  for (const std::string& m : marks) out += Fixed(m, kMarkLength, '\0');
  return out;
}

std::optional<MaintenanceProgress> MaintenanceProgress::Decode(std::string_view bytes) {
  if (bytes.size() < kHeadLength) return std::nullopt;
  const std::string_view magic = bytes.substr(0, 4);
  MaintenanceProgress p;
  if (magic == kMagicOne) {
    if (bytes.size() != kHeadLength + kUserRecordLength) return std::nullopt;
    p.marks.emplace_back(bytes.substr(kHeadLength, kMarkLength));
  } else if (magic == kMagicBlock) {
    if (bytes.size() < kHeadLength + 4) return std::nullopt;
    const int32_t count = GetInt32(bytes, kHeadLength);
    // A block's progress is written over a longer one without truncating:
    // what follows its marks is left over from before.
    if (count < 0 || static_cast<size_t>(count) > (bytes.size() - kHeadLength - 4) / kMarkLength)
      return std::nullopt;
    for (int32_t i = 0; i < count; ++i) {
      p.marks.emplace_back(
          bytes.substr(kHeadLength + 4 + kMarkLength * static_cast<size_t>(i), kMarkLength));
    }
  } else {
    return std::nullopt;
  }
  p.stamp = std::string(bytes.substr(4, kDateLength));
  p.today = std::string(bytes.substr(4 + kDateLength, kDateLength));
  p.days = GetInt32(bytes, 4 + 2 * kDateLength);
  p.record = GetInt32(bytes, 8 + 2 * kDateLength);
  if (p.days < 1 || p.record < 0) return std::nullopt;
  return p;
}

std::string MarkOf(std::string_view record) { return std::string(record.substr(0, kMarkLength)); }

std::optional<MaintenanceProgress> ReadMaintenanceProgress(Session& s, bool* exists) {
  const bool there = s.files.Exists(kMaintenanceProgressName);
  if (exists) *exists = there;
  if (!there) return std::nullopt;
  return MaintenanceProgress::Decode(s.files.ReadAll(kMaintenanceProgressName));
}

void RemoveMaintenanceProgress(Session& s) { s.files.Remove(kMaintenanceProgressName, true); }

ProgressWriter::ProgressWriter(Session& s, const MaintenanceProgress& p)
    : file_(s.files.Open(kMaintenanceProgressName, platform::OpenMode::kReadWrite)), progress_(p) {
  // Written over what is there, never truncated first: a pass being
  // resumed must not lose its progress to a kill at this point.
  const std::string bytes = progress_.Encode();
  file_->WriteAt(0, bytes);
  file_->Truncate(bytes.size());
  file_->Sync();
}

void ProgressWriter::Changing(int first, std::string_view before) {
  progress_.record = first;
  progress_.marks.clear();
  for (size_t at = 0; at + kUserRecordLength <= before.size(); at += kUserRecordLength) {
    progress_.marks.push_back(MarkOf(before.substr(at, kUserRecordLength)));
  }
  // One write within the file's first page: a kill leaves it there
  // entirely or not at all (blocks are kept small enough for that).
  file_->WriteAt(0, progress_.Encode());
}
