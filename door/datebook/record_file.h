// Fixed-length records in a date-book file, numbered from 1. Files that do
// not fit the configuration must neither crash the door nor corrupt a
// record: only whole records count, and a record written beyond the end
// first fills the gap with never-used records.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

// Record r, or an empty text when the file holds no whole record r.
std::string ReadRecordAt(platform::File& f, int record, int length,
                         platform::Where where = platform::Where::current());
// Whole records the file holds.
int WholeRecords(platform::File& f, int length, platform::Where where = platform::Where::current());
// Runs a step under the lock that every node takes to add records to a
// file; empty when the caller holds that lock already.
using UnderLock = std::function<void(const std::function<void()>&)>;

// Writes record r; records between the last whole one and r are written
// as filler (one record's bytes) in the same write. That step runs under
// lock with the length read again there: another node may just have
// written a record in the gap, and every write past the end goes through
// the same lock.
void WriteRecordAt(platform::File& f, int record, std::string_view bytes, std::string_view filler,
                   const UnderLock& lock, platform::Where where = platform::Where::current());
// Writes consecutive records from first (bytes holds whole records of
// length) in one write, so that a failure leaves none or all of them.
void WriteRecordsAt(platform::File& f, int first, int length, std::string_view bytes,
                    std::string_view filler, const UnderLock& lock,
                    platform::Where where = platform::Where::current());

// Writes the runs of changed records of a block read from record first,
// each run in one write; the records between them are left alone, as
// another node may be changing them meanwhile.
void WriteChangedRecords(platform::File& f, int first, int length, std::string_view block,
                         const std::vector<bool>& changed,
                         platform::Where where = platform::Where::current());

// Records of a file read a large block at a time into one buffer, for
// passes that go through the file more or less in order.
class RecordBlocks {
 public:
  RecordBlocks(platform::File& f, int length, int per_block);
  // Records first .. first + count - 1 as far as the file holds them (the
  // view is shorter near its end).
  std::string_view Records(int first, int count);

 private:
  platform::File& f_;
  size_t length_;
  int per_block_;
  // Not zero-filled: a block larger than what the file holds costs neither
  // the clearing nor the page faults of the part the read leaves alone.
  std::unique_ptr<char[]> bytes_;
  size_t capacity_ = 0;
  int first_ = 0;
  size_t held_ = 0;  // bytes read for the block at first_
};

// Holds the advisory lock on a file for a scope. The guard opens a
// description of the file of its own, so that the lock and the file it is
// on live exactly as long as the guard, whatever the session closes
// meanwhile (a caller who hangs up while a lock is held).
class FileLockGuard {
 public:
  FileLockGuard(platform::Files& files, std::string_view path,
                platform::Where where = platform::Where::current())
      : f_(files.Open(path, platform::OpenMode::kReadWrite, where)) {
    f_->Lock(where);
  }
  ~FileLockGuard() { f_->Unlock(); }
  FileLockGuard(const FileLockGuard&) = delete;
  FileLockGuard& operator=(const FileLockGuard&) = delete;

 private:
  std::unique_ptr<platform::File> f_;
};
