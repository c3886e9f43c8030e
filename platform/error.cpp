#include "platform/error.h"

#include <cerrno>
#include <cstring>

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

int CodeFromErrno(int err) {
  for (const auto& e : kErrnoCodes)
    if (e.err == err) return e.code;
  return kPathFileAccess;
}

void ThrowErrno(int err, std::source_location where, const std::string& what) {
  std::string text =
      what.empty() ? std::string(std::strerror(err)) : what + ": " + std::strerror(err);
  throw DoorError(CodeFromErrno(err), where, text);
}

}  // namespace platform
