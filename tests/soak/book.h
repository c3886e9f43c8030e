// The soak's installation: the demo questionnaire and a date book of a few
// hundred members drawn from a seed, with every kind of record the door
// meets in use: hidden and locked-out members, deleted slots, profiles,
// freed runs, MUST MATCH preferences, members about to age out.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "shared/questionnaire.h"
#include "shared/records.h"
#include "tests/support/harness.h"

namespace soak {

// Draws a complete date book from one seeded generator and writes it as the users, answers and
// profile files of an installation. BuildBook reduces the compiled questionnaire to shapes, then
// goes through the user slots, adding a user record and an answer record of fixed width for each,
// so both files stay in step. Profiles vary in length and are reached by the record number kept in
// the user record. A draw added or removed anywhere changes what later draws produce for the same
// seed.
inline constexpr const char* kFirstNames[] = {
    "ALICE", "BEN", "CLAIRE", "DAVID", "EMMA",   "FRANK", "GRACE", "HENRY", "IRENE", "JACK",
    "KATE",  "LEO", "MARY",   "NICK",  "OLIVIA", "PAUL",  "QUINN", "ROSE",  "SAM",   "TINA"};
inline constexpr const char* kLastNames[] = {
    "BAKER",   "CARTER",   "DUBOIS",   "EVANS",     "FISCHER", "GARCIA",      "HUGHES",
    "IBSEN",   "JONES",    "KOWALSKI", "LINDQVIST", "MARTIN",  "MCDONALD",    "NAKAMURA",
    "O'BRIEN", "PETERSEN", "RIVERA",   "SCHMIDT",   "TAYLOR",  "VAN DER BERG"};

inline Configuration SoakConfig() {
  Configuration c = qptest::SmallConfig();
  // With the default 300 members, slots 301 to 400 stay never used, leaving room for new callers.
  c.max_users = 400;
  c.max_answers = 4;
  c.max_preferences = 4;
  c.profile_lines = 5;
  c.inactive_days = 30;
  c.idle_minutes = 3;
  return c;
}

// The name under which the door stores a caller (NormaliseName's result for
// these names: first letters of words upper case, "Mc" rule).
inline std::string StoredAs(std::string name) {
  // Expects upper-case input, because any character outside A to Z starts a new word: "O'BRIEN"
  // becomes "O'Brien" and "VAN DER BERG" becomes "Van Der Berg".
  bool start = true;
  for (char& ch : name) {
    if (ch < 'A' || ch > 'Z') {
      start = true;
    } else if (start) {
      start = false;
    } else {
      ch = static_cast<char>(ch + 32);
    }
  }
  for (size_t p = name.find("Mc"); p != std::string::npos; p = name.find("Mc", p + 1)) {
    // Raises the letter after "Mc" only if another character follows it: "Mcdonald" becomes
    // "McDonald", while a name ending in "Mcx" stays as it is.
    if (p + 2 < name.size() - 1 && name[p + 2] >= 'a' && name[p + 2] <= 'z')
      name[p + 2] = static_cast<char>(name[p + 2] - 32);
  }
  return name;
}

struct QuestionShape {
  int choices = 0;
  int limit = 0;  // answers a member may give
};

// Relies on choice records following their question: question, choice, choice, question gives two
// shapes with 2 and 0 choices. A choice before the first question is dropped.
inline std::vector<QuestionShape> Shapes(const CompiledQuestionnaire& q, int max_answers) {
  std::vector<QuestionShape> out;
  for (size_t r = 0; r < q.records.size(); ++r) {
    if (q.records[r].is_choice()) {
      if (!out.empty()) ++out.back().choices;
      continue;
    }
    out.push_back({0, std::min<int>(q.records[r].answer_limit, max_answers)});
  }
  return out;
}

// Installs the soak's book in h's directory; returns the member names.
inline std::vector<std::string> BuildBook(qptest::Harness& h, uint32_t seed, int members = 300) {
  const Configuration c = SoakConfig();
  std::ifstream in(QP_SOURCE_DIR "/demo/QPQUEST.ASC", std::ios::binary);
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  h.Install(c, source);
  const CompiledQuestionnaire q = CompileQuestionnaire(source);
  const std::vector<QuestionShape> shapes = Shapes(q, c.max_answers);
  std::mt19937 rng(seed);
  auto chance = [&rng](int percent) { return static_cast<int>(rng() % 100) < percent; };

  std::string users, answers, profiles;
  std::vector<std::string> names;
  int next_profile = 1;
  for (int r = 1; r <= c.max_users; ++r) {
    if (r > members) {
      users += UserRecord::Never().Encode();
      // Unused slots get blanks of full width, since a shorter record would shift the place of
      // those after it.
      answers += std::string(shapes.size() * (c.max_answers + c.max_preferences), ' ');
      continue;
    }
    std::string record_answers, record_preferences;
    for (const QuestionShape& s : shapes) {
      std::string a(static_cast<size_t>(c.max_answers), ' '),
          p(static_cast<size_t>(c.max_preferences), ' ');
      std::vector<char> letters;
      for (int k = 0; k < std::min(s.choices, 26); ++k)
        letters.push_back(static_cast<char>('A' + k));
      std::shuffle(letters.begin(), letters.end(), rng);
      // Gives 0 to limit answers. Shapes caps the limit at max_answers, so the index below stays
      // inside the field.
      const int given = s.limit > 0 ? static_cast<int>(rng() % (s.limit + 1)) : 0;
      for (int k = 0; k < given && k < static_cast<int>(letters.size()); ++k)
        a[static_cast<size_t>(k)] = letters[static_cast<size_t>(k)];
      // Shuffled anew so that preferences don't simply repeat the answers; taking letters from a
      // shuffled list also rules out duplicates.
      std::shuffle(letters.begin(), letters.end(), rng);
      const int wanted = chance(50) ? 0 : static_cast<int>(rng() % (c.max_preferences + 1));
      for (int k = 0; k < wanted && k < static_cast<int>(letters.size()); ++k)
        p[static_cast<size_t>(k)] = letters[static_cast<size_t>(k)];
      if (wanted > 0 && chance(10))
        p[0] = static_cast<char>(static_cast<unsigned char>(p[0]) | kMustMatchBit);
      record_answers += a;
      record_preferences += p;
    }
    // All answers of the member come first, then all preferences, not alternating by question.
    answers += record_answers + record_preferences;

    // A deleted slot keeps the answers already added above, but its name is not returned to the
    // caller.
    if (chance(5)) {
      UserRecord u = UserRecord::Never();
      u.user_name = UserRecord::DeletedName();
      u.user_status = static_cast<int16_t>(kNewMemberStatus + rng() % 40);
      users += u.Encode();
      continue;
    }
    std::string name;
    do {
      // One draw a statement: the order of two in one expression is open.
      const char* first = kFirstNames[rng() % std::size(kFirstNames)];
      const char* last = kLastNames[rng() % std::size(kLastNames)];
      name = StoredAs(std::string(first) + " " + last);
    } while (std::find(names.begin(), names.end(), name) != names.end() && names.size() < 390);
    if (std::find(names.begin(), names.end(), name) != names.end()) name += " " + std::to_string(r);
    names.push_back(name);
    int status = kNewMemberStatus;
    if (chance(10)) status = kAllowedToEnter;
    // Overrides the draw before it when both succeed.
    if (chance(5)) status = kQuestionnaireActive;
    // The offset of 0 to 40 reaches beyond the 30 inactive_days of SoakConfig.
    UserRecord u = UserRecord::Make(name, status + static_cast<int>(rng() % 41));
    if (chance(35)) {
      // A freed run before some profiles, as an edit leaves one.
      if (chance(20)) {
        const int freed = 1 + static_cast<int>(rng() % 3);
        for (int k = 0; k < freed; ++k) {
          ProfileRecord p = ProfileRecord::Never();
          p.line_kind = 'D';
          p.lines_left = static_cast<uint8_t>(freed - k);
          profiles += p.Encode();
        }
        // next_profile must stay one more than the number of records in profiles, or later members
        // would point at the wrong run.
        next_profile += freed;
      }
      const int lines = 1 + static_cast<int>(rng() % c.profile_lines);
      u.profile_start = static_cast<int16_t>(next_profile);
      for (int k = 0; k < lines; ++k) {
        ProfileRecord p;
        // Three lines become B with 3 left, L with 2 and L with 1.
        p.line_kind = k == 0 ? 'B' : 'L';
        p.lines_left = static_cast<uint8_t>(lines - k);
        p.line_text = "Line " + std::to_string(k + 1) + " of " + name + "'s profile";
        profiles += p.Encode();
      }
      next_profile += lines;
    }
    users += u.Encode();
  }
  // (400 + 40) * 5 = 2200 records. If 500 are in use, next_profile is 501 and the loop adds 1700
  // never-used ones.
  const int total = (c.max_users + c.max_users / 10) * c.profile_lines;
  while (next_profile++ <= total) profiles += ProfileRecord::Never().Encode();
  h.WriteFile(kUsersFileName, users);
  h.WriteFile(kAnswersFileName, answers);
  h.WriteFile(kProfileFileName, profiles);
  return names;
}

}  // namespace soak
