// A small date book for the matchmaking tests: the caller Ann Lee (record 1)
// and members written through the date-book API, in a remote session whose
// caller's terminal takes no ANSI, so the caller receives plain text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "door/datebook/entry_points.h"
#include "door/matching/entry_points.h"
#include "shared/records.h"
#include "tests/support/harness.h"

namespace qptest {

// The harness's questionnaire: eyes (A-E, one answer), smoking (A-C, one),
// music (A-D, up to three); three letters per slot on both sides.
inline constexpr int kSlots = 9;
inline const std::string kBlank(kSlots, ' ');

struct MatchBook {
  Harness h;
  Session* s = nullptr;
  int next_record = 2;

  explicit MatchBook(std::string answers = "A  A  A  ", std::string preferences = "A  A  A  ",
                     Configuration c = Config()) {
    h.Install(c);
    h.ConnectCaller();
    s = &h.NewSession();
    s->SetConfiguration(ReadConfiguration(h.files()));
    s->caller.first_name = "Ann";
    s->caller.last_name = "Lee";
    s->caller.security_level = 50;
    s->line.port_open = true;
    s->session_clock.minutes_left = 30;
    OpenDateBook(BookOf(*s), s->entry, s->matches);
    WriteUser(BookOf(*s), 1, UserRecord::Make("Ann Lee", kNewMemberStatus));
    WriteAnswerRecord(BookOf(*s), 1, answers + preferences);
    FindUser(BookOf(*s), s->entry, MemberName(s->caller));
  }

  static Configuration Config() {
    Configuration c = SmallConfig();
    c.max_users = 60;
    c.questionnaire_required = true;
    return c;
  }

  // Adds a member in the next free slot; returns its record number.
  int Add(std::string_view name, std::string_view answers, std::string_view preferences = kBlank,
          int status = kNewMemberStatus, const std::vector<std::string>& profile = {}) {
    const int r = next_record++;
    UserRecord u = UserRecord::Make(name, status);
    if (!profile.empty()) {
      u.profile_start = static_cast<int16_t>(ProfileRecordCount(BookOf(*s)) + 1);
      int left = static_cast<int>(profile.size());
      for (size_t i = 0; i < profile.size(); ++i, --left) {
        ProfileRecord p;
        p.line_kind = i == 0 ? 'B' : 'L';
        p.lines_left = static_cast<uint8_t>(left);
        p.line_text = profile[i];
        p.line_text.resize(kProfileTextLength, ' ');
        WriteProfileRecord(BookOf(*s), u.profile_start + static_cast<int>(i), p);
      }
    }
    WriteUser(BookOf(*s), r, u);
    WriteAnswerRecord(BookOf(*s), r, std::string(answers) + std::string(preferences));
    return r;
  }

  // Runs the command with the words typed after its letter, answering each
  // prompt in turn; returns what the caller received.
  std::string Run(void (*command)(Session&), std::vector<std::string> words,
                  const std::vector<std::pair<std::string, std::string>>& script) {
    for (auto& w : s->term.input_words) w.clear();
    for (size_t i = 0; i < words.size() && i < s->term.input_words.size(); ++i)
      s->term.input_words[i] = words[i];
    const size_t before = h.CallerReceived().size();
    for (const auto& [prompt, reply] : script) h.Answer(prompt, reply + "\r");
    const Harness::End end = h.RunStep(command);
    EXPECT_EQ(end, Harness::End::kSessionEnd) << h.last_error();
    EXPECT_EQ(h.pending_steps(), 0u) << "script not used up";
    return h.CallerReceived().substr(before);
  }

  std::string StoredRecord(int r) {
    const size_t length = static_cast<size_t>(kSlots) * 2;
    return h.ReadFile(kAnswersFileName).substr((r - 1) * length, length);
  }
};

inline constexpr const char* kChoice = "Enter choice <[D],N,Q>: ";
inline constexpr const char* kThreshold =
    "Enter lowest percentage match to show (1-100, or 0 to quit) [1]: ";
inline constexpr const char* kBrowse = "in detail>? ";

inline size_t Count(std::string_view text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace qptest
