/*
 * Hands out a file's bytes as one read-only view, backed by a memory mapping or by a copy in a
 * string. ReadOnlyWhole tries the mapping when it is given the real file system and otherwise
 * reads through Files. The last owner of the shared pointer releases the mapping or the string.
 */
#include "shared/net/whole_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ReadFile : public WholeFile {
 public:
  explicit ReadFile(std::string bytes) : bytes_(std::move(bytes)) {}
  std::string_view bytes() const override { return bytes_; }

 private:
  std::string bytes_;
};

class MappedFile : public WholeFile {
 public:
  MappedFile(void* at, size_t size) : at_(at), size_(size) {}
  ~MappedFile() override { ::munmap(at_, size_); }
  // A copy would unmap the same range a second time.
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  std::string_view bytes() const override { return {static_cast<const char*>(at_), size_}; }

 private:
  void* at_;
  size_t size_;
};

// nullptr when the file cannot be mapped (the caller reads it instead,
// through Files, which also tells why a file cannot be read).
std::shared_ptr<const WholeFile> Map(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  void* at = MAP_FAILED;
  size_t size = 0;
  // mmap refuses a length of 0, so an empty file is left to the reading path.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    size = static_cast<size_t>(st.st_size);
    at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  }
  ::close(fd);
  // The mapping stays valid after its descriptor is closed.
  if (at == MAP_FAILED) return nullptr;
  return std::make_shared<MappedFile>(at, size);
}

}  // namespace

std::shared_ptr<const WholeFile> ReadOnlyWhole(platform::Files& files, const std::string& path) {
  if (auto* real = dynamic_cast<platform::RealFiles*>(&files)) {
    std::string real_path;
    try {
      // A failure here is not reported: real_path stays empty, and Open below meets the path
      // itself.
      real_path = real->Resolve(path);
    } catch (const platform::DoorError&) {
    }
    if (!real_path.empty())
      if (auto mapped = Map(real_path)) return mapped;
  }
  auto f = files.Open(path, platform::OpenMode::kRead);
  return std::make_shared<ReadFile>(f->ReadAt(0, static_cast<size_t>(f->Size())));
}
