// Small date-book fixtures for the logon and member-command tests: a member
// written straight into the files, and a caller who came through the BBS.
#pragma once

#include <string>
#include <string_view>

#include "door/datebook/entry_points.h"
#include "door/program/logon.h"
#include "shared/records.h"
#include "tests/support/harness.h"

namespace qptest {

struct Member {
  std::string name = "Mary Jones";
  int status = kNewMemberStatus;
  std::string answers = std::string(9, ' ');      // 3 questions x 3 letters
  std::string preferences = std::string(9, ' ');  // 3 questions x 3 letters
  std::string profile_line;                       // one profile line when not empty

  Member& Name(std::string v) {
    name = std::move(v);
    return *this;
  }
  Member& Status(int v) {
    status = v;
    return *this;
  }
  Member& Answers(std::string v) {
    answers = std::move(v);
    return *this;
  }
  Member& Preferences(std::string v) {
    preferences = std::move(v);
    return *this;
  }
  Member& Profile(std::string v) {
    profile_line = std::move(v);
    return *this;
  }
};

// The answers of the small questionnaire, filled in.
inline const std::string kSomeAnswers = "A  B  AC ";
// Preferences with a MUST MATCH mark on question 2.
inline const std::string kSomePreferences =
    "AB \xC1"
    "B CD ";

inline void Overwrite(Harness& h, std::string_view file, size_t offset, std::string_view bytes) {
  std::string all = h.ReadFile(file);
  if (all.size() < offset + bytes.size()) all.resize(offset + bytes.size(), ' ');
  all.replace(offset, bytes.size(), bytes);
  h.WriteFile(file, all);
}

// Writes the member into slot `record` of an installed date book.
inline void PutMember(Harness& h, const Member& m, int record = 1) {
  UserRecord u = UserRecord::Make(m.name, m.status);
  const size_t r = static_cast<size_t>(record - 1);
  if (!m.profile_line.empty()) {
    u.profile_start = 1;
    ProfileRecord p;
    p.line_kind = 'B';
    p.lines_left = 1;
    p.line_text = m.profile_line + std::string(kProfileTextLength - m.profile_line.size(), ' ');
    Overwrite(h, kProfileFileName, 0, p.Encode());
  }
  Overwrite(h, kUsersFileName, r * kUserRecordLength, u.Encode());
  Overwrite(h, kAnswersFileName, r * 18, m.answers + m.preferences);
}

inline UserRecord UserAt(Harness& h, int record) {
  const std::string all = h.ReadFile(kUsersFileName);
  return UserRecord::Decode(std::string_view(all).substr(
      static_cast<size_t>(record - 1) * kUserRecordLength, kUserRecordLength));
}

inline std::string AnswerRecordAt(Harness& h, int record) {
  return h.ReadFile(kAnswersFileName).substr(static_cast<size_t>(record - 1) * 18, 18);
}

// A caller handed over by the BBS: the session as start-up leaves it just
// before the logon, on a line to the scripted caller (no ANSI, so the caller
// receives plain text).
inline Session& RemoteCaller(Harness& h, std::string first, std::string last, int level) {
  h.ConnectCaller();
  Session& s = h.NewSession();
  s.SetConfiguration(ReadConfiguration(h.files()));
  s.caller.first_name = std::move(first);
  s.caller.last_name = std::move(last);
  s.caller.security_level = level;
  s.line.port_open = true;
  NormaliseName(s.caller.first_name);
  NormaliseName(s.caller.last_name);
  NormaliseName(s.board.sysop_first_name);
  NormaliseName(s.board.sysop_last_name);
  s.session_clock.minutes_left = 30;
  OpenDateBook(BookOf(s), s.entry, s.matches);
  return s;
}

inline constexpr const char* kMemberPrompt = "Qupido Command <?,C,E,I,M,P,Q,S>? ";
inline constexpr const char* kSysopPrompt = "Qupido Command <?,C,D,E,I,L,M,P,Q,S,H>? ";

}  // namespace qptest
