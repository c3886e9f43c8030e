#include "setup/create_files.h"

#include <algorithm>
#include <memory>

namespace {

constexpr const char* kUsersFile = "qpusers.qp";
constexpr const char* kAnswersFile = "qpanswer.qp";
constexpr const char* kProfileFile = "qpprof.qp";
constexpr const char* kDayStamp = "day.qp";
constexpr long kRecordsPerWrite = 1024;

// A never-used users-file slot: 30 spaces (no name), status 0, profile
// start 0, 14 reserved zero bytes.
std::string BlankUserRecord() { return std::string(30, ' ') + std::string(18, '\0'); }

// A never-used profile line: kind "U", 0 lines left, 80 spaces.
std::string BlankProfileRecord() { return std::string("U") + '\0' + std::string(80, ' '); }

// Makes the file anew and fills it with count copies of record.
void CreateFilled(platform::Files& files, const char* name, const std::string& record,
                  long count) {
  files.Remove(name, true);
  std::unique_ptr<platform::File> file = files.Open(name, platform::OpenMode::kCreate);
  std::string chunk;
  uint64_t offset = 0;
  for (long done = 0; done < count;) {
    long n = std::min(kRecordsPerWrite, count - done);
    chunk.clear();
    for (long i = 0; i < n; ++i) chunk += record;
    file->WriteAt(offset, chunk);
    offset += chunk.size();
    done += n;
  }
}

}  // namespace

void CreateInstallationFiles(platform::Files& files, const Configuration& c,
                             const std::function<void(std::string_view)>& say) {
  say("Creating QPDOOR.QP...");
  WriteConfiguration(files, c);

  say("Creating QPUSERS.QP...");
  CreateFilled(files, kUsersFile, BlankUserRecord(), c.max_users);

  say("Creating QPANSWER.QP...");
  long answer_length = static_cast<long>(c.max_answers + c.max_preferences) * c.question_count;
  CreateFilled(files, kAnswersFile, std::string(answer_length, ' '), c.max_users);

  if (c.profile_lines > 0) {
    say("Creating QPPROF.QP...");
    long records =
        c.max_users > 0 ? (c.max_users + c.max_users / 10L) * c.profile_lines : 0;
    CreateFilled(files, kProfileFile, BlankProfileRecord(), records);
  }

  files.Remove(kDayStamp, true);
}
