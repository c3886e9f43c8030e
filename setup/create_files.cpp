/*
 * Writes the configuration and then an empty date book sized by it, announcing each file before
 * making it. The users, answers and profile files are filled with blank records by CreateFilled;
 * the day stamp and maintenance left-overs are removed last.
 */
#include "setup/create_files.h"

#include <algorithm>
#include <memory>

#include "shared/profile_file.h"
#include "shared/records.h"

namespace {

constexpr const char* kDayStamp = "day.qp";
constexpr long kRecordsPerWrite = 1024;

// Makes the file anew and fills it with count copies of record.
void CreateFilled(platform::Files& files, const char* name, const std::string& record, long count) {
  // Removing first means that no records of a longer, older file survive behind the new ones. With
  // a count of 0 the loop is skipped and the file stays empty.
  files.Remove(name, true);
  std::unique_ptr<platform::File> file = files.Open(name, platform::OpenMode::kCreate);
  std::string chunk;
  uint64_t offset = 0;
  // Writes in batches to save calls: 2500 records go out as 1024, 1024 and 452, and offset
  // advances by the bytes in each batch.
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
  CreateFilled(files, kUsersFileName, UserRecord::Never().Encode(), c.max_users);

  say("Creating QPANSWER.QP...");
  const long answer_length =
      AnswerLayout{c.question_count, c.max_answers, c.max_preferences}.Length();
  // An unanswered record is all spaces, as long as the question count and the two answer limits
  // require. It has to match the layout in the configuration just written.
  CreateFilled(files, kAnswersFileName, std::string(answer_length, ' '), c.max_users);

  if (c.profile_lines > 0) {
    say("Creating QPPROF.QP...");
    const long records = ExpectedProfileRecords(c.max_users, c.profile_lines);
    CreateFilled(files, kProfileFileName, ProfileRecord::Never().Encode(), records);
  }

  files.Remove(kDayStamp, true);
  // Left-overs of an interrupted maintenance belong to the old date book.
  files.Remove(kMaintenanceProgressName, true);
  files.Remove(kNewProfileName, true);
  files.Remove(kCompactionJournalName, true);
  files.Remove(kSpareProfileName, true);
}
