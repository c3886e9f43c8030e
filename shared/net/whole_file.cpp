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
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  std::string_view bytes() const override { return {static_cast<const char*>(at_), size_}; }

 private:
  void* at_;
  size_t size_;
};

// nullptr when the file cannot be mapped (the caller reads it instead).
std::shared_ptr<const WholeFile> Map(const std::string& path, uint64_t size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  void* at = MAP_FAILED;
  // Only the file just opened through Files, of the size it had then.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) == size)
    at = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (at == MAP_FAILED) return nullptr;
  return std::make_shared<MappedFile>(at, static_cast<size_t>(size));
}

}  // namespace

std::shared_ptr<const WholeFile> ReadOnlyWhole(platform::Files& files, const std::string& path) {
  auto f = files.Open(path, platform::OpenMode::kRead);
  const uint64_t size = f->Size();
  if (size > 0) {
    if (auto* real = dynamic_cast<platform::RealFiles*>(&files)) {
      if (auto mapped = Map(real->Resolve(path), size)) return mapped;
    }
  }
  return std::make_shared<ReadFile>(f->ReadAt(0, static_cast<size_t>(size)));
}
