// A small installation for the date-book tests: made by the real setup
// code in a temporary directory, with helpers to lay down member records
// and read the files back byte for byte.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "door/datebook/entry_points.h"
#include "door/datebook/maintenance.h"
#include "shared/config.h"
#include "shared/records.h"
#include "tests/support/harness.h"

namespace dbtest {

inline Configuration Config(int max_users = 10, int profile_lines = 3) {
  Configuration c = qptest::SmallConfig();
  c.max_users = max_users;
  c.profile_lines = profile_lines;
  return c;
}

inline UserRecord Member(const std::string& name, int status = kNewMemberStatus, int start = 0) {
  UserRecord u = UserRecord::Make(name, status);
  u.profile_start = static_cast<int16_t>(start);
  return u;
}

inline UserRecord Deleted(int status = kNewMemberStatus, int start = 0) {
  UserRecord u = Member("", status, start);
  u.user_name = UserRecord::DeletedName();
  return u;
}

inline ProfileRecord Line(char kind, int left, const std::string& text = "") {
  ProfileRecord p;
  p.line_kind = kind;
  p.lines_left = static_cast<uint8_t>(left);
  p.line_text = text;
  return p;
}

struct Book {
  explicit Book(Configuration c = Config()) {
    h.Install(c);
    config = ReadConfiguration(h.files());
  }

  // A session on the harness (or on other Files, e.g. a fault injector),
  // local, with the configuration read and the date book open.
  Session& Open(platform::Files* files = nullptr) {
    Session& s =
        files ? *(own = std::make_unique<Session>(h.console(), h.clock(), *files)) : h.NewSession();
    s.SetConfiguration(config);
    s.options.local_mode = true;
    s.options.today = h.clock().DateText();
    OpenDateBook(BookOf(s), s.entry, s.matches);
    return s;
  }

  // Writes the users file as exactly these records (the rest of the
  // configured slots as never-used ones, as setup leaves them).
  void SetUsers(const std::vector<UserRecord>& users, bool pad = true) {
    std::string bytes;
    for (const UserRecord& u : users) bytes += u.Encode();
    for (int r = static_cast<int>(users.size()); pad && r < config.max_users; ++r) {
      bytes += UserRecord::Never().Encode();
    }
    h.WriteFile(kUsersFileName, bytes);
  }

  void SetProfiles(const std::vector<ProfileRecord>& records) {
    std::string bytes;
    for (const ProfileRecord& p : records) bytes += p.Encode();
    h.WriteFile(kProfileFileName, bytes);
  }

  UserRecord User(int r) {
    const std::string all = h.ReadFile(kUsersFileName);
    return UserRecord::Decode(std::string_view(all).substr(
        static_cast<size_t>(r - 1) * kUserRecordLength, kUserRecordLength));
  }

  int AnswerLength() const {
    return config.question_count * (config.max_answers + config.max_preferences);
  }

  std::string Answers(int r) {
    const std::string all = h.ReadFile(kAnswersFileName);
    const size_t len = static_cast<size_t>(AnswerLength());
    return all.substr(static_cast<size_t>(r - 1) * len, len);
  }

  void SetAnswers(int r, const std::string& bytes) {
    std::string all = h.ReadFile(kAnswersFileName);
    const size_t len = static_cast<size_t>(AnswerLength());
    if (all.size() < static_cast<size_t>(r) * len) all.resize(static_cast<size_t>(r) * len, ' ');
    all.replace(static_cast<size_t>(r - 1) * len, len, bytes);
    h.WriteFile(kAnswersFileName, all);
  }

  // The named files as they are now (absent ones left out).
  std::map<std::string, std::string> Snapshot(const std::vector<std::string>& names) {
    std::map<std::string, std::string> out;
    for (const std::string& n : names) {
      if (h.FileExists(n)) out[n] = h.ReadFile(n);
    }
    return out;
  }

  void Restore(const std::map<std::string, std::string>& files,
               const std::vector<std::string>& names) {
    for (const std::string& n : names) {
      auto it = files.find(n);
      if (it == files.end()) {
        h.files().Remove(n, true);
      } else {
        h.WriteFile(n, it->second);
      }
    }
  }

  qptest::Harness h;
  Configuration config;
  std::unique_ptr<Session> own;
};

// The files a maintenance may change, and a book for it: profiles that
// move, members the aging deletes (Bob) and ages, answers for each.
inline const std::vector<std::string> kMaintenanceFiles = {
    kUsersFileName, kAnswersFileName, kProfileFileName, kDayStampName,
    "maint.qp",     "qpprof.new",     "qpprof.jnl"};

inline void PrepareMaintenanceBook(Book& b) {
  b.SetUsers(
      {Member("Ann Lee", kNewMemberStatus + 1, 4), Member("Bob Ray", kNewMemberStatus + 28, 1),
       Member("Cy Young", kQuestionnaireActive + 40, 7), Member("Di Ng", kNewMemberStatus + 9, 8),
       dbtest::Deleted(), Member("Eve Ko", kNewMemberStatus + 3)});
  for (int r = 1; r <= 6; ++r) b.SetAnswers(r, std::string(18, static_cast<char>('A' + r)));
  b.SetProfiles({Line('B', 2, "bob1"), Line('L', 1, "bob2"), Line('D', 1), Line('B', 1, "ann1"),
                 Line('D', 2), Line('D', 1), Line('B', 1, "cy1"), Line('B', 3, "di1"),
                 Line('L', 2, "di2"), Line('L', 1, "di3")});
  b.h.WriteFile(kDayStampName, "01-26-1992\r\n");  // 5 days: Bob goes
}

}  // namespace dbtest
