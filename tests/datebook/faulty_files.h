// A Files layer that dies at the N-th change it is asked to make (a write,
// truncation, rename or removal): that change and every later one throw,
// as if the process had been killed just before it. Reads pass.
#pragma once

#include <memory>
#include <string>

#include "platform/files.h"

namespace dbtest {

// Wraps a real file layer and forwards calls to it, counting the changes on the way. Files opened
// here come back wrapped as well and report to the same counter as removals and renames, so the
// limit applies to one sequence across all files. The real layer must outlive this object, and
// this object must outlive the files it opened, since both are held by reference.
class FaultyFiles : public platform::Files {
 public:
  FaultyFiles(platform::Files& real, long fail_at) : real_(real), fail_at_(fail_at) {}

  // With a limit of 3 this is false after two changes and turns true when the third is refused.
  bool failed() const { return changes_ >= fail_at_; }

  void Change(platform::Where where) {
    // The count rises even when this throws, and the test is >= rather than equality, so cleanup
    // code that writes after the first failure fails too.
    if (++changes_ >= fail_at_) throw platform::DoorError(platform::kDeviceIoError, where, "killed");
  }

  std::unique_ptr<platform::File> Open(std::string_view path, platform::OpenMode mode,
                                       platform::Where where) override {
    // Opening is not counted, whatever the mode.
    return std::make_unique<FaultyFile>(*this, real_.Open(path, mode, where));
  }
  bool Exists(std::string_view path) override { return real_.Exists(path); }
  void Remove(std::string_view path, bool missing_ok, platform::Where where) override {
    Change(where);
    real_.Remove(path, missing_ok, where);
  }
  void Rename(std::string_view from, std::string_view to, platform::Where where) override {
    Change(where);
    real_.Rename(from, to, where);
  }
  std::optional<std::pair<uint64_t, uint64_t>> IdentityOf(std::string_view path) override {
    return real_.IdentityOf(path);
  }
  std::string Resolve(std::string_view path) override { return real_.Resolve(path); }

 private:
  class FaultyFile : public platform::File {
   public:
    FaultyFile(FaultyFiles& owner, std::unique_ptr<platform::File> f) : owner_(owner), f_(std::move(f)) {}
    std::string ReadAt(uint64_t offset, size_t size, platform::Where where) override {
      return f_->ReadAt(offset, size, where);
    }
    void WriteAt(uint64_t offset, std::string_view data, platform::Where where) override {
      // Counted before the real write, so the refused one leaves no partial data behind.
      owner_.Change(where);
      f_->WriteAt(offset, data, where);
    }
    void Append(std::string_view data, platform::Where where) override {
      owner_.Change(where);
      f_->Append(data, where);
    }
    uint64_t Size(platform::Where where) override { return f_->Size(where); }
    void Truncate(uint64_t size, platform::Where where) override {
      owner_.Change(where);
      f_->Truncate(size, where);
    }
    // Syncs and locks still reach the real file after the failure point and do not shift the
    // numbering of changes.
    void Sync(platform::Where where) override { f_->Sync(where); }
    void Lock(platform::Where where) override { f_->Lock(where); }
    bool TryLock(platform::Where where) override { return f_->TryLock(where); }
    void Unlock() override { f_->Unlock(); }
    std::pair<uint64_t, uint64_t> Identity() override { return f_->Identity(); }

   private:
    FaultyFiles& owner_;
    std::unique_ptr<platform::File> f_;
  };

  platform::Files& real_;
  long fail_at_;
  long changes_ = 0;
};

}  // namespace dbtest
