/*
 * Keeps files as shared strings in a map from path to contents. MemFiles looks a path up and hands
 * out a MemoryFile that shares the string, so files open on one path see each other's writes at
 * once, and an open file outlives the removal of its path. The string's address serves as the
 * file's identity, so two names made by Link count as one file.
 */
#include "fuzz/support/mem_files.h"

#include <algorithm>

namespace qpfuzz {
namespace {

class MemoryFile : public platform::File {
 public:
  explicit MemoryFile(std::shared_ptr<std::string> bytes) : bytes_(std::move(bytes)) {}
  std::string ReadAt(uint64_t offset, size_t size, platform::Where) override {
    // Reading at or past the end gives an empty string instead of substr's exception; a read
    // across the end comes back short.
    if (offset >= bytes_->size()) return "";
    return bytes_->substr(offset, size);
  }
  void WriteAt(uint64_t offset, std::string_view data, platform::Where) override {
    // A gap is filled with zero bytes: 3 bytes written at offset 10 of a 4-byte file make it 13
    // long.
    if (bytes_->size() < offset + data.size()) bytes_->resize(offset + data.size(), '\0');
    bytes_->replace(offset, data.size(), data);
  }
  void Append(std::string_view data, platform::Where) override { bytes_->append(data); }
  uint64_t Size(platform::Where) override { return bytes_->size(); }
  void Truncate(uint64_t size, platform::Where) override { bytes_->resize(size); }
  void Sync(platform::Where) override {}
  void Lock(platform::Where) override {}
  bool TryLock(platform::Where) override { return true; }
  void Unlock() override {}
  std::pair<uint64_t, uint64_t> Identity() override {
    return {0, reinterpret_cast<uintptr_t>(bytes_.get())};
  }

 private:
  std::shared_ptr<std::string> bytes_;
};

}  // namespace

std::unique_ptr<platform::File> MemFile(std::shared_ptr<std::string> bytes) {
  return std::make_unique<MemoryFile>(std::move(bytes));
}

std::unique_ptr<platform::File> MemFiles::Open(std::string_view path, platform::OpenMode mode,
                                               platform::Where where) {
  auto it = contents.find(std::string(path));
  if (it == contents.end()) {
    if (mode == platform::OpenMode::kRead)
      throw platform::DoorError(platform::kFileNotFound, where, std::string(path) + ": not found");
    it = contents.emplace(std::string(path), std::make_shared<std::string>()).first;
  }
  // Cleared in place, so files already open on this path become empty too.
  if (mode == platform::OpenMode::kCreate || mode == platform::OpenMode::kCreatePrivate)
    it->second->clear();
  return MemFile(it->second);
}

void MemFiles::Remove(std::string_view path, bool missing_ok, platform::Where where) {
  if (contents.erase(std::string(path)) == 0 && !missing_ok)
    throw platform::DoorError(platform::kFileNotFound, where, std::string(path) + ": not found");
}

void MemFiles::Rename(std::string_view from, std::string_view to, platform::Where where) {
  auto it = contents.find(std::string(from));
  if (it == contents.end())
    throw platform::DoorError(platform::kFileNotFound, where, std::string(from));
  // This copy keeps the contents alive through the erase, even when both names are the same.
  auto bytes = it->second;
  contents.erase(it);
  contents[std::string(to)] = bytes;
}

bool MemFiles::Link(std::string_view existing, std::string_view second, platform::Where) {
  auto it = contents.find(std::string(existing));
  // An existing second name is never overwritten; false covers both refusals.
  if (it == contents.end() || contents.count(std::string(second)) > 0) return false;
  auto bytes = it->second;
  contents[std::string(second)] = bytes;
  return true;
}

std::optional<std::pair<uint64_t, uint64_t>> MemFiles::IdentityOf(std::string_view path) {
  auto it = contents.find(std::string(path));
  if (it == contents.end()) return std::nullopt;
  // Built as in MemoryFile::Identity, so the two can be compared.
  return std::pair<uint64_t, uint64_t>{0, reinterpret_cast<uintptr_t>(it->second.get())};
}

}  // namespace qpfuzz
