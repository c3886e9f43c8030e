// The date-book checker on small installations made by the setup code,
// each damaged in one way.
#include "tools/qpcheck/check.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <functional>
#include <string>

#include "shared/records.h"
#include "tests/support/harness.h"

namespace {

using qptest::Harness;

// The three answer fields fill the first nine bytes and the three preference fields the last nine,
// so the first preference byte stands at offset 9.
constexpr size_t kAnswerLength = 18;  // 3 questions x (3 + 3)

// Ann (record 1) has a two-line profile from record 1, Bob (record 2) a
// one-line profile at record 3, Cy (record 3) none; all have answers.
struct Book {
  Harness h;
  // Install has to come first, because the setters patch files that already exist. The records
  // written here agree with each other: Ann's start 1 meets a "B" record with countdown 2 followed
  // by an "L" with 1, Bob's start 3 meets a "B" with 1, and Cy's 0 means no profile. A case that
  // changes one side of such a pair has to change the other too, unless the mismatch is the damage
  // it wants.
  Book() {
    h.Install();
    SetUser(1, "Ann Lee", kNewMemberStatus, 1);
    SetUser(2, "Bob Ray", kNewMemberStatus, 3);
    SetUser(3, "Cy Young", kAllowedToEnter, 0);
    SetProfile(1, 'B', 2, "Ann's first line");
    SetProfile(2, 'L', 1, "Ann's second line");
    SetProfile(3, 'B', 1, "Bob's only line");
    // The first preference carries MUST MATCH: 0xC1 is "A" (0x41) plus the bit 0x80. The literal
    // is split after \xC1 because the "B" that follows would otherwise be read as one more hex
    // digit.
    for (int r = 1; r <= 3; ++r)
      SetAnswers(r,
                 "A  B  AC \xC1"
                 "B    CD ");
  }
  // Reads the whole file, overwrites bytes from offset on and writes it back. The length stays the
  // same while the bytes end inside the file. Bytes running past the end lengthen it, and an
  // offset beyond the end makes replace throw std::out_of_range.
  void Poke(const char* file, size_t offset, std::string_view bytes) {
    std::string all = h.ReadFile(file);
    all.replace(offset, bytes.size(), bytes);
    h.WriteFile(file, all);
  }
  // Replaces the whole slot, so the name, status and start of an earlier call are lost and must be
  // given again. Records count from 1: record 3 starts at 2 x 48 = 96.
  void SetUser(int r, const std::string& name, int status, int start) {
    UserRecord u = UserRecord::Make(name, status);
    u.profile_start = static_cast<int16_t>(start);
    Poke(kUsersFileName, static_cast<size_t>(r - 1) * kUserRecordLength, u.Encode());
  }
  // left counts the lines from this one to the end of its run, itself included. A never-used "U"
  // record is expected to carry 0.
  void SetProfile(int r, char kind, int left, const std::string& text = "") {
    ProfileRecord p;
    p.line_kind = kind;
    p.lines_left = static_cast<uint8_t>(left);
    p.line_text = text;
    Poke(kProfileFileName, static_cast<size_t>(r - 1) * kProfileRecordLength, p.Encode());
  }
  // Nothing is padded here: a string shorter than 18 bytes leaves the tail of the old record in
  // place.
  void SetAnswers(int r, std::string_view record) {
    Poke(kAnswersFileName, static_cast<size_t>(r - 1) * kAnswerLength, record);
  }
  // Cuts the file or pads it with spaces. A size of 10 x 48 + 5 gives the 485 bytes of the case
  // whose last record is incomplete.
  void Resize(const char* file, size_t size) {
    std::string all = h.ReadFile(file);
    all.resize(size, ' ');
    h.WriteFile(file, all);
  }
  qpcheck::Result Check() { return qpcheck::CheckInstallation(h.files()); }
};

// Puts a newline after each entry, so an empty list gives an empty string and a single entry gives
// itself plus one newline. The notes test relies on this to compare a whole list at once.
std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST(Check, TheSetupsDateBookWithMembersIsClean) {
  Book b;
  const qpcheck::Result r = b.Check();
  EXPECT_TRUE(r.clean()) << Lines(r.faults);
  EXPECT_TRUE(r.notes.empty()) << Lines(r.notes);
  // Never-used slots count as records but not as members. The 55 profile records in the sum below
  // are (10 + 10\10) x 5 lines.
  EXPECT_EQ(r.members, 3);
  // 10 users + 10 answers + 55 profile records + 15 questionnaire records.
  EXPECT_EQ(r.records, 90);
  EXPECT_EQ(qpcheck::Summary(r), "qpcheck: clean, 3 members");
  EXPECT_EQ(qpcheck::ExitStatus(r), 0);
}

TEST(Check, EachDamageIsOneFaultNamingFileAndRecord) {
  // The rows that damage qpquest.qp use raw offsets: a record is 64 bytes, with prev_question in
  // its first two bytes and next_question in the two after, low byte first. Record 7 starts at 6 x
  // 64 = 384, so its next pointer is at 386. These pointers are built with an explicit length of
  // 2, because a plain C string would end at the zero byte.
  struct Case {
    const char* damage;
    std::function<void(Book&)> apply;
    // Compared in full with the first fault, so a change to the checker's wording has to be made
    // here too.
    std::string fault;
  } cases[] = {
      {"status bits", [](Book& b) { b.SetUser(2, "Bob Ray", static_cast<int16_t>(0x9600), 3); },
       "qpusers.qp record 2: status bits 11-15 set (0x9600)"},
      {"control byte in a name", [](Book& b) { b.SetUser(3, "Cy\x07Young", kNewMemberStatus, 0); },
       "qpusers.qp record 3: name holds the control byte 0x07 at position 3"},
      {"the same name twice", [](Book& b) { b.SetUser(3, "Ann Lee", kNewMemberStatus, 0); },
       "qpusers.qp record 3: \"Ann Lee\" is also the member of record 1"},
      {"profile beyond the file", [](Book& b) { b.SetUser(3, "Cy Young", kNewMemberStatus, 56); },
       "qpusers.qp record 3: profile_start 56 lies outside qpprof.qp (55 records)"},
      {"profile start on a following line",
       [](Book& b) { b.SetUser(3, "Cy Young", kNewMemberStatus, 2); },
       "qpusers.qp record 3: profile_start 2 points at a \"L\" record, not at the \"B\" record "
       "that begins a profile"},
      {"one profile, two members", [](Book& b) { b.SetUser(3, "Cy Young", kNewMemberStatus, 1); },
       "qpusers.qp record 3: profile_start 1 is also the profile of record 1"},
      {"letter beyond the choices", [](Book& b) { b.SetAnswers(2, "F  B  AC         "); },
       "qpanswer.qp record 2: answer for question 1 holds \"F\", but the question has 5 choices"},
      {"not a letter", [](Book& b) { b.SetAnswers(2, "A  B  A1         "); },
       "qpanswer.qp record 2: answer for question 3 holds \"1\", neither a letter A-Z nor a space"},
      {"more answers than the limit", [](Book& b) { b.SetAnswers(2, "AB B  AC         "); },
       "qpanswer.qp record 2: answer for question 1 holds 2 letters, at most 1 allowed"},
      {"MUST MATCH on an answer", [](Book& b) { b.SetAnswers(2, "\xC1  B  AC         "); },
       "qpanswer.qp record 2: answer for question 1 carries the MUST MATCH bit (0xC1), which only "
       "preferences have"},
      {"MUST MATCH past the first byte", [](Book& b) { b.SetAnswers(2, "A  B  AC A\xC2       "); },
       "qpanswer.qp record 2: preference for question 1 carries the MUST MATCH bit on byte 2 "
       "(0xC2); only the first byte may"},
      {"users file not whole records",
       [](Book& b) { b.Resize(kUsersFileName, 10 * kUserRecordLength + 5); },
       "qpusers.qp: 485 bytes, not a whole number of 48-byte records"},
      {"users file short of max_users",
       [](Book& b) { b.Resize(kUsersFileName, 9 * kUserRecordLength); },
       "qpusers.qp: 9 records, but max_users is 10"},
      {"answers file short", [](Book& b) { b.Resize(kAnswersFileName, 9 * kAnswerLength); },
       "qpanswer.qp: 9 records, but qpusers.qp has 10 slots"},
      {"profile file short", [](Book& b) { b.Resize(kProfileFileName, 54 * kProfileRecordLength); },
       "qpprof.qp: 54 records, but the configuration gives 55 ((max_users + max_users\\10) x "
       "profile_lines)"},
      {"a member's profile cut short", [](Book& b) { b.SetProfile(2, 'U', 0); },
       "qpprof.qp record 2: \"U\" with countdown 0 inside the run of 2 from record 1 (\"L\" with "
       "countdown 1 expected)"},
      {"a free run cut short", [](Book& b) { b.SetProfile(4, 'D', 2); },
       "qpprof.qp record 5: \"U\" with countdown 0 inside the run of 2 from record 4 (\"D\" with "
       "countdown 1 expected)"},
      {"a line kind of its own", [](Book& b) { b.SetProfile(5, 'X', 0); },
       "qpprof.qp record 5: line kind \"X\" is none of U, D, B, L"},
      {"a never-used record with a count", [](Book& b) { b.SetProfile(5, 'U', 3); },
       "qpprof.qp record 5: never-used record with countdown 3 (0 expected)"},
      {"a member's profile among the never-used",
       [](Book& b) {
         // Bob's profile moves from record 3 to record 9 in three steps, leaving a never-used
         // record in front of it.
         b.SetProfile(3, 'U', 0);
         // Countdown 1 makes this a complete one-line profile, so that its position is what the
         // checker objects to.
         b.SetProfile(9, 'B', 1, "Bob again");
         // Without this step Bob's start would still be 3, which is now a "U" record and not the
         // beginning of a profile.
         b.SetUser(2, "Bob Ray", kNewMemberStatus, 9);
       },
       "qpprof.qp record 9: profile after the never-used record 3, where the profile editor takes "
       "everything as free"},
      {"question count", [](Book& b) { b.Poke(kConfigFileName, 0, " 10 \r\n 4 "); },
       "qpdoor.qp line 2: question_count is 4, but the chain of qpquest.qp holds 3 questions"},
      {"a next pointer to a choice",
       [](Book& b) { b.Poke("qpquest.qp", 2, std::string("\x03\x00", 2)); },
       "qpquest.qp record 1: next_question points at record 3, a choice record"},
      {"a prev pointer", [](Book& b) { b.Poke("qpquest.qp", 6 * 64, std::string("\x02\x00", 2)); },
       "qpquest.qp record 7: prev_question is 2, expected 1"},
      {"a chain in a circle",
       [](Book& b) { b.Poke("qpquest.qp", 6 * 64 + 2, std::string("\x01\x00", 2)); },
       "qpquest.qp record 7: next_question points back at record 1: the chain runs in a circle"},
  };
  // Each case gets a Book of its own, so one damage cannot show up in the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    Book b;
    c.apply(b);
    const qpcheck::Result r = b.Check();
    // ASSERT guards the faults[0] below. It leaves the whole test when it fails, so the remaining
    // cases are not run.
    ASSERT_FALSE(r.faults.empty());
    // A damage may lead to further faults. Their text is not compared, but they are printed when
    // the first one differs.
    EXPECT_EQ(r.faults[0], c.fault) << Lines(r.faults);
    EXPECT_EQ(qpcheck::ExitStatus(r), 1);
    // rfind with position 0 tests for a prefix. The prefix stops at "fault", so it fits a singular
    // and a plural alike.
    EXPECT_EQ(
        qpcheck::Summary(r).rfind("qpcheck: " + std::to_string(r.faults.size()) + " fault", 0), 0u);
  }
}

TEST(Check, WhatTheDoorCopesWithIsANoteNotAFault) {
  struct Case {
    const char* what;
    std::function<void(Book&)> apply;
    std::string note;
  } cases[] = {
      {"a member after the first never-used slot",
       [](Book& b) { b.SetUser(6, "Di Ng", kNewMemberStatus, 0); },
       "qpusers.qp record 6: \"Di Ng\" stands after the first never-used slot (record 4); the door "
       "stops its "
       "scans there and never sees this member"},
      {"a deleted slot after the first never-used slot",
       [](Book& b) { b.Poke(kUsersFileName, 6 * kUserRecordLength, UserRecord::DeletedName()); },
       "qpusers.qp record 7: deleted slot after the first never-used slot (record 4); the door "
       "never reuses it"},
      {"a profile nobody points at", [](Book& b) { b.SetUser(2, "Bob Ray", kNewMemberStatus, 0); },
       "qpprof.qp record 3: profile of 1 line(s) that no member points at; the next daily "
       "compaction drops it"},
      {"a save cut short before the member pointed at it",
       [](Book& b) { b.SetProfile(4, 'B', 2, "half"); },
       "qpprof.qp record 4: an unfinished profile that no member points at; the next daily "
       "compaction drops it"},
      {"grow mode, a member appended without his answers record",
       [](Book& b) {
         // The four bytes replace " 10 " exactly, so the lines after it keep their places. A
         // max_users of 0 is what turns on grow mode.
         b.Poke(kConfigFileName, 0, " 0  ");
         // The users file keeps its ten slots. The same cut in a book of fixed size is a fault, as
         // the damage table above shows.
         b.Resize(kAnswersFileName, 9 * kAnswerLength);
       },
       "qpanswer.qp: 9 records for the 10 slots of qpusers.qp; the missing ones read as blank"},
      {"an interrupted compaction", [](Book& b) { b.h.WriteFile("qpprof.jnl", "QPJ1"); },
       "qpprof.qp: a profile compaction was cut short; the door finishes or drops it at its next "
       "start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Book b;
    c.apply(b);
    const qpcheck::Result r = b.Check();
    EXPECT_TRUE(r.clean()) << Lines(r.faults);
    // Comparing the joined list proves that the expected note is there and that no other one came
    // with it.
    EXPECT_EQ(Lines(r.notes), c.note + "\n");
  }
}

// The preference byte 0xA0 is a space (0x20) with the MUST MATCH bit 0x80, so the byte is legal
// although no letter is given.
TEST(Check, ValidEncodingsThatLookOdd) {
  Book b;
  // MUST MATCH on a first position left empty; a deleted member keeps his
  // old profile_start; a preference field of spaces.
  b.SetAnswers(2,
               "A  B  AC \xA0"
               "B       ");
  b.Poke(kUsersFileName, 2 * kUserRecordLength, UserRecord::DeletedName());
  b.SetUser(4, "Di Ng", kNewMemberStatus, 0);
  const qpcheck::Result r = b.Check();
  EXPECT_TRUE(r.clean()) << Lines(r.faults);
  // Ann, Bob and Di count; the deleted slot 3 between them does not.
  EXPECT_EQ(r.members, 3);
}

TEST(Check, WhatCannotBeReadStopsTheCheck) {
  // A file the door makes anew is never answered with qpsetup, which
  // would start a new date book over the members of the others.
  const std::string anew =
      ": the door makes it anew, empty, when it next starts; if it held members, restore it from "
      "a backup before that";
  struct Case {
    const char* file;
    std::string reason;
    std::string remedy;
  } cases[] = {
      {kConfigFileName, "qpdoor.qp: ", ": run qpsetup there first"},
      {kUsersFileName, "qpusers.qp: ", anew},
      {kAnswersFileName, "qpanswer.qp: ", anew},
      {kProfileFileName, "qpprof.qp: ", anew},
      {"qpquest.qp", "qpquest.qp: ", ": run qpsetup there first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Book b;
    b.h.files().Remove(c.file, false);
    const qpcheck::Result r = b.Check();
    EXPECT_EQ(r.unreadable.rfind(c.reason, 0), 0u) << r.unreadable;
    // Without this check a shorter message would make the subtraction below wrap around, and
    // substr would throw.
    ASSERT_GE(r.unreadable.size(), c.remedy.size());
    EXPECT_EQ(r.unreadable.substr(r.unreadable.size() - c.remedy.size()), c.remedy) << r.unreadable;
    // Compares two truths: the message leaves out qpsetup exactly when the remedy is the one for a
    // file the door makes anew.
    EXPECT_EQ(r.unreadable.find("qpsetup") == std::string::npos, c.remedy == anew) << r.unreadable;
    EXPECT_EQ(qpcheck::ExitStatus(r), 2);
    EXPECT_EQ(qpcheck::Summary(r), "qpcheck: cannot check: " + r.unreadable);
  }
  Book b;
  // A configuration that exists but stops after its second line also ends the check, with no
  // faults counted.
  b.h.WriteFile(kConfigFileName, " 10 \r\n 3 \r\n");
  EXPECT_EQ(qpcheck::Summary(b.Check()), "qpcheck: cannot check: qpdoor.qp: qpdoor.qp ends early");
}

// The program as a sysop runs it: the lines, the summary and the status.
TEST(Check, TheProgramPrintsFaultsThenTheSummary) {
  // Runs the built program through the shell, with its error output joined to its normal output.
  // Returns the exit status, or -1 when the program did not end by itself, for instance through a
  // signal.
  auto run = [](const std::string& dir, std::string& out) {
    out.clear();
    FILE* p = popen((std::string(QP_BUILD_DIR "/qpcheck ") + dir + " 2>&1").c_str(), "r");
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    // pclose waits for the program and returns a wait status, from which the exit code still has
    // to be taken.
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  Book b;
  std::string out;
  EXPECT_EQ(run(b.h.dir(), out), 0);
  EXPECT_EQ(out, "qpcheck: clean, 3 members\n");
  // 0x9600 has bits 15, 12, 10 and 9 set, and the first two lie in the range the fault names. The
  // start of 0 also leaves Bob's profile without an owner, so the output shows a fault and a note
  // together, and the summary counts only the fault.
  b.SetUser(2, "Bob Ray", static_cast<int16_t>(0x9600), 0);
  EXPECT_EQ(run(b.h.dir(), out), 1);
  EXPECT_EQ(out,
            "qpusers.qp record 2: status bits 11-15 set (0x9600)\n"
            "note: qpprof.qp record 3: profile of 1 line(s) that no member points at; the next "
            "daily compaction "
            "drops it\n"
            "qpcheck: 1 fault in 90 records\n");
  EXPECT_EQ(run(b.h.dir() + "/none", out), 2);
  b.h.files().Remove(kConfigFileName, false);
  EXPECT_EQ(run(b.h.dir(), out), 2);
  // Only the beginning is compared, since the reason and the remedy follow it.
  EXPECT_EQ(out.rfind("qpcheck: cannot check: qpdoor.qp: ", 0), 0u) << out;
}

}  // namespace
