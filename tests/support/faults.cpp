/*
 * Counts the reads, writes and changes of a whole files layer and throws when a count reaches the
 * number a test armed; otherwise calls go on to the real file. The wrappers made by Open share the
 * counters of their FaultFiles, which must outlive them. A separate line wrapper cuts delivery at
 * an exact byte.
 */
#include "tests/support/faults.h"

namespace qptest {

class FaultFiles::FaultFile : public platform::File {
 public:
  FaultFile(FaultFiles& owner, std::string path, std::unique_ptr<platform::File> f)
      : owner_(owner), path_(std::move(path)), f_(std::move(f)) {}

  std::string ReadAt(uint64_t offset, size_t size, platform::Where where) override {
    owner_.CountRead(path_, where);
    return f_->ReadAt(offset, size, where);
  }
  void WriteAt(uint64_t offset, std::string_view data, platform::Where where) override {
    // Runs before the count, so the hook also hears of a write that then fails; on_write below
    // does not.
    if (owner_.before_write) owner_.before_write(path_, offset, data);
    owner_.CountWrite(path_, where);
    f_->WriteAt(offset, data, where);
    if (owner_.on_write) owner_.on_write(path_, offset, data);
  }
  void Append(std::string_view data, platform::Where where) override {
    if (owner_.before_write) owner_.before_write(path_, 0, data);
    owner_.CountWrite(path_, where);
    // Taken before the append: afterwards the size would be the end of the new data, not its
    // start.
    const uint64_t at = f_->Size(where);
    f_->Append(data, where);
    if (owner_.on_write) owner_.on_write(path_, at, data);
  }
  uint64_t Size(platform::Where where) override { return f_->Size(where); }
  void Truncate(uint64_t size, platform::Where where) override {
    owner_.CountChange(where);
    f_->Truncate(size, where);
  }
  void Sync(platform::Where where) override { f_->Sync(where); }
  void Lock(platform::Where where) override {
    if (owner_.before_lock) owner_.before_lock(path_);
    // Tries first, so that the hook runs only when the lock is held elsewhere; locks_never_wait
    // takes precedence over the hook.
    if (owner_.on_lock_wait && !owner_.locks_never_wait) {
      if (f_->TryLock(where)) return;
      owner_.on_lock_wait(path_);
      return f_->Lock(where);
    }
    if (!owner_.locks_never_wait) return f_->Lock(where);
    if (!f_->TryLock(where))
      throw platform::DoorError(platform::kPermissionDenied, where, path_ + ": locked");
  }
  bool TryLock(platform::Where where) override { return f_->TryLock(where); }
  void Unlock() override { f_->Unlock(); }
  std::pair<uint64_t, uint64_t> Identity() override { return f_->Identity(); }

 private:
  FaultFiles& owner_;
  std::string path_;
  std::unique_ptr<platform::File> f_;
};

std::unique_ptr<platform::File> FaultFiles::Open(std::string_view path, platform::OpenMode mode,
                                                 platform::Where where) {
  return std::make_unique<FaultFile>(*this, std::string(path), real_.Open(path, mode, where));
}

void FaultFiles::CountRead(const std::string& path, platform::Where where) {
  // Counting runs from the object's start, not from FailRead: armed with 3 after five reads, it
  // does not fire.
  if (++reads_ != fail_read_) return;
  failed_path_ = path;
  throw platform::DoorError(read_code_, where, path + ": injected read failure");
}

void FaultFiles::CountChange(platform::Where where) {
  // Changes are counted only once armed. With kill_at_ 2 the first change passes, the second and
  // all later ones throw.
  if (kill_at_ > 0 && ++changes_ >= kill_at_)
    throw platform::DoorError(platform::kDeviceIoError, where, "killed");
}

void FaultFiles::CountWrite(const std::string& path, platform::Where where) {
  CountChange(where);
  if (++writes_ != fail_write_) return;
  failed_path_ = path;
  throw platform::DoorError(write_code_, where, path + ": injected write failure");
}

size_t FaultLine::Write(std::string_view data) {
  if (hung_up_) return real_->Write(data);
  const uint64_t room = limit_ - sent_;
  // A write that exactly fills the room takes the path below: with limit 10 and 8 sent, 2 more
  // bytes already bring the hang-up.
  if (data.size() < room) {
    const size_t n = real_->Write(data);
    sent_ += n;
    if (n > 0) write_ends_.push_back(sent_);
    return n;
  }
  size_t n = 0;
  while (n < room) {
    const size_t took = real_->Write(data.substr(n, static_cast<size_t>(room) - n));
    if (took == 0) {
      sent_ += n;  // the line is full: the caller is still there
      return n;
    }
    n += took;
  }
  sent_ += n;
  // Set before the callback, so a Write made from it goes straight to the real line.
  hung_up_ = true;
  if (hang_up_) hang_up_();
  return n + real_->Write(data.substr(n));
}

}  // namespace qptest
