#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

std::string Lower(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// errno of an lstat of path, 0 when the entry is there.
int LstatErrno(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? 0 : errno;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Directory and last component; the directory of a bare name is "".
std::pair<std::string, std::string> Split(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {"", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

void TrimSlashes(std::string& path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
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

// A missing entry is "path not found" when its directory is missing too
// (dir_there: it was just listed).
[[noreturn]] void Fail(int err, const std::string& path, Where where, const char* operation,
                       bool dir_there = false) {
  if (err == ENOENT) {
    const int code = dir_there || IsDirectory(ParentOf(path)) ? kFileNotFound : kPathNotFound;
    throw DoorError(code, where, path + ": not found", path, operation, err);
  }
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

// The call is made on the path as given; only when that says ENOENT is
// the path looked for in other letter cases (BBS packages write
// DORINFO1.DEF or dorinfo1.def) and the call made again there. A spelling
// found in a listing read earlier that has gone since (another node
// removed it) sends the listings to be read again, once.
template <typename Op>
RealFiles::Outcome RealFiles::Attempt(const std::string& mapped, Where where, Op op) {
  int err = op(mapped);
  if (err != ENOENT || mapped.empty()) return {mapped, err};
  for (int pass = 0;; ++pass) {
    const Spelling s = Spell(mapped, where);
    if (!s.differs) return {s.path, ENOENT, s.dir_found};
    err = op(s.path);
    if (err != ENOENT || !s.named || pass == 1) return {s.path, err, s.dir_found};
    listings_.clear();
  }
}

// A directory that cannot be read is an error, not one without entries: a
// failing readdir (EOVERFLOW on a 32-bit build without large files, EIO)
// would otherwise make an existing file "not found".
const RealFiles::Listing* RealFiles::ListingOf(const std::string& dir, Where where) {
  if (auto it = listings_.find(dir); it != listings_.end()) return &it->second;
  const std::string at = dir.empty() ? "." : dir;
  DIR* d = ::opendir(at.c_str());
  if (!d) {
    if (errno == ENOENT || errno == ENOTDIR) return nullptr;
    ThrowFileErrno(errno, where, at, "read");
  }
  Listing listing;
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(d);
    if (!e) break;
    listing[Lower(e->d_name)].insert(e->d_name);
  }
  const int err = errno;
  ::closedir(d);
  if (err != 0) ThrowFileErrno(err, where, at, "read");
  return &listings_.emplace(dir, std::move(listing)).first->second;
}

// The path as the disk spells it, for a path whose exact spelling was just
// found missing: each component that is not there is looked for ignoring
// case; of several spellings, the first in byte order, so that the choice
// does not depend on the directory. Once a component is missing in every
// spelling, the rest are kept as given (a file about to be created).
RealFiles::Spelling RealFiles::Spell(std::string path, Where where) {
  const bool slash = path.size() > 1 && path.back() == '/';
  TrimSlashes(path);
  if (path.empty() || path == "/") return {path, false, true, true};
  auto [dir, name] = Split(path);
  bool moved = false;
  const Listing* listing = ListingOf(dir, where);
  if (!listing && !dir.empty() && dir != "/") {
    Spelling up = Spell(dir, where);
    if (up.differs) {
      TrimSlashes(up.path);
      dir = up.path;
      moved = true;
      listing = ListingOf(dir, where);
    }
  }
  Spelling s{JoinPath(dir, name), moved, listing != nullptr, false};
  if (listing) {
    if (auto it = listing->find(Lower(name)); it != listing->end()) {
      // In the directory as given the exact name is known to be missing,
      // whatever an older listing says; in another one it comes first.
      const std::set<std::string>& names = it->second;
      std::string match;
      if (moved && names.count(name))
        match = name;
      else
        for (const std::string& n : names)
          if (n != name) {
            match = n;
            break;
          }
      if (!match.empty()) s = {JoinPath(dir, match), true, true, true};
    }
  }
  if (slash) s.path += '/';
  return s;
}

// The path a file is renamed or linked to: an entry already there under
// another spelling is the one replaced.
std::string RealFiles::TargetPath(const std::string& mapped, Where where) {
  const auto [dir, name] = Split(mapped);
  const Listing* listing = ListingOf(dir, where);
  if (!listing) return Spell(mapped, where).path;
  const auto it = listing->find(Lower(name));
  if (it == listing->end() || it->second.count(name)) return mapped;
  // Only another spelling is listed; the exact one may have come since.
  if (LstatErrno(mapped) == 0) return mapped;
  return JoinPath(dir, *it->second.begin());
}

// What this object itself created or removed enters the listings, so that
// they never need reading again for it.
void RealFiles::Noted(const std::string& path, bool present) {
  std::string p = path;
  TrimSlashes(p);
  const auto [dir, name] = Split(p);
  const auto it = listings_.find(dir);
  if (it == listings_.end()) return;
  const std::string key = Lower(name);
  if (present) {
    it->second[key].insert(name);
  } else if (auto names = it->second.find(key); names != it->second.end()) {
    names->second.erase(name);
    if (names->second.empty()) it->second.erase(names);
  }
}

std::string RealFiles::Resolve(std::string_view path) {
  const std::string mapped = MapDosPath(path, base_dir_);
  if (mapped.empty() || LstatErrno(mapped) == 0) return mapped;
  return Spell(mapped, Where::current()).path;
}

std::unique_ptr<File> RealFiles::Open(std::string_view path, OpenMode mode, Where where) {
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
  auto open_at = [&](const std::string& p, int how) {
    int fd;
    do {
      fd = ::open(p.c_str(), how, perms);
    } while (fd < 0 && errno == EINTR);
    return fd;
  };
  // An existing file is opened without O_CREAT first: under another
  // spelling it is that one, not a new one, that is meant.
  int fd = -1;
  Outcome o = Attempt(MapDosPath(path, base_dir_), where, [&](const std::string& p) {
    fd = open_at(p, flags & ~O_CREAT);
    return fd < 0 ? errno : 0;
  });
  if (fd < 0 && o.err == ENOENT && (flags & O_CREAT)) {
    fd = open_at(o.path, flags);
    o.err = fd < 0 ? errno : 0;
    o.dir_listed = false;
    if (fd >= 0) Noted(o.path, true);
  }
  const std::string& p = o.path;
  if (fd < 0) Fail(o.err, p, where, "open", o.dir_listed);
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

  // Linux opens a directory for reading without complaint (reads fail
  // later); opened for writing it fails with EISDIR. A file that existed
  // keeps its old permissions through O_CREAT.
  if (mode == OpenMode::kRead || mode == OpenMode::kCreatePrivate) {
    struct stat st;
    if (::fstat(fd, &st) != 0) ThrowFileErrno(errno, where, p, "open");
    if (S_ISDIR(st.st_mode)) ThrowFileErrno(EISDIR, where, p, "open");
    if (mode == OpenMode::kCreatePrivate && (st.st_mode & 077) != 0 && ::fchmod(fd, 0600) != 0)
      ThrowFileErrno(errno, where, p, "open");
  }
  return file;
}

// Not there: no such entry, or a path that cannot lead to one (a sysop's
// typed path through a file, a directory this user may not search, a loop
// of links). A failing disk is not "not there".
bool RealFiles::Exists(std::string_view path) {
  const Where where = Where::current();
  const Outcome o = Attempt(MapDosPath(path, base_dir_), where, LstatErrno);
  switch (o.err) {
    case 0:
      return true;
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case ELOOP:
    case ENAMETOOLONG:
      return false;
    default:
      ThrowFileErrno(o.err, where, o.path, "read");
  }
}

void RealFiles::Remove(std::string_view path, bool missing_ok, Where where) {
  const Outcome o = Attempt(MapDosPath(path, base_dir_), where, [](const std::string& p) {
    return ::unlink(p.c_str()) == 0 ? 0 : errno;
  });
  if (o.err == 0) return Noted(o.path, false);
  if (o.err == ENOENT && missing_ok) return;
  Fail(o.err, o.path, where, "remove", o.dir_listed);
}

void RealFiles::Rename(std::string_view from, std::string_view to, Where where) {
  const std::string t = TargetPath(MapDosPath(to, base_dir_), where);
  const Outcome o = Attempt(MapDosPath(from, base_dir_), where, [&](const std::string& p) {
    return ::rename(p.c_str(), t.c_str()) == 0 ? 0 : errno;
  });
  if (o.err == 0) {
    Noted(o.path, false);
    Noted(t, true);
    return;
  }
  if (o.err == ENOENT && LstatErrno(o.path) != 0) Fail(o.err, o.path, where, "rename");
  Fail(o.err, t, where, "rename");
}

bool RealFiles::Link(std::string_view existing, std::string_view second, Where where) {
  const std::string t = TargetPath(MapDosPath(second, base_dir_), where);
  const Outcome o = Attempt(MapDosPath(existing, base_dir_), where, [&](const std::string& p) {
    return ::link(p.c_str(), t.c_str()) == 0 ? 0 : errno;
  });
  if (o.err != 0) return false;
  Noted(t, true);
  return true;
}

// No such file is nullopt; a file that cannot be looked at is an error, not
// "no file": the callers tell two names of one file from two files by it.
std::optional<std::pair<uint64_t, uint64_t>> RealFiles::IdentityOf(std::string_view path) {
  const Where where = Where::current();
  struct stat st;
  const Outcome o = Attempt(MapDosPath(path, base_dir_), where, [&](const std::string& p) {
    return ::stat(p.c_str(), &st) == 0 ? 0 : errno;
  });
  if (o.err == ENOENT || o.err == ENOTDIR) return std::nullopt;
  if (o.err != 0) ThrowFileErrno(o.err, where, o.path, "read");
  return std::pair<uint64_t, uint64_t>{static_cast<uint64_t>(st.st_dev),
                                       static_cast<uint64_t>(st.st_ino)};
}

void RealFiles::SyncDirectory(std::string_view path, Where where) {
  int fd = -1;
  const Outcome o =
      Attempt(ParentOf(MapDosPath(path, base_dir_)), where, [&](const std::string& dir) {
        do {
          fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        return fd < 0 ? errno : 0;
      });
  if (fd < 0) Fail(o.err, o.path, where, "open");
  // Some file systems cannot sync a directory (EINVAL); their entries are
  // as durable as they get.
  const bool failed = ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS;
  const int err = errno;
  ::close(fd);
  if (failed) ThrowFileErrno(err, where, o.path, "write");
}

namespace {

class HeldBytes : public ReadOnlyBytes {
 public:
  explicit HeldBytes(std::string bytes) : bytes_(std::move(bytes)) {}
  std::string_view bytes() const override { return bytes_; }

 private:
  std::string bytes_;
};

class MappedBytes : public ReadOnlyBytes {
 public:
  MappedBytes(void* at, size_t size) : at_(at), size_(size) {}
  ~MappedBytes() override { ::munmap(at_, size_); }
  MappedBytes(const MappedBytes&) = delete;
  MappedBytes& operator=(const MappedBytes&) = delete;
  std::string_view bytes() const override { return {static_cast<const char*>(at_), size_}; }

 private:
  void* at_;
  size_t size_;
};

}  // namespace

std::shared_ptr<const ReadOnlyBytes> Files::MapReadOnly(std::string_view path, Where where) {
  return std::make_shared<HeldBytes>(ReadAll(path, where));
}

std::shared_ptr<const ReadOnlyBytes> RealFiles::MapReadOnly(std::string_view path, Where where) {
  auto open_read = [](const std::string& p) {
    int fd;
    do {
      fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
  };
  // The name as given first: a reader of many stores pays one open a file.
  const std::string mapped = MapDosPath(path, base_dir_);
  int fd = mapped.empty() ? -1 : open_read(mapped);
  if (fd < 0 && (mapped.empty() || errno == ENOENT)) fd = open_read(Resolve(path));
  // What cannot be opened here is opened again by the read, which says why.
  if (fd < 0) return Files::MapReadOnly(path, where);
  struct stat st;
  void* at = MAP_FAILED;
  size_t size = 0;
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // An empty file cannot be mapped, and holds nothing to read.
  if (regular && st.st_size == 0) {
    ::close(fd);
    return std::make_shared<HeldBytes>(std::string());
  }
  if (regular) {
    size = static_cast<size_t>(st.st_size);
    at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  }
  ::close(fd);
  if (at == MAP_FAILED) return Files::MapReadOnly(path, where);
  return std::make_shared<MappedBytes>(at, size);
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
