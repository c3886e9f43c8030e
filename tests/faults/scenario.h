// One whole remote session on a small date book, for the fault tests: a
// new member logs on, fills in the questionnaire and a profile, sets a
// MUST MATCH preference, matches with a threshold, browses and quits. The
// date book's records are followed write by write, so that a session cut
// short can be held against every state the door ever meant to leave.
#pragma once

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line.h"
#include "shared/records.h"
#include "tests/support/faults.h"
#include "tests/support/harness.h"
#include "tools/qpcheck/check.h"

namespace faults {

// CALLINFO.BBS of a remote caller whose terminal takes no ANSI, on a line
// that the harness hands over (so the port named here is not opened).
inline std::string Callinfo(std::string_view full_name, int level = 50, int minutes = 60) {
  std::vector<std::string> l(31, "x");
  l[0] = std::string(full_name);
  l[1] = "3";
  l[2] = "Springfield";
  l[3] = std::to_string(level);
  l[4] = std::to_string(minutes);
  l[5] = "MONO";
  l[26] = "8";
  l[27] = "REMOTE";
  l[28] = "COM1";
  l[30] = "38400";
  std::string text;
  for (const std::string& line : l) text += line + "\r\n";
  return text;
}

// Three members of the harness's questionnaire (3 letters per slot), one
// with a two-line profile and one with a MUST MATCH preference. In grow
// mode (max_users 0) the files hold just them.
inline void AddMembers(qptest::Harness& h) {
  struct M {
    const char* name;
    const char* record;  // answers then preferences
    std::vector<std::string> profile;
  } members[] = {
      {"Al Blue", "A  A  AC B  A  A  ", {"Plays the cello", "Cooks on Sundays"}},
      {"Bea Green", "B  A  B  AB A  C  ", {}},
      {"Cy Brown", "C  C  D  \xC1  A  D  ", {}},
  };
  std::string users = h.ReadFile(kUsersFileName), answers = h.ReadFile(kAnswersFileName);
  std::string profiles = h.ReadFile(kProfileFileName);
  auto put = [](std::string& file, size_t at, const std::string& bytes) {
    if (file.size() < at + bytes.size()) file.resize(at + bytes.size());
    file.replace(at, bytes.size(), bytes);
  };
  int next_profile = 1;
  for (size_t i = 0; i < std::size(members); ++i) {
    UserRecord u = UserRecord::Make(members[i].name, kNewMemberStatus);
    const auto& lines = members[i].profile;
    if (!lines.empty()) u.profile_start = static_cast<int16_t>(next_profile);
    for (size_t k = 0; k < lines.size(); ++k) {
      ProfileRecord p;
      p.line_kind = k == 0 ? 'B' : 'L';
      p.lines_left = static_cast<uint8_t>(lines.size() - k);
      p.line_text = lines[k];
      put(profiles, static_cast<size_t>(next_profile - 1) * kProfileRecordLength, p.Encode());
      ++next_profile;
    }
    put(users, i * kUserRecordLength, u.Encode());
    put(answers, i * 18, members[i].record);
  }
  h.WriteFile(kUsersFileName, users);
  h.WriteFile(kAnswersFileName, answers);
  h.WriteFile(kProfileFileName, profiles);
}

struct Step {
  const char* prompt;
  const char* reply;
};

// Logon, E with answers and a profile (PR, two lines, S), P with a MUST
// MATCH preference, M D with a threshold, the browser in both modes, the
// profile cleared (C R) and a shorter one saved into the freed run, Q.
inline const std::vector<Step> kSession = {
    {"([Y],N)? ", "N"},
    {"Qupido Command <", "E"},
    {"answers to this question: ", "B"},
    {"(RE)disp: ", ""},
    {"answers to this question: ", "A"},
    {"(RE)disp: ", ""},
    {"answers to this question: ", "A C"},
    {"answers to this question: ", "PR"},
    {" 1: ", "Likes long walks"},
    {" 2: ", "and jazz on Fridays"},
    {" 3: ", ""},
    {"(S)ave: ", "S"},
    {"answers to this question: ", "QU"},
    {"Qupido Command <", "P"},
    {"answers to this question: ", "/A B"},
    {"answers to this question: ", ""},
    {"answers to this question: ", ""},
    {"answers to this question: ", "C"},
    {"answers to this question: ", "QU"},
    {"Qupido Command <", "M D"},
    {"[1]: ", "10"},
    {"in detail>? ", "N"},
    {"in detail>? ", "B"},
    {"in detail>? ", "Q"},
    {"Qupido Command <", "C R Y"},
    {"Qupido Command <", "E"},
    {"(QU)it>? ", "PR"},
    {" 1: ", "Now a one-liner"},
    {" 2: ", ""},
    {"(S)ave: ", "S"},
    {"(QU)it>? ", "QU"},
    {"Qupido Command <", "Q Y"},
};

// The date-book files whose records are followed, with their lengths.
inline const std::map<std::string, size_t> kRecordFiles = {
    {kUsersFileName, kUserRecordLength},
    {kAnswersFileName, 18},
    {kProfileFileName, kProfileRecordLength}};

inline std::string BaseName(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return name;
}

// Every image each date-book record had after any write of a session.
class RecordLog {
 public:
  void Start(qptest::Harness& h) {
    for (const auto& [name, length] : kRecordFiles) shadow_[name] = h.ReadFile(name);
    before_ = shadow_;
  }
  void Written(const std::string& path, uint64_t offset, std::string_view data) {
    const std::string name = BaseName(path);
    auto it = kRecordFiles.find(name);
    if (it == kRecordFiles.end() || data.empty()) return;
    std::string& bytes = shadow_[name];
    if (bytes.size() < offset + data.size()) bytes.resize(offset + data.size(), ' ');
    bytes.replace(offset, data.size(), data);
    const size_t length = it->second;
    for (size_t r = offset / length; r <= (offset + data.size() - 1) / length; ++r) {
      images_[name][r].insert(bytes.substr(r * length, length));
    }
  }
  // Records that are neither as before nor as written at some point, and
  // files that end inside a record.
  std::vector<std::string> Strays(qptest::Harness& h) const {
    std::vector<std::string> out;
    for (const auto& [name, length] : kRecordFiles) {
      const std::string now = h.ReadFile(name);
      const std::string& before = before_.at(name);
      if (now.size() % length != 0)
        out.push_back(name + ": " + std::to_string(now.size()) + " bytes, a record cut");
      for (size_t r = 0; (r + 1) * length <= now.size(); ++r) {
        const std::string record = now.substr(r * length, length);
        if ((r + 1) * length <= before.size() && record == before.substr(r * length, length))
          continue;
        auto file = images_.find(name);
        if (file != images_.end()) {
          auto rec = file->second.find(r);
          if (rec != file->second.end() && rec->second.count(record)) continue;
        }
        out.push_back(name + " record " + std::to_string(r + 1) +
                      " was never written as it stands");
      }
    }
    return out;
  }
  const std::map<std::string, std::string>& final_state() const { return shadow_; }

 private:
  std::map<std::string, std::string> before_, shadow_;
  std::map<std::string, std::map<size_t, std::set<std::string>>> images_;
};

// A harness with the installation (grow mode: max_users 0), the members,
// the caller texts shown at logon and the caller's drop file.
struct Installation {
  qptest::Harness h;
  explicit Installation(bool grow = false) {
    Configuration c = qptest::SmallConfig();
    if (grow) c.max_users = 0;
    h.Install(c);
    AddMembers(h);
    h.WriteFile("qpprelog.doc", "Before you log on\r\n");
    h.WriteFile("qp-open.doc", "Welcome to the date book\r\n");
    h.WriteFile("CALLINFO.BBS", Callinfo("mary jones"));
  }
};

// Text files whose failures the door steps over: nothing is shown.
inline bool Recoverable(std::string_view path) {
  const std::string name = BaseName(path);
  return name.size() > 4 && name.substr(name.size() - 4) == ".doc";
}

// Types each reply once its prompt has appeared, as long as the caller is
// still connected.
inline void Script(qptest::Harness& h, const std::vector<Step>& steps, const bool& connected) {
  for (const Step& step : steps) {
    const std::string reply = std::string(step.reply) + "\r";
    h.OnPrompt(step.prompt, [&h, &connected, reply] {
      if (connected) h.CallerTypes(reply);
    });
  }
}

inline std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

}  // namespace faults
