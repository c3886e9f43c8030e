// The date-book checker on any files under a configuration drawn from the
// input: it reports, it never crashes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/support/mem_files.h"
#include "shared/config.h"
#include "shared/questionnaire.h"
#include "shared/records.h"
#include "tools/qpcheck/check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  Configuration c;
  c.max_users = data[0] % 12;
  c.question_count = data[1] % 5;
  c.max_answers = data[2] % 5;  // 0 is out of range on purpose
  c.max_preferences = data[3] % 4 + 1;
  c.profile_lines = data[4] % 6;
  c.bbs_type = 1;
  qpfuzz::MemFiles files;
  auto put = [&files](const char* name, std::string bytes) {
    files.contents[name] = std::make_shared<std::string>(std::move(bytes));
  };
  put(kConfigFileName, FormatConfiguration(c));
  // The rest: questionnaire, users, answers and profile files, each
  // preceded by a one-byte length in units of 16 bytes.
  std::string_view rest(reinterpret_cast<const char*>(data) + 5, size - 5);
  const char* names[] = {kQuestionnaireFileName, kUsersFileName, kAnswersFileName,
                         kProfileFileName};
  for (const char* name : names) {
    if (rest.empty()) break;
    const size_t n = std::min<size_t>(static_cast<unsigned char>(rest[0]) * 16u, rest.size() - 1);
    put(name, std::string(rest.substr(1, n)));
    rest.remove_prefix(1 + n);
  }
  const qpcheck::Result r = qpcheck::CheckInstallation(files);
  (void)qpcheck::Summary(r);
  return 0;
}
