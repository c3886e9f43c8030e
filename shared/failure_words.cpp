/*
 * Builds the one-line failure message for the sysop, with a remedy picked by file name first and
 * by the system's reason otherwise.
 */
#include "shared/failure_words.h"

#include <cerrno>

#include "shared/config.h"
#include "shared/questionnaire.h"
#include "shared/records.h"

std::string InstallationRemedy(const platform::DoorError& e) {
  // Matching goes by the last path component, so "/bbs/qpdoor.qp" and "qpdoor.qp" give the same
  // remedy.
  const size_t slash = e.path().find_last_of('/');
  const std::string name = slash == std::string::npos ? e.path() : e.path().substr(slash + 1);
  // A permission failure on one of these files falls through to the generic remedy.
  if (e.sys_errno() == ENOENT && e.code() == platform::kFileNotFound) {
    for (const char* f : {kConfigFileName, kQuestionnaireFileName, kUsersFileName, kAnswersFileName,
                          kProfileFileName})
      if (name == f) return "run qpsetup there first";
  }
  return platform::GenericRemedy(e);
}

std::string PlainFailureLine(const char* program, const platform::DoorError& e,
                             const std::string& base_dir) {
  std::string line = std::string(program) + ": " + platform::DescribeFailure(e, base_dir);
  if (const std::string remedy = InstallationRemedy(e); !remedy.empty()) line += ": " + remedy;
  return line;
}
