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
class DoorError : public std::runtime_error {
 public:
  DoorError(int code, std::source_location where, const std::string& what = "")
      : std::runtime_error(what.empty() ? "error " + std::to_string(code) : what),
        code_(code),
        location_(static_cast<int>(where.line())),
        file_(where.file_name()) {}
  int code() const { return code_; }
  int location() const { return location_; }
  const char* file() const { return file_; }

 private:
  int code_;
  int location_;
  const char* file_;
};

// Maps an errno value onto the classic code.
int CodeFromErrno(int err);

[[noreturn]] void ThrowErrno(int err, std::source_location where, const std::string& what);

}  // namespace platform
