// qpdemo: adds sample members to an installation's date book, so that a new
// installation has someone to match against. The members' answers are
// drawn for whatever questionnaire is installed, from a fixed seed, so every
// run on the same questionnaire gives the same members.
//
//   qpdemo <installation directory>   (--help, --version)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "door/core/session.h"
#include "door/datebook/entry_points.h"
#include "door/datebook/profile_book.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/error.h"
#include "platform/files.h"
#include "shared/config.h"
#include "shared/directory_arguments.h"
#include "shared/failure_words.h"
#include "shared/profile_file.h"
#include "shared/questionnaire.h"
#include "shared/records.h"
#include "shared/version.h"

namespace {

struct Sample {
  const char* first;
  const char* last;
  std::vector<const char*> profile;
};

const Sample kSamples[] = {
    {"ALICE",
     "BAKER",
     {"Amateur astronomer and weekend baker.", "Clear nights and warm bread, in that order."}},
    {"BEN", "CARTER", {"Fixes old radios, rides an older motorbike."}},
    {"CLAIRE",
     "DUBOIS",
     {"French teacher, dog person, terrible at chess.", "Teach me a better opening?"}},
    {"DAVID",
     "EVANS",
     {"Sysop of a two-line board since 1989.", "Yes, I still have my first modem."}},
    {"EMMA", "FISCHER", {"Nurse on nights. Coffee is a food group."}},
    {"FRANK",
     "GARCIA",
     {"Salsa on Fridays, hiking on Sundays.", "Looking for a partner for both."}},
    {"GRACE",
     "HUGHES",
     {"Reads two books a week and reviews them all.", "Tell me the last one you loved."}},
    {"HENRY", "IBSEN", {"Carpenter. I build furniture and, slowly, a boat."}},
    {"IRENE", "JOHANSSON", {"Choir alto, cat owner, plays a mean game of Tetris."}},
    {"JACK", "KOWALSKI", {"Night owl programmer. Writes BBS doors for fun."}},
    {"KATE",
     "LINDQVIST",
     {"Runs marathons, slowly. Cooks, quickly.", "Wants someone to share the pasta afterwards."}},
    {"LEO", "MARTIN", {"Jazz piano in a small bar on Thursdays."}},
    {"MARY", "MCDONALD", {"Gardener, beekeeper, honey dealer.", "Friendly bees, friendly people."}},
    {"NICK", "NAKAMURA", {"Photographer. Mostly trains, sometimes people."}},
    {"OLIVIA",
     "O'BRIEN",
     {"Just moved here and would like to meet new people.", "Board games, long walks, bad puns."}},
    {"PAUL", "PETERSEN", {"Retired sailor with stories for every port."}},
    {"QUINN", "RIVERA", {"Art student. I paint what I can't say."}},
    {"ROSE", "SCHMIDT", {"Veterinarian with three rescued dogs and no regrets."}},
    {"SAM", "TAYLOR", {"Cyclist, tinkerer, keeps a pet tortoise called Speedy."}},
    {"TINA", "VAN DER BERG", {"Librarian by day, folk singer by night."}},
};

// A counter run through an integer hash: the same numbers on every machine
// (the standard distributions are not fixed across libraries), and well
// mixed even for the small seeds used here.
class Dice {
 public:
  // Seeds 65536 steps apart: members never share a stretch of numbers.
  explicit Dice(uint32_t seed) : state_((seed << 16) * 0x9e3779b9u) {}
  int Roll(int n) {
    uint32_t z = (state_ += 0x9e3779b9u);
    z ^= z >> 16;
    z *= 0x7feb352du;
    z ^= z >> 15;
    z *= 0x846ca68bu;
    z ^= z >> 16;
    return n <= 1 ? 0 : static_cast<int>(z % static_cast<uint32_t>(n));
  }

 private:
  uint32_t state_;
};

struct Question {
  int choices = 0;
  int answer_limit = 0;  // what a member may give: the question's own limit and max_answers
};

// The questions along the chain from record 1, with their choice counts.
std::vector<Question> ReadQuestions(Session& s) {
  std::vector<Question> questions;
  platform::File& quest = *s.book.quest;
  const int records = QuestionRecordCount(quest);
  int r = records > 0 ? 1 : 0;
  while (r > 0 && r <= records && static_cast<int>(questions.size()) < s.config.question_count) {
    const QuestionnaireRecord q = ReadQuestionRecord(quest, r);
    if (q.is_choice()) break;  // a broken chain: stop with what was found
    Question entry;
    for (int c = r + 1; c <= records && ReadQuestionRecord(quest, c).is_choice(); ++c)
      ++entry.choices;
    entry.choices = std::min(entry.choices, 26);
    entry.answer_limit =
        std::min({static_cast<int>(q.answer_limit), s.config.max_answers, entry.choices});
    questions.push_back(entry);
    if (q.next_question <= r) break;
    r = q.next_question;
  }
  return questions;
}

// count different letters out of the first `choices`, in the order drawn.
std::string DrawLetters(Dice& dice, int choices, int count) {
  std::string letters;
  while (static_cast<int>(letters.size()) < count) {
    const char letter = static_cast<char>('A' + dice.Roll(choices));
    if (letters.find(letter) == std::string::npos) letters += letter;
  }
  return letters;
}

void FillAnswers(Session& s, const std::vector<Question>& questions, Dice& dice, bool must_match) {
  bool marked = false;
  int cared = 0;
  for (size_t i = 0; i < questions.size(); ++i) {
    const int q = static_cast<int>(i) + 1;
    const Question& question = questions[i];
    if (question.choices == 0) continue;
    // Nearly everyone answers nearly everything.
    if (question.answer_limit > 0 && dice.Roll(10) != 0) {
      SetAnswerSlot(LayoutOf(s), s.entry, q,
                    DrawLetters(dice, question.choices, 1 + dice.Roll(question.answer_limit)));
    }
    // About half the questions matter to a member; those that do accept a
    // fair share of the choices, so that most members find someone.
    const int widest = std::min(s.config.max_preferences, question.choices);
    if (widest == 0 || dice.Roll(2) == 0) continue;
    const int count = std::min(widest, std::max(1, (question.choices + 1) / 2 + dice.Roll(2)));
    std::string slot = DrawLetters(dice, question.choices, count);
    if (must_match && !marked && count * 2 >= question.choices) {
      slot[0] = static_cast<char>(static_cast<unsigned char>(slot[0]) | kMustMatchBit);
      marked = true;
    }
    SetPreferenceSlot(LayoutOf(s), s.entry, q, slot);
    ++cared;
  }
  // A member who cares about nothing matches nobody: let him care, broadly,
  // about one question.
  if (cared > 0 || questions.empty()) return;
  const int q = 1 + dice.Roll(static_cast<int>(questions.size()));
  const Question& question = questions[static_cast<size_t>(q - 1)];
  const int count = std::min(s.config.max_preferences, question.choices);
  if (count > 0)
    SetPreferenceSlot(LayoutOf(s), s.entry, q, DrawLetters(dice, question.choices, count));
}

// Returns false when there was no room for the profile. The room is found
// and the run written as the door's profile editor does, under the same lock.
bool StoreProfile(Session& s, const Sample& sample) {
  const int n = std::min(static_cast<int>(sample.profile.size()), s.config.profile_lines);
  if (n <= 0) return true;
  const std::vector<std::string> lines(sample.profile.begin(), sample.profile.begin() + n);
  BookProfiles book(BookOf(s));
  return StoreProfileRun(book, s.entry.current_record, lines, 0, 0, s.config.max_users == 0);
}

int AddMembers(const std::string& dir) {
  platform::RealFiles files(dir);
  for (const char* name :
       {kConfigFileName, kQuestionnaireFileName, kUsersFileName, kAnswersFileName}) {
    if (!files.Exists(name)) {
      std::fprintf(stderr, "qpdemo: %s not found in %s: run qpsetup there first\n", name,
                   dir.c_str());
      return 1;
    }
  }
  platform::Console console;
  platform::RealClock clock;
  Session s(console, clock, files);
  s.SetConfiguration(ReadConfiguration(files));
  OpenDateBook(BookOf(s), s.entry, s.matches);
  const std::vector<Question> questions = ReadQuestions(s);

  int added = 0, present = 0, without_profile = 0;
  bool full = false;
  uint32_t seed = 1;
  for (const Sample& sample : kSamples) {
    Dice dice(seed++);
    s.caller.first_name = sample.first;
    s.caller.last_name = sample.last;
    NormaliseName(s.caller.first_name);
    NormaliseName(s.caller.last_name);
    if (FindUser(BookOf(s), s.entry, MemberName(s.caller))) {
      ++present;
      continue;
    }
    if (AddUser(BookOf(s), s.entry, MemberName(s.caller), s.matches)) {
      full = true;
      break;
    }
    FillAnswers(s, questions, dice, added % 5 == 2);
    WriteAnswers(BookOf(s), s.entry);
    if (!StoreProfile(s, sample)) ++without_profile;
    ++added;
  }
  CloseDateBook(s.book);

  std::printf("qpdemo: %s: added %d sample members to the date book\n", dir.c_str(), added);
  if (present > 0) std::printf("qpdemo: %d sample members were there already.\n", present);
  if (without_profile > 0)
    std::printf("qpdemo: no room in qpprof.qp for %d profiles.\n", without_profile);
  if (full) std::printf("qpdemo: the date book is full; the other sample members were left out.\n");
  return 0;
}

}  // namespace

constexpr const char* kUsage =
    "Usage: qpdemo directory\n"
    "       qpdemo --help | --version\n"
    "Adds twenty sample members, fitted to the installed questionnaire, to the date\n"
    "book of the Qupido installation in directory (made by qpsetup), for trying the\n"
    "door out. The same questionnaire always gets the same members; members who are\n"
    "there already are left as they are.\n"
    "\n"
    "  -h, --help  this text\n"
    "  --version   the version\n"
    "\n"
    "Exit status: 0 done, 1 the installation could not be used, 2 a wrong command\n"
    "line. See qpdemo(1).\n";

int main(int argc, char** argv) {
  std::vector<std::string> dirs;
  if (int status = ReadDirectoryArguments("qpdemo", kUsage, argc, argv, 1, dirs); status >= 0)
    return status;
  if (dirs.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string& dir = dirs[0];
  try {
    return AddMembers(dir);
  } catch (const platform::DoorError& e) {
    std::fprintf(stderr, "%s\n", PlainFailureLine("qpdemo", e).c_str());
    return 1;
  }
}
