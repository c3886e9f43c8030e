#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool EntryExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of dir whose name equals name ignoring case; of several, the
// first in byte order, so that the choice does not depend on the directory.
// A directory that cannot be read is an error, not "no such entry": a
// failing readdir (EOVERFLOW on a 32-bit build without large files, EIO)
// would otherwise make an existing file "not found".
std::string FindIgnoringCase(const std::string& dir, std::string_view name) {
  const std::string where_dir = dir.empty() ? "." : dir;
  DIR* d = ::opendir(where_dir.c_str());
  if (!d) {
    // A component that is missing or not a directory has no entries.
    if (errno == ENOENT || errno == ENOTDIR) return "";
    ThrowFileErrno(errno, Where::current(), where_dir, "read");
  }
  std::string best;
  for (;;) {
    errno = 0;
    dirent* e = ::readdir(d);
    if (!e) break;
    std::string_view entry = e->d_name;
    if (SameIgnoringCase(entry, name) && (best.empty() || entry < best)) best = entry;
  }
  const int err = errno;
  ::closedir(d);
  if (err != 0) ThrowFileErrno(err, Where::current(), where_dir, "read");
  return best;
}

std::string JoinPath(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (dir.back() == '/') return dir + std::string(name);
  return dir + "/" + std::string(name);
}

std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A missing entry is "path not found" when its directory is missing too.
int CodeForMissing(const std::string& path) {
  return IsDirectory(ParentOf(path)) ? kFileNotFound : kPathNotFound;
}

[[noreturn]] void Fail(int err, const std::string& path, Where where, const char* operation) {
  if (err == ENOENT)
    throw DoorError(CodeForMissing(path), where, path + ": not found", path, operation, err);
  ThrowFileErrno(err, where, path, operation);
}

class RealFile : public File {
 public:
  RealFile(int fd, std::string path, bool writable, bool appending)
      : fd_(fd), path_(std::move(path)), writable_(writable), appending_(appending) {}
  ~RealFile() override { ::close(fd_); }

  std::string ReadAt(uint64_t offset, size_t size, Where where) override {
    std::string data(size, '\0');
    data.resize(ReadInto(offset, data.data(), size, where));
    return data;
  }

  size_t ReadInto(uint64_t offset, char* buf, size_t size, Where where) override {
    size_t got = 0;
    while (got < size) {
      ssize_t n = ::pread(fd_, buf + got, size - got, static_cast<off_t>(offset + got));
      if (n < 0) {
        if (errno == EINTR) continue;
        ThrowFileErrno(errno, where, path_, "read");
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    return got;
  }

  void WriteAt(uint64_t offset, std::string_view data, Where where) override {
    size_t done = 0;
    while (done < data.size()) {
      ssize_t n =
          ::pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        ThrowFileErrno(errno, where, path_, "write");
      }
      done += static_cast<size_t>(n);
    }
  }

  void Append(std::string_view data, Where where) override {
    if (!appending_) return WriteAt(Size(where), data, where);
    size_t done = 0;
    while (done < data.size()) {
      ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        ThrowFileErrno(errno, where, path_, "write");
      }
      done += static_cast<size_t>(n);
    }
  }

  uint64_t Size(Where where) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) ThrowFileErrno(errno, where, path_, "read");
    return static_cast<uint64_t>(st.st_size);
  }

  void Truncate(uint64_t size, Where where) override {
    while (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
      if (errno != EINTR) ThrowFileErrno(errno, where, path_, "truncate");
  }

  void Sync(Where where) override {
    // fdatasync: the bytes and what it takes to read them back (the
    // length, the blocks) are on the disk when it returns, all a restart
    // after a machine stop relies on. The times fsync adds are worth
    // nothing then, and cost a journal commit where the length stays
    // (the users file, day.qp). Devices and pipes cannot be synced; there
    // is nothing to make durable.
    if (::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS)
      ThrowFileErrno(errno, where, path_, "write");
  }

  void Lock(Where where) override {
    if (!SetLock(LockType(), /*wait=*/true, where)) ThrowFileErrno(EAGAIN, where, path_, "lock");
  }

  bool TryLock(Where where) override { return SetLock(LockType(), /*wait=*/false, where); }

  void Unlock() override { SetLock(F_UNLCK, /*wait=*/false, Where::current()); }

  std::pair<uint64_t, uint64_t> Identity() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) ThrowFileErrno(errno, Where::current(), path_, "read");
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  }

 private:
  // A descriptor open for reading only can hold only a shared lock.
  short LockType() const { return writable_ ? F_WRLCK : F_RDLCK; }

  // Open-file-description locks belong to this File, not to the process, so
  // two Files of one process exclude each other as two processes do. Kernels
  // without them get process locks instead.
  bool SetLock(short type, bool wait, Where where) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    for (;;) {
      int cmd = ofd_ ? (wait ? F_OFD_SETLKW : F_OFD_SETLK) : (wait ? F_SETLKW : F_SETLK);
      fl.l_pid = 0;
      if (::fcntl(fd_, cmd, &fl) == 0) return true;
      if (errno == EINTR) continue;
      if (errno == EINVAL && ofd_) {
        ofd_ = false;
        continue;
      }
      if (!wait && (errno == EAGAIN || errno == EACCES)) return false;
      ThrowFileErrno(errno, where, path_, "lock");
    }
  }

  int fd_;
  std::string path_;
  bool writable_;
  bool appending_;
  bool ofd_ = true;
};

}  // namespace

size_t File::ReadInto(uint64_t offset, char* buf, size_t size, Where where) {
  const std::string data = ReadAt(offset, size, where);
  std::copy(data.begin(), data.end(), buf);
  return data.size();
}

std::string MapDosPath(std::string_view path, std::string_view base_dir) {
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
    std::string var = std::string("QPDOOR_DRIVE_") + letter;
    std::string root;
    if (const char* env = std::getenv(var.c_str()); env && *env)
      root = env;
    else if (letter == 'C')
      root = "/";
    else
      root = std::string("/mnt/") +
             static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    std::string rest = p.substr(2);
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    if (rest.empty()) return root;
    return JoinPath(root, rest);
  }
  if (!p.empty() && p.front() == '/') return p;
  if (base_dir.empty()) return p;
  return JoinPath(std::string(base_dir), p);
}

RealFiles::RealFiles(std::string base_dir) : base_dir_(std::move(base_dir)) {}

std::string RealFiles::Resolve(std::string_view path) {
  std::string mapped = MapDosPath(path, base_dir_);
  if (mapped.empty() || EntryExists(mapped)) return mapped;

  // Walk the components; once one is missing in every spelling, the rest
  // are kept as given (a file about to be created).
  std::string out = mapped.front() == '/' ? "/" : "";
  bool found = true;
  size_t pos = 0;
  while (pos <= mapped.size()) {
    size_t slash = mapped.find('/', pos);
    if (slash == std::string::npos) slash = mapped.size();
    std::string_view part(mapped.data() + pos, slash - pos);
    pos = slash + 1;
    if (part.empty()) continue;
    std::string name(part);
    if (found && part != "." && part != ".." && !EntryExists(JoinPath(out, part))) {
      std::string match = FindIgnoringCase(out, part);
      if (match.empty())
        found = false;
      else
        name = match;
    }
    out = JoinPath(out, name);
  }
  if (mapped.back() == '/' && out.back() != '/') out += '/';
  return out;
}

std::unique_ptr<File> RealFiles::Open(std::string_view path, OpenMode mode, Where where) {
  std::string p = Resolve(path);
  int flags = O_CLOEXEC;
  mode_t perms = 0644;
  bool writable = true, appending = false;
  switch (mode) {
    case OpenMode::kRead:
      flags |= O_RDONLY;
      writable = false;
      break;
    case OpenMode::kReadWrite:
      flags |= O_RDWR | O_CREAT;
      break;
    case OpenMode::kCreate:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
    case OpenMode::kAppend:
      flags |= O_WRONLY | O_APPEND | O_CREAT;
      appending = true;
      break;
    case OpenMode::kCreatePrivate:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      perms = 0600;
      break;
  }
  int fd;
  do {
    fd = ::open(p.c_str(), flags, perms);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) Fail(errno, p, where, "open");
  // A closed standard descriptor must stay free: whatever is later written
  // to standard output or error (the caller's line, a message) would land
  // in this file.
  if (fd <= STDERR_FILENO) {
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int err = errno;
    ::close(fd);
    if (moved < 0) Fail(err, p, where, "open");
    fd = moved;
  }
  auto file = std::make_unique<RealFile>(fd, p, writable, appending);

  struct stat st;
  if (::fstat(fd, &st) != 0) ThrowFileErrno(errno, where, p, "open");
  // Linux opens a directory for reading without complaint; reads fail later.
  if (S_ISDIR(st.st_mode)) ThrowFileErrno(EISDIR, where, p, "open");
  // A file that existed keeps its old permissions through O_CREAT.
  if (mode == OpenMode::kCreatePrivate && (st.st_mode & 077) != 0 && ::fchmod(fd, 0600) != 0)
    ThrowFileErrno(errno, where, p, "open");
  return file;
}

bool RealFiles::Exists(std::string_view path) {
  const std::string mapped = MapDosPath(path, base_dir_);
  if (EntryExists(mapped)) return true;
  // Resolve gives the path back unchanged when no spelling of it exists.
  const std::string resolved = Resolve(path);
  return resolved != mapped && EntryExists(resolved);
}

void RealFiles::Remove(std::string_view path, bool missing_ok, Where where) {
  std::string p = Resolve(path);
  if (::unlink(p.c_str()) == 0) return;
  if (errno == ENOENT && missing_ok) return;
  Fail(errno, p, where, "remove");
}

void RealFiles::Rename(std::string_view from, std::string_view to, Where where) {
  std::string f = Resolve(from), t = Resolve(to);
  if (::rename(f.c_str(), t.c_str()) == 0) return;
  int err = errno;
  if (err == ENOENT && !EntryExists(f)) Fail(err, f, where, "rename");
  Fail(err, t, where, "rename");
}

bool RealFiles::Link(std::string_view existing, std::string_view second, Where) {
  return ::link(Resolve(existing).c_str(), Resolve(second).c_str()) == 0;
}

std::optional<std::pair<uint64_t, uint64_t>> RealFiles::IdentityOf(std::string_view path) {
  struct stat st;
  if (::stat(Resolve(path).c_str(), &st) != 0) return std::nullopt;
  return std::pair<uint64_t, uint64_t>{static_cast<uint64_t>(st.st_dev),
                                       static_cast<uint64_t>(st.st_ino)};
}

void RealFiles::SyncDirectory(std::string_view path, Where where) {
  const std::string dir = ParentOf(Resolve(path));
  int fd;
  do {
    fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) Fail(errno, dir, where, "open");
  // Some file systems cannot sync a directory (EINVAL); their entries are
  // as durable as they get.
  const bool failed = ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS;
  const int err = errno;
  ::close(fd);
  if (failed) ThrowFileErrno(err, where, dir, "write");
}

std::string Files::ReadAll(std::string_view path, Where where) {
  auto f = Open(path, OpenMode::kRead, where);
  std::string data;
  // Small files (most that are read whole) cost one small read; larger
  // ones are read in growing pieces.
  for (size_t piece = 4096;; piece = std::min<size_t>(piece * 2, 1 << 20)) {
    std::string chunk = f->ReadAt(data.size(), piece, where);
    data += chunk;
    // A read comes back short only at the end of the file.
    if (chunk.size() < piece) break;
  }
  return data;
}

void Files::WriteAll(std::string_view path, std::string_view data, Where where) {
  Open(path, OpenMode::kCreate, where)->WriteAt(0, data, where);
}

void Files::AppendText(std::string_view path, std::string_view data, Where where) {
  Open(path, OpenMode::kAppend, where)->Append(data, where);
}

}  // namespace platform
