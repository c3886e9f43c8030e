// Failures of the platform layers, in the classic error numbering sysops
// know from the door's MS-DOS days.
#pragma once

#include <source_location>
#include <stdexcept>
#include <string>

namespace platform {

enum ErrorCode : int {
  kBadFileName = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kDeviceIoError = 57,
  kFileAlreadyExists = 58,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadRecordNumber = 63,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kFeatureUnavailable = 73,
  kPathFileAccess = 75,
  kPathNotFound = 76,
};

// A failure with its classic code and the source line of the step that
// failed (captured at the call site through a defaulted source_location).
// A failure of the file system also carries the path, what was being done
// to it ("open", "read", ...) and the system's errno, so that the sysop can
// be told in plain words what went wrong.
class DoorError : public std::runtime_error {
 public:
  DoorError(int code, std::source_location where, const std::string& what = "")
      : std::runtime_error(what.empty() ? "error " + std::to_string(code) : what),
        code_(code),
        location_(static_cast<int>(where.line())),
        file_(where.file_name()) {}
  DoorError(int code, std::source_location where, const std::string& what, std::string path,
            const char* operation, int sys_errno)
      : DoorError(code, where, what) {
    path_ = std::move(path);
    operation_ = operation;
    sys_errno_ = sys_errno;
  }
  int code() const { return code_; }
  int location() const { return location_; }
  const char* file() const { return file_; }
  // The file the failure concerns ("" when none), the operation and errno
  // (0 when the failure did not come from the system).
  const std::string& path() const { return path_; }
  const char* operation() const { return operation_; }
  int sys_errno() const { return sys_errno_; }

 private:
  int code_;
  int location_;
  const char* file_;
  std::string path_;
  const char* operation_ = "";
  int sys_errno_ = 0;
};

// Where in the program the failure was raised, "door/datebook/datebook.cpp
// line 36": the classic line number alone does not say which file it is in.
// For debugging; the classic texts keep the bare line.
std::string ProgramLocation(const DoorError& e);

// Maps an errno value onto the classic code.
int CodeFromErrno(int err);

[[noreturn]] void ThrowErrno(int err, std::source_location where, const std::string& what);
// The same for a failure on a file: the error carries path, operation and errno.
[[noreturn]] void ThrowFileErrno(int err, std::source_location where, const std::string& path,
                                 const char* operation);

// One line for the sysop in plain words: what failed, on which file (its
// name and the directory it was looked for in) and the system's reason,
// e.g. "qpdoor.qp not found in /srv/bbs/qupido" or "cannot read qpusers.qp
// in /srv/bbs/qupido: Input/output error". Relative paths are taken from
// base_dir (the current directory when empty).
std::string DescribeFailure(const DoorError& e, const std::string& base_dir = "");
// What the sysop can do about a failure of the system, where that is clear
// from the reason alone ("" otherwise).
std::string GenericRemedy(const DoorError& e);

// Writes line and a newline to standard error.
void ReportOnStderr(const std::string& line);
// Whether fd is the same open file as standard error (false for -1): a
// message for the sysop must not reach a caller whose line that is.
bool IsStderr(int fd);

}  // namespace platform
