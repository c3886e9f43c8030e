/*
 * Turns system errors into DoorError exceptions with classic codes, and those exceptions into
 * words for the sysop. The throwing helpers store what the describing ones later read: a path, an
 * operation and an errno select the wording in DescribeFailure, and the errno alone selects the
 * remedy. ReportOnStderr writes a finished line out, and IsStderr tells whether a descriptor leads
 * to the same place.
 */
#include "platform/error.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace platform {

namespace {

struct ErrnoCode {
  int err;
  int code;
};

// ENOENT is only "file not found" here; whether the directory is missing
// (path not found) is decided where the path is known.
constexpr ErrnoCode kErrnoCodes[] = {
    {ENOENT, kFileNotFound},      {ENOSPC, kDiskFull},         {EDQUOT, kDiskFull},
    {EIO, kDeviceIoError},        {EACCES, kPermissionDenied}, {EPERM, kPermissionDenied},
    {EROFS, kPermissionDenied},   {ENOTDIR, kPathNotFound},    {EISDIR, kPathFileAccess},
    {EBUSY, kPathFileAccess},     {ETXTBSY, kPathFileAccess},  {EMFILE, kTooManyFiles},
    {ENFILE, kTooManyFiles},      {ENXIO, kDeviceUnavailable}, {ENODEV, kDeviceUnavailable},
    {ENAMETOOLONG, kBadFileName}, {EINVAL, kBadFileName},
};

}  // namespace

// An errno missing from the table counts as a path/file access error.
int CodeFromErrno(int err) {
  for (const auto& e : kErrnoCodes)
    if (e.err == err) return e.code;
  return kPathFileAccess;
}

std::string ProgramLocation(const DoorError& e) {
  std::string_view file = e.file() ? e.file() : "";
  // Shown from the tree's top on: the tree is where this file was built from.
  const std::string_view self = std::source_location::current().file_name();
  // Cutting this file's own relative path off its full name leaves the tree's top:
  // "/src/platform/error.cpp" gives "/src/", so "/src/door/a.cpp" is shown as "door/a.cpp".
  const std::string_view root =
      self.substr(0, self.size() - std::string_view("platform/error.cpp").size());
  // If the compiler recorded this file under another form of name, root means nothing and the name
  // is shown whole.
  if (self.ends_with("platform/error.cpp") && file.starts_with(root))
    file.remove_prefix(root.size());
  return std::string(file) + " line " + std::to_string(e.location());
}

void ThrowErrno(int err, std::source_location where, const std::string& what) {
  std::string text =
      what.empty() ? std::string(std::strerror(err)) : what + ": " + std::strerror(err);
  throw DoorError(CodeFromErrno(err), where, text);
}

// Keeps path, operation and errno apart from the text, so that DescribeFailure can word the
// failure afresh.
void ThrowFileErrno(int err, std::source_location where, const std::string& path,
                    const char* operation) {
  throw DoorError(CodeFromErrno(err), where, path + ": " + std::strerror(err), path, operation,
                  err);
}

namespace {

std::string CurrentDirectory() {
  std::string buf(4096, '\0');
  // Also taken when the directory's name does not fit the buffer.
  if (::getcwd(buf.data(), buf.size()) == nullptr) return ".";
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

}  // namespace

std::string DescribeFailure(const DoorError& e, const std::string& base_dir) {
  // Without a path there is no file to name, so the error's own text serves.
  if (e.path().empty()) return e.what();
  std::string full = e.path();
  // From here on full holds at least one slash, which the split below relies on. "data/x.qp" with
  // base "/srv/bbs" becomes name "x.qp" in "/srv/bbs/data".
  if (full.front() != '/') full = (base_dir.empty() ? CurrentDirectory() : base_dir) + "/" + full;
  const size_t slash = full.find_last_of('/');
  // For a file directly under the root, the part before the slash would be empty.
  std::string dir = slash == 0 ? "/" : full.substr(0, slash);
  const std::string name = full.substr(slash + 1);
  // "/srv/bbs/./x" reads better as "/srv/bbs/x".
  if (dir.size() > 2 && dir.compare(dir.size() - 2, 2, "/.") == 0) dir.resize(dir.size() - 2);
  if (e.sys_errno() == ENOENT) {
    // CodeFromErrno does not give this code for ENOENT; whoever throws must have found the
    // directory missing.
    if (e.code() == kPathNotFound) return name + " not found: there is no directory " + dir;
    return name + " not found in " + dir;
  }
  // An empty operation reads as "use"; the pointer itself must not be null.
  std::string text =
      std::string("cannot ") + (*e.operation() ? e.operation() : "use") + " " + name + " in " + dir;
  if (e.sys_errno() != 0) text += std::string(": ") + std::strerror(e.sys_errno());
  return text;
}

std::string GenericRemedy(const DoorError& e) {
  // Decided by errno and not by the classic code, which lumps several causes together. Errors that
  // did not come from the system carry 0 and get no remedy.
  switch (e.sys_errno()) {
    case EACCES:
    case EPERM:
      return "check its owner and permissions";
    case EROFS:
      return "the file system is mounted read-only";
    case ENOSPC:
    case EDQUOT:
      return "free some disk space";
    case EISDIR:
      return "move that directory out of the way";
    default:
      return "";
  }
}

// Compares device and inode, so different descriptor numbers on one terminal or file match. If
// either descriptor cannot be examined, the answer is false.
bool IsStderr(int fd) {
  struct stat err {
  }, other{};
  return fd >= 0 && ::fstat(STDERR_FILENO, &err) == 0 && ::fstat(fd, &other) == 0 &&
         err.st_dev == other.st_dev && err.st_ino == other.st_ino;
}

void ReportOnStderr(const std::string& line) {
  // Joined beforehand so that the line and its newline normally leave in one write.
  const std::string text = line + "\n";
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // Gives up silently, as there is nowhere left to report that standard error itself failed.
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace platform
