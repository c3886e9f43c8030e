// Byte layouts of the date-book files, written once: qpusers.qp (48-byte
// UserRecord), qpanswer.qp (AnswerRecord: answers field, then preferences
// field) and qpprof.qp (82-byte ProfileRecord).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr const char* kUsersFileName = "qpusers.qp";
inline constexpr const char* kAnswersFileName = "qpanswer.qp";
inline constexpr const char* kProfileFileName = "qpprof.qp";
inline constexpr int kUserRecordLength = 48;
inline constexpr int kUserNameLength = 30;
inline constexpr int kProfileRecordLength = 82;
inline constexpr int kProfileTextLength = 80;

// Work files of the daily maintenance: a run cut short is finished from
// them at the next start, so a new installation must not inherit them.
inline constexpr const char* kMaintenanceProgressName = "maint.qp";
inline constexpr const char* kNewProfileName = "qpprof.new";
inline constexpr const char* kCompactionJournalName = "qpprof.jnl";
// The profile file a compaction replaced, blanked: the next compaction
// writes into its disk space instead of a new file's. Not a backup.
inline constexpr const char* kSpareProfileName = "qpprof.spr";

// user_status bits.
inline constexpr int kDaysMask = 511;
inline constexpr int kAllowedToEnter = 512;
inline constexpr int kQuestionnaireActive = 1024;
inline constexpr int kNewMemberStatus = 1536;

// The deleted mark as it stands trimmed: a single 0 byte.
inline const std::string kDeletedMark(1, '\0');
// MUST MATCH: bit 7 of the first byte of a preference slot.
inline constexpr unsigned char kMustMatchBit = 128;

struct UserRecord {
  std::string user_name;  // 30 bytes as stored (space-padded)
  int16_t user_status = 0;
  int16_t profile_start = 0;
  std::string reserved = std::string(14, '\0');

  std::string Encode() const;
  // Short input (a record past the end of a short file) reads as a
  // never-used slot for the missing part.
  static UserRecord Decode(std::string_view bytes);
  // The name with leading and trailing spaces removed.
  std::string TrimmedName() const;
  bool IsEmpty() const { return TrimmedName().empty(); }
  bool IsDeleted() const { return TrimmedName() == kDeletedMark; }
  // A new user record with this name (cut to 30) and status.
  static UserRecord Make(std::string_view name, int status);
  static UserRecord Never();         // 30 spaces, status 0, start 0, 14 zero bytes
  static std::string DeletedName();  // one 0 byte then 29 spaces
};

// The trimmed name and the status read in place from a whole record's 48
// bytes, for scans that look at every record (inline: the maintenance and
// the match run call it for every member).
inline std::string_view TrimmedNameIn(std::string_view record) {
  const char* p = record.data();
  size_t end = record.size() < kUserNameLength ? record.size() : kUserNameLength, begin = 0;
  while (end > 0 && p[end - 1] == ' ') --end;
  while (begin < end && p[begin] == ' ') ++begin;
  return {p + begin, end - begin};
}
int16_t StatusIn(std::string_view record);
int16_t ProfileStartIn(std::string_view record);
// Changes a whole record's 48 bytes in place.
void SetStatusIn(char* record, int16_t status);
void SetProfileStartIn(char* record, int16_t start);
void SetDeletedNameIn(char* record);

// The AnswerRecord of a questionnaire: a slot of answer_width bytes for
// each question, then a slot of preference_width bytes for each.
struct AnswerLayout {
  int questions = 0;
  int answer_width = 0;      // max_answers
  int preference_width = 0;  // max_preferences

  long Length() const { return static_cast<long>(questions) * (answer_width + preference_width); }
  // Where the slots of question q (from 1) start.
  size_t AnswerAt(int q) const {
    return static_cast<size_t>(q - 1) * static_cast<size_t>(answer_width);
  }
  size_t PreferenceAt(int q) const {
    return static_cast<size_t>(questions) * static_cast<size_t>(answer_width) +
           static_cast<size_t>(q - 1) * static_cast<size_t>(preference_width);
  }
};

struct ProfileRecord {
  char line_kind = 'U';  // U never used, D freed, B first line, L following line
  uint8_t lines_left = 0;
  std::string line_text;  // 80 bytes as stored

  std::string Encode() const;
  static ProfileRecord Decode(std::string_view bytes);
  static ProfileRecord Never();
};

// The user_name field as stored: cut to 30 characters, space-padded.
std::string PaddedUserName(std::string_view name);
// The member name in its stored form: cut to 30 characters, trailing spaces removed.
std::string StoredName(std::string_view name);
