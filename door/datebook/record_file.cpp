/*
 * Turns record numbers counted from 1 into byte offsets and moves whole fixed-length records
 * between a file and memory. A write inside the whole records goes straight to the file; one that
 * reaches past them measures the file again under the caller's lock and fills a gap first. Passes
 * over many records read through RecordBlocks and can write back just the changed runs.
 */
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
  // A short read means the record is missing or cut off by the end of the file; both come back as
  // the empty text.
  if (bytes.size() < static_cast<size_t>(length)) bytes.clear();
  return bytes;
}

int WholeRecords(platform::File& f, int length, platform::Where where) {
  const uint64_t n = f.Size(where) / static_cast<uint64_t>(length);
  return static_cast<int>(std::min<uint64_t>(n, INT32_MAX));
}

void WriteRecordAt(platform::File& f, int record, std::string_view bytes, std::string_view filler,
                   const UnderLock& lock, platform::Where where) {
  WriteRecordsAt(f, record, static_cast<int>(bytes.size()), bytes, filler, lock, where);
}

void WriteRecordsAt(platform::File& f, int first, int length, std::string_view bytes,
                    std::string_view filler, const UnderLock& lock, platform::Where where) {
  CheckRecord(first, length, where);
  const uint64_t len = static_cast<uint64_t>(length);
  const uint64_t offset = static_cast<uint64_t>(first - 1) * len;
  // Records the file holds whole: no node adds anything there. A write
  // that reaches past them goes through the lock, as one that fills a gap
  // there may be under way.
  if (offset + bytes.size() <= f.Size(where) / len * len) return f.WriteAt(offset, bytes, where);
  const auto write = [&] {
    // Measured again, as the file may have grown during the wait for the lock. With length 10, a
    // file of 25 bytes and first 5, whole is 20 and offset 40: two fillers and then the records go
    // out from byte 20, over the 5 stray bytes.
    const uint64_t whole = f.Size(where) / len * len;
    if (whole >= offset) return f.WriteAt(offset, bytes, where);
    std::string data;
    data.reserve(offset - whole + bytes.size());
    for (uint64_t at = whole; at < offset; at += len) data.append(filler);
    data.append(bytes);
    f.WriteAt(whole, data, where);
  };
  if (lock) {
    lock(write);
  } else {
    write();
  }
}

void WriteChangedRecords(platform::File& f, int first, int length, std::string_view block,
                         const std::vector<bool>& changed, platform::Where where) {
  const size_t len = static_cast<size_t>(length);
  const size_t n = std::min(changed.size(), block.size() / len);
  for (size_t i = 0; i < n;) {
    if (!changed[i]) {
      ++i;
      continue;
    }
    // Changed flags 0 1 1 0 1 with first 11 give two writes: records 12 to 13, then 15.
    size_t j = i;
    while (j < n && changed[j]) ++j;
    f.WriteAt((static_cast<uint64_t>(first) - 1 + i) * len, block.substr(i * len, (j - i) * len),
              where);
    i = j;
  }
}

RecordBlocks::RecordBlocks(platform::File& f, int length, int per_block)
    : f_(f),
      length_(static_cast<size_t>(std::max(1, length))),
      per_block_(std::max(1, per_block)) {}

// The view points into the shared buffer, so a later call that reads another block invalidates it.
std::string_view RecordBlocks::Records(int first, int count) {
  const size_t want = static_cast<size_t>(std::max(0, count)) * length_;
  // Compared with the capacity, not with the bytes read: near the end of the file a request within
  // the block is answered short or empty without reading again, so records added since stay
  // unseen.
  const bool inside = first >= first_ && first_ > 0 &&
                      (static_cast<size_t>(first - first_) * length_ + want <= capacity_);
  if (!inside) {
    const size_t size = static_cast<size_t>(std::max(per_block_, count)) * length_;
    if (size > capacity_) {
      bytes_.reset(new char[size]);
      capacity_ = size;
    }
    held_ = f_.ReadInto(static_cast<uint64_t>(first - 1) * length_, bytes_.get(), capacity_);
    first_ = first;
  }
  const size_t at = static_cast<size_t>(first - first_) * length_;
  if (at >= held_) return {};
  return std::string_view(bytes_.get() + at, std::min(want, held_ - at));
}
