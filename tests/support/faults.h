// Fault injectors for any test: a Files layer whose N-th read or write
// fails with a chosen error code, and a Line whose caller hangs up after
// the N-th byte sent to him. Both pass everything else to the real thing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/line.h"

namespace qptest {

class FaultFiles : public platform::Files {
 public:
  explicit FaultFiles(platform::Files& real) : real_(real) {}

  // The n-th ReadAt (from 1, counted over every file) fails once; 0 = never.
  void FailRead(long n, int code = platform::kDeviceIoError) { fail_read_ = n, read_code_ = code; }
  // The n-th WriteAt or Append fails once, writing nothing; 0 = never.
  void FailWrite(long n, int code = platform::kDiskFull) { fail_write_ = n, write_code_ = code; }

  // The n-th change (a write, append, truncation, rename or removal) and
  // every later one fail, as if the process had been killed just before
  // it; reads go on. 0 = never.
  void KillAtChange(long n) { kill_at_ = n; }
  bool killed() const { return kill_at_ > 0 && changes_ >= kill_at_; }
  long reads() const { return reads_; }
  long writes() const { return writes_; }
  // Whether the failure was injected, and the path of the file it hit.
  bool fired() const { return !failed_path_.empty(); }
  const std::string& failed_path() const { return failed_path_; }

  // Told of every write that took place: the path as opened, offset, bytes
  // (an Append reports the offset it landed at).
  std::function<void(const std::string&, uint64_t, std::string_view)> on_write;
  // Told of every write before it is made (an Append with offset 0): a test
  // can let another node act at that moment.
  std::function<void(const std::string&, uint64_t, std::string_view)> before_write;
  // Told before each lock is taken (path of the file).
  std::function<void(const std::string&)> before_lock;
  // A lock held elsewhere fails with kPermissionDenied instead of being
  // waited for: a second node run in the same thread must not wait on the
  // first, which cannot go on until it returns.
  bool locks_never_wait = false;
  // Told, when a lock is held elsewhere, before waiting for it (path of the
  // file): a test running a second node in a thread of its own learns that
  // it waits.
  std::function<void(const std::string&)> on_lock_wait;

  std::unique_ptr<platform::File> Open(std::string_view path, platform::OpenMode mode,
                                       platform::Where where = platform::Where::current()) override;
  bool Exists(std::string_view path) override { return real_.Exists(path); }
  void Remove(std::string_view path, bool missing_ok,
              platform::Where where = platform::Where::current()) override {
    CountChange(where);
    real_.Remove(path, missing_ok, where);
  }
  void Rename(std::string_view from, std::string_view to,
              platform::Where where = platform::Where::current()) override {
    CountChange(where);
    real_.Rename(from, to, where);
  }
  bool Link(std::string_view existing, std::string_view second,
            platform::Where where = platform::Where::current()) override {
    CountChange(where);
    return real_.Link(existing, second, where);
  }
  std::optional<std::pair<uint64_t, uint64_t>> IdentityOf(std::string_view path) override {
    return real_.IdentityOf(path);
  }
  void SyncDirectory(std::string_view path,
                     platform::Where where = platform::Where::current()) override {
    real_.SyncDirectory(path, where);
  }
  std::string Resolve(std::string_view path) override { return real_.Resolve(path); }

 private:
  class FaultFile;
  // Throws when this operation is the one to fail.
  void CountRead(const std::string& path, platform::Where where);
  void CountWrite(const std::string& path, platform::Where where);
  void CountChange(platform::Where where);

  platform::Files& real_;
  long fail_read_ = 0, fail_write_ = 0;
  int read_code_ = platform::kDeviceIoError, write_code_ = platform::kDiskFull;
  long reads_ = 0, writes_ = 0;
  long kill_at_ = 0, changes_ = 0;
  std::string failed_path_;
};

// The caller hangs up once `limit` bytes have reached him: the write that
// crosses the limit delivers only the bytes up to it, then hang_up runs
// (for the harness: close the caller's end) and the line goes on as the
// real one does after a hang-up.
class FaultLine : public platform::Line {
 public:
  FaultLine(std::unique_ptr<platform::Line> real, uint64_t limit, std::function<void()> hang_up)
      : real_(std::move(real)), limit_(limit), hang_up_(std::move(hang_up)) {}

  uint64_t sent() const { return sent_; }
  bool hung_up() const { return hung_up_; }
  // Bytes sent so far after each write: the places where a hang-up makes a
  // difference to the door.
  const std::vector<uint64_t>& write_ends() const { return write_ends_; }

  int Fd() const override { return real_->Fd(); }
  std::string Read(size_t max) override {
    std::string got = real_->Read(max);
    if (got.empty()) ++empty_reads_;
    return got;
  }
  // Reads that found nothing.
  long empty_reads() const { return empty_reads_; }
  size_t Write(std::string_view data) override;
  bool Carrier() override { return real_->Carrier(); }
  void SetDtr(bool on) override { real_->SetDtr(on); }
  void PurgeInput() override { real_->PurgeInput(); }
  void PurgeOutput() override { real_->PurgeOutput(); }
  void Drain() override { real_->Drain(); }
  void Close() override { real_->Close(); }
  bool IsPort() const override { return real_->IsPort(); }

 private:
  std::unique_ptr<platform::Line> real_;
  uint64_t limit_;
  std::function<void()> hang_up_;
  uint64_t sent_ = 0;
  long empty_reads_ = 0;
  bool hung_up_ = false;
  std::vector<uint64_t> write_ends_;
};

}  // namespace qptest
