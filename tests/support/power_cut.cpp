/*
 * Models what a disk would hold of one directory after a power cut. Changes run on the real files
 * while two snapshots are kept: names with their inodes, and contents by inode. Keeping them apart
 * lets a file's data be durable while its name is not, and the reverse. After the cut, Restore
 * rebuilds the directory from both.
 */
#include "tests/support/power_cut.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace qptest {

namespace {

std::string Contents(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

class PowerCutFiles::CutFile : public platform::File {
 public:
  CutFile(PowerCutFiles& owner, std::unique_ptr<platform::File> f)
      : owner_(owner), f_(std::move(f)) {}
  std::string ReadAt(uint64_t offset, size_t size, platform::Where where) override {
    return f_->ReadAt(offset, size, where);
  }
  void WriteAt(uint64_t offset, std::string_view data, platform::Where where) override {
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
  void Sync(platform::Where where) override {
    // The real sync goes first: if it throws, the older snapshot stays. Keyed by inode, the data
    // follows the file through a rename.
    f_->Sync(where);
    owner_.durable_data_[f_->Identity().second] = f_->ReadAt(0, f_->Size(where), where);
  }
  void Lock(platform::Where where) override { f_->Lock(where); }
  bool TryLock(platform::Where where) override { return f_->TryLock(where); }
  void Unlock() override { f_->Unlock(); }
  std::pair<uint64_t, uint64_t> Identity() override { return f_->Identity(); }

 private:
  PowerCutFiles& owner_;
  std::unique_ptr<platform::File> f_;
};

PowerCutFiles::PowerCutFiles(platform::Files& real, std::string dir)
    : real_(real), dir_(std::move(dir)) {
  durable_names_ = Entries();
  for (const auto& [name, ino] : durable_names_) durable_data_[ino] = Contents(dir_ + "/" + name);
}

std::map<std::string, uint64_t> PowerCutFiles::Entries() const {
  std::map<std::string, uint64_t> out;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) {
    if (!e.is_regular_file()) continue;
    struct stat st {};
    if (stat(e.path().c_str(), &st) == 0) out[e.path().filename().string()] = st.st_ino;
  }
  return out;
}

std::unique_ptr<platform::File> PowerCutFiles::Open(std::string_view path, platform::OpenMode mode,
                                                    platform::Where where) {
  // Creating (or truncating) a file is a change as well.
  if (mode == platform::OpenMode::kCreate || mode == platform::OpenMode::kCreatePrivate ||
      !real_.Exists(path)) {
    // Opening a missing file for reading creates nothing, so it is not counted.
    if (mode != platform::OpenMode::kRead) Change(where);
  }
  return std::make_unique<CutFile>(*this, real_.Open(path, mode, where));
}

void PowerCutFiles::SyncDirectory(std::string_view path, platform::Where where) {
  real_.SyncDirectory(path, where);
  // The snapshot is of dir_, whatever path was given.
  durable_names_ = Entries();
}

void PowerCutFiles::Change(platform::Where where) {
  // Counting starts when the cut is armed; from the n-th change on, each one throws before the
  // real call is made.
  if (cut_at_ > 0 && ++changes_ >= cut_at_)
    throw platform::DoorError(platform::kDeviceIoError, where, "power cut");
}

void PowerCutFiles::Restore() {
  // Works on the directory itself, not through this layer, whose Change would go on throwing after
  // the cut.
  for (const auto& [name, ino] : Entries()) std::filesystem::remove(dir_ + "/" + name);
  std::map<uint64_t, std::string> first_name;
  for (const auto& [name, ino] : durable_names_) {
    const std::string path = dir_ + "/" + name;
    // Two durable names of one inode come back as hard links to one file, not as two copies.
    if (auto it = first_name.find(ino); it != first_name.end()) {
      std::filesystem::create_hard_link(dir_ + "/" + it->second, path);
      continue;
    }
    first_name[ino] = name;
    auto data = durable_data_.find(ino);
    std::ofstream out(path, std::ios::binary);
    // A durable name whose data was never synced comes back as an empty file.
    if (data != durable_data_.end()) out << data->second;
  }
}

}  // namespace qptest
