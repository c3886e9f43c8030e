/*
 * Checks that the files of a door installation are sound and agree with each other: configuration,
 * questionnaire, users, profiles and answers, then the network stores. One Checker reads them in a
 * fixed order, because each pass leaves facts in its fields that later passes rely on.
 * Contradictions are collected as faults, oddities the door can live with as notes, and the
 * checking goes on after both. A file that cannot be read ends the run by an exception, which
 * becomes the result's unreadable text. Summary and ExitStatus turn the result into one line and a
 * number.
 */
#include "tools/qpcheck/check.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "shared/config.h"
#include "shared/failure_words.h"
#include "shared/profile_file.h"
#include "shared/questionnaire.h"
#include "shared/records.h"
#include "tools/qpcheck/check_stores.h"

namespace qpcheck {
namespace {

// ": run qpsetup there first" and the like, where the reason makes it clear.
// A missing date-book file is one the door makes anew: qpsetup there would
// start a new date book, so it is not what a sysop should be told to run.
std::string Remedy(const platform::DoorError& e) {
  const size_t slash = e.path().find_last_of('/');
  const std::string name = slash == std::string::npos ? e.path() : e.path().substr(slash + 1);
  // Both tests must hold, so a users, answers or profile file that is there but cannot be opened
  // does not get the advice for a missing one; it falls through to the general remedy.
  if (e.sys_errno() == ENOENT && e.code() == platform::kFileNotFound) {
    for (const char* f : {kUsersFileName, kAnswersFileName, kProfileFileName})
      if (name == f)
        return ": the door makes it anew, empty, when it next starts; if it held members, "
               "restore it from a backup before that";
  }
  const std::string remedy = InstallationRemedy(e);
  return remedy.empty() ? "" : ": " + remedy;
}

constexpr int kMostRecords = 32767;  // record numbers are 16-bit
// Picks are single letters A-Z. It also bounds the answers to a question the chain did not yield.
constexpr int kMostChoices = 26;
// Takes the place of an answer limit of 0, which is reported once as a fault; taken literally, 0
// would make every answer to that question a fault too.
constexpr int kNoLimit = 255;

// The check stops at the first file that cannot be read.
struct Unreadable {
  std::string why;
};

// digits is a least width, filled with zeros: 0x800 with 4 digits gives "0x0800".
std::string Hex(unsigned value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", digits, value);
  return buf;
}

// A byte as the sysop would want to see it in a message.
std::string Shown(unsigned char b) {
  if (b >= 32 && b < 127) return std::string("\"") + static_cast<char>(b) + "\"";
  return Hex(b, 2);
}

std::string Kind(char kind) { return Shown(static_cast<unsigned char>(kind)); }

std::string At(const char* file, long record) {
  return std::string(file) + " record " + std::to_string(record) + ": ";
}

// What the answers check needs to know of a question: its record for messages, how many choice
// records follow it, and how many letters an answer may hold.
struct Question {
  int record = 0;
  int choices = 0;
  int limit = kNoLimit;
};

// Holds references to the files and the result, so both must outlive it. The fields fill up during
// Run and are not reset, so an object serves for one run.
class Checker {
 public:
  Checker(platform::Files& files, Result& r) : files_(files), r_(r) {}

  // The order matters. The configuration gives the record sizes; the questionnaire gives the
  // choices and limits for CheckAnswers; ReadUsers gives the profile starts that CheckProfileFile
  // weighs damage by; that pass gives the record count and runs CheckUsers compares with; and
  // CheckUsers sets the slot count CheckAnswers expects.
  void Run() {
    ReadConfig();
    CheckQuestionnaire();
    ReadUsers();
    CheckProfileFile();
    CheckUsers();
    CheckAnswers();
    NoteWorkFiles();
    if (layout_ok_) CheckNetworkStores(files_, c_, r_);
  }

 private:
  void Fault(std::string text) { r_.faults.push_back(std::move(text)); }
  void Note(std::string text) { r_.notes.push_back(std::move(text)); }

  // Turns the door's own error into Unreadable, which no pass catches, so the first failed read
  // ends the whole run. The text carries the file name, the error code and the remedy if there is
  // one.
  std::string ReadWhole(const char* name) {
    try {
      return files_.ReadAll(name);
    } catch (const platform::DoorError& e) {
      throw Unreadable{std::string(name) + ": " + e.what() + " (error " + std::to_string(e.code()) +
                       ")" + Remedy(e)};
    }
  }

  void ReadConfig() {
    try {
      c_ = ParseConfiguration(ReadWhole(kConfigFileName));
    } catch (const platform::DoorError& e) {
      // Only a parse failure arrives here: a failed read has already become Unreadable, which this
      // handler does not match, and passes through with its remedy.
      throw Unreadable{std::string(kConfigFileName) + ": " + e.what()};
    }
    for (const ConfigField& g : ConfigurationFields()) {
      if (!g.checked) continue;
      // The field table holds a pointer to the member along with its line and range, so a field
      // marked checked there is tested here without code of its own.
      const int value = c_.*g.integer;
      if (value >= g.low && value <= g.high) continue;
      Fault(std::string(kConfigFileName) + " line " + std::to_string(g.line) + ": " + g.name + " " +
            std::to_string(value) + " is outside " + std::to_string(g.low) + "-" +
            std::to_string(g.high));
      // Record lengths and counts worked out from a value out of range would mean nothing, so the
      // profile, answers and network checks are skipped. The users and questionnaire files have
      // fixed record lengths and are still checked.
      layout_ok_ = false;
    }
    if (!layout_ok_) return;
    // With 2000 users and 15 lines this is (2000 + 200) x 15 = 33000, more than 16-bit record
    // numbers can reach. layout_ok_ stays true, as the record sizes are still usable.
    const long profiles = ExpectedProfileRecords(c_.max_users, c_.profile_lines);
    if (profiles > kMostRecords) {
      Fault(std::string(kConfigFileName) + ": (max_users + max_users\\10) x profile_lines is " +
            std::to_string(profiles) + " profile records, more than " +
            std::to_string(kMostRecords));
    }
  }

  // Loads every record, then follows next_question from record 1 to the closing 0, noting which
  // records were reached. What is left over afterwards is off the chain. The questions found, in
  // chain order, are what the answers are later held against.
  void CheckQuestionnaire() {
    std::unique_ptr<platform::File> f;
    int count = 0;
    try {
      f = files_.Open(kQuestionnaireFileName, platform::OpenMode::kRead);
      const uint64_t size = f->Size();
      if (size % kQuestionRecordLength != 0) {
        Fault(std::string(kQuestionnaireFileName) + ": " + std::to_string(size) +
              " bytes, not a whole number of " + std::to_string(kQuestionRecordLength) +
              "-byte records");
      }
      count = QuestionRecordCount(*f);
      for (int n = 1; n <= count; ++n) quest_.push_back(ReadQuestionRecord(*f, n));
    } catch (const platform::DoorError& e) {
      throw Unreadable{std::string(kQuestionnaireFileName) + ": " + e.what() + " (error " +
                       std::to_string(e.code()) + ")" + Remedy(e)};
    }
    r_.records += count;

    // One element more than there are records, so that it can be indexed by record number from 1.
    std::vector<bool> reached(static_cast<size_t>(count) + 1, false);
    bool chain_ok = true;
    int previous = 0;
    // An empty file has no first question: the walk is skipped and only the count is compared.
    int r = count > 0 ? 1 : 0;
    while (r != 0) {
      const std::string where = previous == 0
                                    ? std::string(kQuestionnaireFileName) + ": the first question"
                                    : At(kQuestionnaireFileName, previous) + "next_question";
      // Must come before the record is fetched, since r is taken from the file and indexes quest_.
      if (r < 1 || r > count) {
        Fault(where + " points at record " + std::to_string(r) + ", outside the file (" +
              std::to_string(count) + " records)");
        chain_ok = false;
        break;
      }
      const QuestionnaireRecord& q = quest_[static_cast<size_t>(r - 1)];
      if (q.is_choice()) {
        Fault(where + " points at record " + std::to_string(r) + ", a choice record");
        chain_ok = false;
        break;
      }
      // This also makes the walk end: each round marks a new record, so there can be no more
      // rounds than records.
      if (reached[static_cast<size_t>(r)]) {
        Fault(where + " points back at record " + std::to_string(r) +
              ": the chain runs in a circle");
        chain_ok = false;
        break;
      }
      // A wrong back link does not stop the walk, which needs only next_question, but it does turn
      // off the search for records off the chain.
      if (q.prev_question != previous) {
        Fault(At(kQuestionnaireFileName, r) + "prev_question is " +
              std::to_string(q.prev_question) + ", expected " + std::to_string(previous));
        chain_ok = false;
      }
      if (q.answer_limit == 0)
        Fault(At(kQuestionnaireFileName, r) + "answer limit 0 (1-255 expected)");
      reached[static_cast<size_t>(r)] = true;
      Question question{r, 0, q.answer_limit == 0 ? kNoLimit : q.answer_limit};
      // A question's choices are the choice records directly after it, up to the next question or
      // the end of the file. A question at record 1 with choice records 2 to 6 has five choices,
      // and the next question may begin at 7.
      for (int k = r + 1; k <= count && quest_[static_cast<size_t>(k - 1)].is_choice(); ++k) {
        reached[static_cast<size_t>(k)] = true;
        ++question.choices;
      }
      questions_.push_back(question);
      previous = r;
      r = q.next_question;
    }
    // After a broken link all that lay beyond it would be unreached, and one fault would be
    // reported many times over.
    if (chain_ok) {
      for (int k = 1; k <= count; ++k) {
        if (!reached[static_cast<size_t>(k)])
          Fault(At(kQuestionnaireFileName, k) + "not on the question chain");
      }
    }
    for (const Question& q : questions_) {
      if (q.choices > kMostChoices) {
        Note(At(kQuestionnaireFileName, q.record) + "question has " + std::to_string(q.choices) +
             " choices; only A-Z can be picked");
      }
    }
    // A walk that stopped early counts here too: if the chain breaks after two of three questions,
    // this fault comes on top of the one for the link.
    if (static_cast<int>(questions_.size()) != c_.question_count) {
      Fault(std::string(kConfigFileName) + " line 2: question_count is " +
            std::to_string(c_.question_count) + ", but the chain of " + kQuestionnaireFileName +
            " holds " + std::to_string(questions_.size()) + " questions");
    }
  }

  // The users file is read first: whether a damaged profile matters
  // depends on whether a member points at it.
  void ReadUsers() {
    users_bytes_ = ReadWhole(kUsersFileName);
    // The division drops a partial record at the end, which CheckUsers reports. The cap keeps
    // record numbers within an int.
    const size_t n = std::min<size_t>(users_bytes_.size() / kUserRecordLength, INT32_MAX);
    users_.reserve(n);
    for (size_t r = 0; r < n; ++r) {
      users_.push_back(UserRecord::Decode(
          std::string_view(users_bytes_).substr(r * kUserRecordLength, kUserRecordLength)));
      const UserRecord& u = users_.back();
      // Set before the next test, so the never-used slot itself and all slots after it add no
      // profile starts: the door stops its scans there, and a profile held only by a later member
      // counts as held by nobody.
      if (u.IsEmpty() && !first_never_) first_never_ = static_cast<int>(r + 1);
      if (!first_never_ && !u.IsDeleted() && u.profile_start > 0)
        member_starts_.insert(u.profile_start);
    }
  }

  // Walks the file run by run. A run is a first record and those after it, with a countdown
  // falling to 1; never-used and stray records are passed one at a time. Problems of a run are
  // gathered first, because whether they are faults or a single note depends on who points at it.
  void CheckProfileFile() {
    // With no profile lines configured the file is not read at all, so its absence does not
    // matter.
    if (!layout_ok_ || c_.profile_lines <= 0) return;
    profiles_ = ReadWhole(kProfileFileName);
    const std::string& bytes = profiles_;
    const int n = ProfileBytes(bytes).Count();
    profile_count_ = n;
    r_.records += n;
    if (bytes.size() % kProfileRecordLength != 0) {
      Fault(std::string(kProfileFileName) + ": " + std::to_string(bytes.size()) +
            " bytes, not a whole number of " + std::to_string(kProfileRecordLength) +
            "-byte records");
    }
    // With max_users 0 the configuration fixes no number of records, so there is nothing to
    // compare.
    if (c_.max_users > 0) {
      const long expected = ExpectedProfileRecords(c_.max_users, c_.profile_lines);
      if (n != expected) {
        Fault(std::string(kProfileFileName) + ": " + std::to_string(n) +
              " records, but the configuration gives " + std::to_string(expected) +
              " ((max_users + max_users\\10) x profile_lines)");
      }
    }

    int first_never = 0;
    for (int r = 1; r <= n;) {
      const ProfileRecord p = Profile(r);
      const char kind = p.line_kind;
      if (kind == kNeverUsedLine) {
        if (p.lines_left != 0) {
          Fault(At(kProfileFileName, r) + "never-used record with countdown " +
                std::to_string(p.lines_left) + " (0 expected)");
        }
        if (!first_never) first_never = r;
        ++r;
        continue;
      }
      if (kind != kFirstLine && kind != kFreedLine) {
        if (kind == kFollowingLine) {
          Fault(At(kProfileFileName, r) + "\"L\" record outside any profile");
        } else {
          Fault(At(kProfileFileName, r) + "line kind " + Kind(kind) + " is none of U, D, B, L");
        }
        ++r;
        continue;
      }
      // A free run must be exactly as long as it says: the profile editor
      // writes a new profile over as many records as the countdown offers.
      // A broken profile does harm only while a member points at it; one
      // that nobody does is what a save cut short leaves, and the next
      // compaction drops it.
      std::vector<std::string> problems;
      // The countdown of a run's first record is the run's length: three records carry 3, 2 and 1.
      const int length = p.lines_left;
      if (kind == kFirstLine && first_never) {
        problems.push_back(At(kProfileFileName, r) + "profile after the never-used record " +
                           std::to_string(first_never) +
                           ", where the profile editor takes everything as free");
      }
      if (length == 0)
        problems.push_back(At(kProfileFileName, r) + Kind(kind) + " record with countdown 0");
      if (kind == kFirstLine && length > c_.profile_lines) {
        problems.push_back(At(kProfileFileName, r) + "profile of " + std::to_string(length) +
                           " lines, more than profile_lines (" + std::to_string(c_.profile_lines) +
                           ")");
      }
      // A run of 4 from record 8 covers 8 to 11, so in a file of 10 records it is too long.
      if (r + length - 1 > n) {
        problems.push_back(At(kProfileFileName, r) + "run of " + std::to_string(length) +
                           " records runs past the end of the file (" + std::to_string(n) +
                           " records)");
      }
      const char follow = kind == kFirstLine ? kFollowingLine : kFreedLine;
      // Always at least one record ahead, so a countdown of 0 cannot hold the walk in place, and
      // never beyond n + 1, which ends it. At record 5 a countdown of 0 gives 6; at record 8 of 10
      // a countdown of 4 gives 11.
      int next = std::min(std::max(r + length, r + 1), n + 1);
      for (int k = r + 1; k < r + length && k <= n; ++k) {
        const ProfileRecord q = Profile(k);
        // In a run of 4 from record 5, record 6 must say 3, record 7 must say 2 and record 8 must
        // say 1.
        const int want = length - (k - r);
        if (q.line_kind != follow || q.lines_left != want) {
          problems.push_back(At(kProfileFileName, k) + Kind(q.line_kind) + " with countdown " +
                             std::to_string(q.lines_left) + " inside the run of " +
                             std::to_string(length) + " from record " + std::to_string(r) + " (" +
                             Kind(follow) + " with countdown " + std::to_string(want) +
                             " expected)");
          next = k;  // the walk goes on from the record that broke the run
          break;
        }
      }
      // The single note replaces the gathered problems. Such a run is also kept out of
      // profile_runs_, or CheckUsers would note it a second time. A damaged free run is a fault in
      // any case.
      if (kind == kFirstLine && !member_starts_.count(r) && !problems.empty()) {
        Note(At(kProfileFileName, r) +
             "an unfinished profile that no member points at; the next daily "
             "compaction drops it");
      } else {
        if (kind == kFirstLine) profile_runs_[r] = next - r;
        for (std::string& text : problems) Fault(std::move(text));
      }
      r = next;
    }
  }

  // r counts from 1; callers make sure it lies within profile_count_ before they ask.
  ProfileRecord Profile(int r) const { return ProfileBytes(profiles_).Read(r); }

  // Goes through the slots in record order. Empty, deleted and unseen slots drop out early, so the
  // members counted, the duplicate names and the profile links concern only members the door can
  // see.
  void CheckUsers() {
    const int n = static_cast<int>(users_.size());
    r_.records += n;
    if (users_bytes_.size() % kUserRecordLength != 0) {
      Fault(std::string(kUsersFileName) + ": " + std::to_string(users_bytes_.size()) +
            " bytes, not a whole number of " + std::to_string(kUserRecordLength) + "-byte records");
    }
    if (c_.max_users > 0 && n != c_.max_users) {
      Fault(std::string(kUsersFileName) + ": " + std::to_string(n) + " records, but max_users is " +
            std::to_string(c_.max_users));
    }
    // With max_users 0 the users file itself says how many slots there are.
    slot_count_ = c_.max_users > 0 ? c_.max_users : n;

    const bool profiles = layout_ok_ && c_.profile_lines > 0;
    std::map<int, int> referenced;     // profile_start -> record
    std::map<std::string, int> names;  // member name -> record
    for (int r = 1; r <= n; ++r) {
      const UserRecord& u = users_[static_cast<size_t>(r - 1)];
      // Cut to 16 bits so that a negative status prints as four hex digits. The mask covers 0x0800
      // and up, and the test comes before the empty and deleted slots are passed over, so it holds
      // for them too.
      const auto status = static_cast<uint16_t>(u.user_status);
      if (status & 0xF800)
        Fault(At(kUsersFileName, r) + "status bits 11-15 set (" + Hex(status, 4) + ")");
      if (u.IsEmpty()) continue;
      if (u.IsDeleted()) {
        if (first_never_ && r > first_never_) {
          Note(At(kUsersFileName, r) + "deleted slot after the first never-used slot (record " +
               std::to_string(first_never_) + "); the door never reuses it");
        }
        continue;
      }
      const std::string name = u.TrimmedName();
      // Looks at the stored field, not the trimmed name, so that the position given is the byte's
      // place in the record. The first control byte is enough; the rest are not listed.
      for (size_t i = 0; i < u.user_name.size(); ++i) {
        const auto b = static_cast<unsigned char>(u.user_name[i]);
        if (b < 32 || b == 127) {
          Fault(At(kUsersFileName, r) + "name holds the control byte " + Hex(b, 2) +
                " at position " + std::to_string(i + 1));
          break;
        }
      }
      if (first_never_ && r > first_never_) {
        Note(At(kUsersFileName, r) + "\"" + name +
             "\" stands after the first never-used slot (record " + std::to_string(first_never_) +
             "); the door stops its scans there and never sees this member");
        continue;
      }
      ++r_.members;
      // emplace keeps the first holder of a name, so a third member of that name is also reported
      // against the first record.
      if (auto [it, fresh] = names.emplace(name, r); !fresh) {
        Fault(At(kUsersFileName, r) + "\"" + name + "\" is also the member of record " +
              std::to_string(it->second));
      }
      const int start = u.profile_start;
      // A profile_start of 0 means the member has no profile.
      if (!profiles || start == 0) continue;
      // Must come before Profile(start), which needs a record inside the file.
      if (start < 0 || start > profile_count_) {
        Fault(At(kUsersFileName, r) + "profile_start " + std::to_string(start) + " lies outside " +
              kProfileFileName + " (" + std::to_string(profile_count_) + " records)");
        continue;
      }
      const char kind = Profile(start).line_kind;
      if (kind != kFirstLine) {
        Fault(At(kUsersFileName, r) + "profile_start " + std::to_string(start) + " points at a " +
              Kind(kind) + " record, not at the \"B\" record that begins a profile");
        continue;
      }
      // Two members on one profile would both pass the tests above; only this map shows it. The
      // first member stays as the owner named in the message.
      if (auto [it, fresh] = referenced.emplace(start, r); !fresh) {
        Fault(At(kUsersFileName, r) + "profile_start " + std::to_string(start) +
              " is also the profile of record " + std::to_string(it->second));
      }
    }
    // Damaged profiles without a member were left out of profile_runs_, so those noted here are
    // whole ones that nobody holds.
    for (const auto& [start, length] : profile_runs_) {
      if (referenced.count(start)) continue;
      Note(At(kProfileFileName, start) + "profile of " + std::to_string(length) +
           " line(s) that no member points at; the next daily compaction drops it");
    }
  }

  // Cuts the file into records of the length the configuration gives, and each record into an
  // answer slot and a preference slot per question. Questions are matched by their place in the
  // chain, not by record number.
  void CheckAnswers() {
    if (!layout_ok_) return;
    const int questions = c_.question_count;
    const int wa = c_.max_answers, wp = c_.max_preferences;
    const AnswerLayout layout{questions, wa, wp};
    const long length = layout.Length();
    const std::string bytes = ReadWhole(kAnswersFileName);
    // Returning here also keeps the divisions below from dividing by zero.
    if (length == 0) {
      if (!bytes.empty()) {
        Fault(std::string(kAnswersFileName) + ": " + std::to_string(bytes.size()) +
              " bytes, but with no questions its records are empty");
      }
      return;
    }
    const long n = static_cast<long>(bytes.size() / static_cast<size_t>(length));
    r_.records += n;
    if (bytes.size() % static_cast<size_t>(length) != 0) {
      Fault(std::string(kAnswersFileName) + ": " + std::to_string(bytes.size()) +
            " bytes, not a whole number of " + std::to_string(length) + "-byte records");
    }
    if (n < slot_count_ && c_.max_users == 0) {
      // A member appended in grow mode whose answers record was not: the
      // door reads what is missing as blank and writes it on the next change.
      Note(std::string(kAnswersFileName) + ": " + std::to_string(n) + " records for the " +
           std::to_string(slot_count_) + " slots of " + kUsersFileName +
           "; the missing ones read as blank");
    } else if (n != slot_count_) {
      Fault(std::string(kAnswersFileName) + ": " + std::to_string(n) + " records, but " +
            kUsersFileName + " has " + std::to_string(slot_count_) + " slots");
    }
    for (long r = 1; r <= n; ++r) {
      const std::string_view record = std::string_view(bytes).substr(
          static_cast<size_t>((r - 1) * length), static_cast<size_t>(length));
      for (int q = 1; q <= questions; ++q) {
        // The configuration may name more questions than the chain yielded. If it says 5 and the
        // chain gave 3, questions 4 and 5 are held only to A-Z and max_answers.
        const bool known = q <= static_cast<int>(questions_.size());
        const int choices = known ? questions_[static_cast<size_t>(q - 1)].choices : kMostChoices;
        // The question's own limit cannot allow more than the slot holds: a limit of 255 with
        // max_answers 5 comes to 5.
        const int limit = known ? std::min(questions_[static_cast<size_t>(q - 1)].limit, wa) : wa;
        CheckSlot(r, q, record.substr(layout.AnswerAt(q), static_cast<size_t>(wa)), false, choices,
                  limit);
        CheckSlot(r, q, record.substr(layout.PreferenceAt(q), static_cast<size_t>(wp)), true,
                  choices, wp);
      }
    }
  }

  // One question's slot; the first fault found in it is reported.
  void CheckSlot(long r, int q, std::string_view slot, bool preference, int choices, int limit) {
    const std::string what = At(kAnswersFileName, r) + (preference ? "preference" : "answer") +
                             " for question " + std::to_string(q) + " ";
    int letters = 0;
    for (size_t i = 0; i < slot.size(); ++i) {
      auto b = static_cast<unsigned char>(slot[i]);
      if (b & kMustMatchBit) {
        if (!preference) {
          Fault(what + "carries the MUST MATCH bit (" + Hex(b, 2) +
                "), which only preferences have");
          return;
        }
        if (i != 0) {
          Fault(what + "carries the MUST MATCH bit on byte " + std::to_string(i + 1) + " (" +
                Hex(b, 2) + "); only the first byte may");
          return;
        }
        // With the mark taken off, the byte goes through the same tests as any other.
        b = static_cast<unsigned char>(b - kMustMatchBit);
      }
      // Blanks may stand anywhere in the slot and do not count as letters.
      if (b == ' ') continue;
      if (b < 'A' || b > 'Z') {
        Fault(what + "holds " + Shown(b) + ", neither a letter A-Z nor a space");
        return;
      }
      // With three choices A, B and C are good; D gives 4 and is a fault.
      if (b - 'A' + 1 > choices) {
        Fault(what + "holds " + Shown(b) + ", but the question has " + std::to_string(choices) +
              " choices");
        return;
      }
      ++letters;
    }
    // The same letter twice counts twice. For preferences the limit is the slot's own width, so
    // this can only strike answers.
    if (letters > limit) {
      Fault(what + "holds " + std::to_string(letters) + " letters, at most " +
            std::to_string(limit) + " allowed");
    }
  }

  // Leftovers of work cut short are notes, not faults, since the door deals with them itself; they
  // leave the exit status alone. Either compaction file alone is enough for the one note.
  void NoteWorkFiles() {
    if (files_.Exists(kMaintenanceProgressName)) {
      Note(std::string(kMaintenanceProgressName) +
           ": a daily maintenance was cut short; the door finishes it at its next start");
    }
    if (files_.Exists(kCompactionJournalName) || files_.Exists(kNewProfileName)) {
      Note(std::string(kProfileFileName) +
           ": a profile compaction was cut short; the door finishes or drops it at its next start");
    }
  }

  platform::Files& files_;
  Result& r_;
  Configuration c_;
  bool layout_ok_ = true;
  // All records in file order; record r is at index r - 1.
  std::vector<QuestionnaireRecord> quest_;
  std::vector<Question> questions_;  // along the chain
  std::string profiles_;
  int profile_count_ = 0;
  std::map<int, int> profile_runs_;  // "B" record -> records in its run
  std::string users_bytes_;
  std::vector<UserRecord> users_;
  int first_never_ = 0;          // first never-used slot, 0 = none
  std::set<int> member_starts_;  // profile_start of the members the door sees
  // How many records the answers file should have, one for each user slot.
  long slot_count_ = 0;
};

}  // namespace

// When a file cannot be read, the faults and notes found before it stay in the result beside the
// reason.
Result CheckInstallation(platform::Files& files) {
  Result r;
  try {
    Checker(files, r).Run();
  } catch (const Unreadable& u) {
    r.unreadable = u.why;
  }
  return r;
}

// An unreadable file outranks any faults found before it, and faults outrank the member count.
// Notes do not show here, so an installation with notes alone is still called clean.
std::string Summary(const Result& r) {
  if (!r.unreadable.empty()) return "qpcheck: cannot check: " + r.unreadable;
  auto counted = [](long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  // Left empty without stores, so that the callers below can drop the joining words. Three members
  // in one store read "3 remote members in 1 board's store".
  const std::string stores =
      r.stores == 0 ? ""
                    : counted(r.remote_members, "remote member", "remote members") + " in " +
                          counted(r.stores, "board's store", "boards' stores");
  if (!r.faults.empty()) {
    return "qpcheck: " + counted(static_cast<long>(r.faults.size()), "fault", "faults") + " in " +
           counted(r.records, "record", "records") + (stores.empty() ? "" : ", with " + stores);
  }
  return "qpcheck: clean, " + counted(r.members, "member", "members") +
         (stores.empty() ? "" : " and " + stores);
}

// 2 when the check could not be completed, even if faults were found before that; 1 for faults; 0
// otherwise, notes or not.
int ExitStatus(const Result& r) {
  if (!r.unreadable.empty()) return 2;
  return r.faults.empty() ? 0 : 1;
}

}  // namespace qpcheck
