#include "door/datebook/maintenance_progress.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "shared/records.h"

namespace {

// QPM5: two copies, at 0 and kProgressSlot, each with the log's length (8
// bytes), its number (4), the marks of a block's records after their
// count, 8 bytes each, and a check of all that (8). Read as well, from a
// pass an earlier version cut short, at the start of the file: QPM4, one
// copy without the log's length, number and check; QPM1, one record's 48
// bytes; QPM3, a block's records' first 32 bytes (name and status), of
// which the marks are taken.
constexpr std::string_view kMagicOne = "QPM1";
constexpr std::string_view kMagicBytes = "QPM3";
constexpr std::string_view kMagicMarks = "QPM4";
constexpr std::string_view kMagicLogged = "QPM5";
constexpr size_t kMarkedLength = kUserNameLength + 2;
constexpr size_t kMarkLength = 8;
constexpr size_t kDateLength = 10;
constexpr size_t kHeadLength = 4 + 2 * kDateLength + 4 + 4;
static_assert(ProgressBytes(0) == kHeadLength + 8 + 4 + 4 + 8);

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

// 64-bit words little-endian, whatever the processor's order.
uint64_t Uint64At(const void* at) {
  uint64_t v;
  std::memcpy(&v, at, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

void StoreUint64(void* at, uint64_t v) {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  std::memcpy(at, &v, sizeof v);
}

// FNV-1a, 64 bits: a copy cut short or mixed with an older one fails it.
uint64_t Check(std::string_view bytes) {
  uint64_t h = 0xcbf29ce484222325u;
  for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
  return h;
}

std::string Fixed(const std::string& text, size_t width, char fill) {
  std::string out = text.substr(0, width);
  out.resize(width, fill);
  return out;
}

}  // namespace

std::string MaintenanceProgress::Encode(int32_t number) const {
  std::string out(kMagicLogged);
  out += Fixed(stamp, kDateLength, ' ');
  out += Fixed(today, kDateLength, ' ');
  PutInt32(out, days);
  PutInt32(out, record);
  out.resize(out.size() + 8);
  StoreUint64(out.data() + out.size() - 8, static_cast<uint64_t>(log_length));
  PutInt32(out, number);
  PutInt32(out, static_cast<int32_t>(marks.size()));
  const size_t at = out.size();
  out.resize(at + marks.size() * kMarkLength);
  for (size_t i = 0; i < marks.size(); ++i)
    StoreUint64(out.data() + at + i * kMarkLength, marks[i]);
  out.resize(out.size() + 8);
  StoreUint64(out.data() + out.size() - 8, Check(std::string_view(out).substr(0, out.size() - 8)));
  return out;
}

namespace {

bool DecodeHead(std::string_view bytes, MaintenanceProgress& p) {
  p.stamp = std::string(bytes.substr(4, kDateLength));
  p.today = std::string(bytes.substr(4 + kDateLength, kDateLength));
  p.days = GetInt32(bytes, 4 + 2 * kDateLength);
  p.record = GetInt32(bytes, 8 + 2 * kDateLength);
  return p.days >= 1 && p.record >= 0;
}

// A whole QPM5 copy at the start of bytes.
std::optional<MaintenanceProgress> DecodeCopy(std::string_view bytes) {
  constexpr size_t kFixed = kHeadLength + 8 + 4 + 4;
  if (bytes.size() < kFixed + 8 || bytes.substr(0, 4) != kMagicLogged) return std::nullopt;
  const int32_t count = GetInt32(bytes, kFixed - 4);
  if (count < 0 || static_cast<size_t>(count) > (bytes.size() - kFixed - 8) / kMarkLength)
    return std::nullopt;
  const size_t end = kFixed + static_cast<size_t>(count) * kMarkLength;
  if (Uint64At(bytes.data() + end) != Check(bytes.substr(0, end))) return std::nullopt;
  MaintenanceProgress p;
  if (!DecodeHead(bytes, p)) return std::nullopt;
  p.log_length = static_cast<int64_t>(Uint64At(bytes.data() + kHeadLength));
  p.sequence = GetInt32(bytes, kHeadLength + 8);
  for (int32_t i = 0; i < count; ++i)
    p.marks.push_back(Uint64At(bytes.data() + kFixed + kMarkLength * static_cast<size_t>(i)));
  return p;
}

// A progress an earlier version wrote.
std::optional<MaintenanceProgress> DecodeEarlier(std::string_view bytes) {
  if (bytes.size() < kHeadLength) return std::nullopt;
  const std::string_view magic = bytes.substr(0, 4);
  MaintenanceProgress p;
  if (magic == kMagicOne) {
    if (bytes.size() != kHeadLength + kUserRecordLength) return std::nullopt;
    p.marks.push_back(MarkOf(bytes.substr(kHeadLength, kUserRecordLength)));
  } else if (magic == kMagicMarks || magic == kMagicBytes) {
    const size_t each = magic == kMagicBytes ? kMarkedLength : kMarkLength;
    if (bytes.size() < kHeadLength + 4) return std::nullopt;
    const int32_t count = GetInt32(bytes, kHeadLength);
    // A block's progress is written over a longer one without truncating:
    // what follows its marks is left over from before.
    if (count < 0 || static_cast<size_t>(count) > (bytes.size() - kHeadLength - 4) / each)
      return std::nullopt;
    for (int32_t i = 0; i < count; ++i) {
      const std::string_view m =
          bytes.substr(kHeadLength + 4 + each * static_cast<size_t>(i), each);
      p.marks.push_back(magic == kMagicBytes ? MarkOf(m) : Uint64At(m.data()));
    }
  } else {
    return std::nullopt;
  }
  if (!DecodeHead(bytes, p)) return std::nullopt;
  return p;
}

}  // namespace

std::optional<MaintenanceProgress> MaintenanceProgress::Decode(std::string_view bytes) {
  std::optional<MaintenanceProgress> best;
  for (int slot = 0; slot < 2; ++slot) {
    const size_t at = static_cast<size_t>(slot) * kProgressSlot;
    if (at >= bytes.size()) break;
    auto p = DecodeCopy(bytes.substr(at, kProgressSlot));
    if (p && (!best || p->sequence > best->sequence)) {
      p->slot = slot;
      best = std::move(p);
    }
  }
  if (best) return best;
  return DecodeEarlier(bytes);
}

uint64_t MarkOf(std::string_view record) {
  // The 32 bytes as four little-endian words (zeros past a short record),
  // each mixed in with a multiply and a shift: stored in maint.qp, so this
  // must stay as it is. A chain of four multiplies, not 32: it runs for
  // every member in the pass.
  unsigned char bytes[kMarkedLength] = {};
  std::memcpy(bytes, record.data(), std::min(record.size(), kMarkedLength));
  uint64_t h = 0x9e3779b97f4a7c15u;
  for (size_t at = 0; at < kMarkedLength; at += 8) {
    h = (h ^ Uint64At(bytes + at)) * 0xff51afd7ed558ccdu;
    h ^= h >> 32;
  }
  return h;
}

std::optional<MaintenanceProgress> ReadMaintenanceProgress(platform::Files& files, bool* exists) {
  const bool there = files.Exists(kMaintenanceProgressName);
  if (exists) *exists = there;
  if (!there) return std::nullopt;
  return MaintenanceProgress::Decode(files.ReadAll(kMaintenanceProgressName));
}

void RemoveMaintenanceProgress(platform::Files& files) {
  files.Remove(kMaintenanceProgressName, true);
}

ProgressWriter::ProgressWriter(platform::Files& files, const MaintenanceProgress& p)
    : file_(files.Open(kMaintenanceProgressName, platform::OpenMode::kReadWrite)), progress_(p) {
  // Written beside what is there, never over it: a pass being resumed must
  // not lose its progress to a kill at this point, and a copy left by an
  // older pass must not be taken for a newer one.
  const auto there = MaintenanceProgress::Decode(file_->ReadAt(0, 2 * kProgressSlot));
  if (there && there->slot >= 0) {
    slot_ = 1 - there->slot;
    sequence_ = there->sequence + 1;
  } else {
    // Nothing, or an earlier version's progress at the start.
    slot_ = 1;
  }
  Write();
  // The next start finds the pass only if its name is there as well.
  files.SyncDirectory(kMaintenanceProgressName);
}

void ProgressWriter::Changing(int first, std::string_view before, int64_t log_length) {
  progress_.record = first;
  progress_.log_length = log_length;
  progress_.marks.clear();
  for (size_t at = 0; at + kUserRecordLength <= before.size(); at += kUserRecordLength) {
    progress_.marks.push_back(MarkOf(before.substr(at, kUserRecordLength)));
  }
  // Synced before the block's records change: a restart must never find
  // them changed and the progress still that of the block before.
  Write();
}

void ProgressWriter::Write() {
  file_->WriteAt(static_cast<uint64_t>(slot_) * kProgressSlot, progress_.Encode(sequence_));
  file_->Sync();
  slot_ = 1 - slot_;
  ++sequence_;
}
