#include "door/datebook/record_file.h"

#include <algorithm>
#include <cstdint>

#include "platform/error.h"

namespace {

void CheckRecord(int record, int length, platform::Where where) {
  if (record < 1 || length <= 0) throw platform::DoorError(platform::kBadRecordNumber, where);
}

}  // namespace

std::string ReadRecordAt(platform::File& f, int record, int length, platform::Where where) {
  CheckRecord(record, length, where);
  const uint64_t offset = static_cast<uint64_t>(record - 1) * static_cast<uint64_t>(length);
  std::string bytes = f.ReadAt(offset, static_cast<size_t>(length), where);
  if (bytes.size() < static_cast<size_t>(length)) bytes.clear();
  return bytes;
}

int WholeRecords(platform::File& f, int length, platform::Where where) {
  const uint64_t n = f.Size(where) / static_cast<uint64_t>(length);
  return static_cast<int>(std::min<uint64_t>(n, INT32_MAX));
}

void WriteRecordAt(platform::File& f, int record, std::string_view bytes, std::string_view filler,
                   platform::Where where) {
  WriteRecordsAt(f, record, static_cast<int>(bytes.size()), bytes, filler, where);
}

void WriteRecordsAt(platform::File& f, int first, int length, std::string_view bytes,
                    std::string_view filler, platform::Where where) {
  CheckRecord(first, length, where);
  const uint64_t len = static_cast<uint64_t>(length);
  const uint64_t offset = static_cast<uint64_t>(first - 1) * len;
  const uint64_t whole = f.Size(where) / len * len;
  if (whole < offset) {
    std::string gap;
    gap.reserve(offset - whole);
    for (uint64_t at = whole; at < offset; at += len) gap.append(filler);
    f.WriteAt(whole, gap, where);
  }
  f.WriteAt(offset, bytes, where);
}
