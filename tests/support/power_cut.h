// A files layer that keeps apart what a machine stop would leave: the data
// of each file as its last Sync left it and the directory's entries as its
// last SyncDirectory left them. Changes pass to the real directory as they
// are made; at the power cut (the n-th change, which does not happen) the
// test calls Restore, and the directory holds only what was durable: files
// created or renamed since the last directory sync lose that, data written
// since a file's last sync is gone.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/error.h"
#include "platform/files.h"

namespace qptest {

class PowerCutFiles : public platform::Files {
 public:
  // real works on dir; what dir holds now counts as durable.
  PowerCutFiles(platform::Files& real, std::string dir);

  // The n-th change (a write, append, truncation, rename, link or removal)
  // and every later one fail as if the power had gone; 0 = never.
  void CutAtChange(long n) { cut_at_ = n; }
  bool cut() const { return cut_at_ > 0 && changes_ >= cut_at_; }
  // Leaves dir as the disk holds it after the cut.
  void Restore();

  std::unique_ptr<platform::File> Open(std::string_view path, platform::OpenMode mode,
                                       platform::Where where = platform::Where::current()) override;
  bool Exists(std::string_view path) override { return real_.Exists(path); }
  void Remove(std::string_view path, bool missing_ok,
              platform::Where where = platform::Where::current()) override {
    Change(where);
    real_.Remove(path, missing_ok, where);
  }
  void Rename(std::string_view from, std::string_view to,
              platform::Where where = platform::Where::current()) override {
    Change(where);
    real_.Rename(from, to, where);
  }
  bool Link(std::string_view existing, std::string_view second,
            platform::Where where = platform::Where::current()) override {
    Change(where);
    return real_.Link(existing, second, where);
  }
  std::optional<std::pair<uint64_t, uint64_t>> IdentityOf(std::string_view path) override {
    return real_.IdentityOf(path);
  }
  void SyncDirectory(std::string_view path,
                     platform::Where where = platform::Where::current()) override;
  std::string Resolve(std::string_view path) override { return real_.Resolve(path); }

 private:
  class CutFile;
  void Change(platform::Where where);
  // Every regular file of dir by name, with its inode.
  std::map<std::string, uint64_t> Entries() const;

  platform::Files& real_;
  std::string dir_;
  long cut_at_ = 0, changes_ = 0;
  std::map<std::string, uint64_t> durable_names_;
  std::map<uint64_t, std::string> durable_data_;  // by inode
};

}  // namespace qptest
