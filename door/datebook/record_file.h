// Fixed-length records in a date-book file, numbered from 1. Files that do
// not fit the configuration must neither crash the door nor corrupt a
// record: only whole records count, and a record written beyond the end
// first fills the gap with never-used records.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"

// Record r, or an empty text when the file holds no whole record r.
std::string ReadRecordAt(platform::File& f, int record, int length,
                         platform::Where where = platform::Where::current());
// Whole records the file holds.
int WholeRecords(platform::File& f, int length, platform::Where where = platform::Where::current());
// Writes record r; records between the last whole one and r are written
// as filler first (filler is one record's bytes).
void WriteRecordAt(platform::File& f, int record, std::string_view bytes, std::string_view filler,
                   platform::Where where = platform::Where::current());
// Writes consecutive records from first (bytes holds whole records of
// length) in one write, so that a failure leaves none or all of them.
void WriteRecordsAt(platform::File& f, int first, int length, std::string_view bytes,
                    std::string_view filler, platform::Where where = platform::Where::current());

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
