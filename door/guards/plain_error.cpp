/*
 * Builds the one-line text for a failure: the description from DescribeFailure, followed by a
 * remedy if there is one. DoorRemedy tries the door's own cases first and leaves the rest to
 * InstallationRemedy.
 */
#include "door/guards/plain_error.h"

#include <cerrno>
#include <string_view>

#include "shared/ascii_case.h"
#include "shared/config.h"
#include "shared/failure_words.h"

namespace {

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsDropFile(const std::string& name) {
  const std::string n = UpperAscii(name);
  // Exactly one character may stand between DORINFO and .DEF: 7 + 1 + 4 = 12, so dorinfo1.def
  // matches and DORINFO10.DEF, 13 long, does not.
  if (n.rfind("DORINFO", 0) == 0 && n.size() == 12 && n.compare(8, 4, ".DEF") == 0) return true;
  for (const char* f : {"CALLINFO.BBS", "PCBOARD.SYS", "DOOR.SYS", "DOOR32.SYS", "USERS"})
    if (n == f) return true;
  return false;
}

std::string DoorRemedy(const platform::DoorError& e) {
  const std::string name = BaseName(e.path());
  const bool missing = e.sys_errno() == ENOENT;
  if (missing && IsDropFile(name))
    return "check the drop-file path (set in qpsetup, or /P:path) and the BBS type";
  // The path must be empty here, so a device failure that names a file goes on to the later cases.
  if (e.path().empty() && e.code() == platform::kDeviceUnavailable)
    return "check QPDOOR_COM<n>, the device behind the drop file's port";
  if (e.path().empty() && std::string_view(e.what()).rfind(kConfigFileName, 0) == 0)
    return "run qpsetup again";
  return InstallationRemedy(e);
}

}  // namespace

std::string PlainErrorLine(const platform::DoorError& e, const std::string& base_dir) {
  std::string line = "qpdoor: " + platform::DescribeFailure(e, base_dir);
  const std::string remedy = DoorRemedy(e);
  if (!remedy.empty()) line += ": " + remedy;
  return line;
}

std::string PlainInternalErrorLine(const std::exception& e) {
  return std::string("qpdoor: internal error: ") + e.what();
}
