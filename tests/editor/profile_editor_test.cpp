// The profile editor: its menu and typed-ahead words, and the runs it
// writes into qpprof.qp.
#include "door/editor/profile_editor.h"

#include <gtest/gtest.h>

#include "door/datebook/entry_points.h"
#include "shared/records.h"
#include "tests/editor/editor_fixture.h"

namespace {

using qptest::Member;

void Edit(Session& s) {
  Terminal t(s);
  EditProfile(t, BookOf(s), s.entry);
}

// A record as qpprof.qp holds it.
std::string Rec(char kind, int left, std::string_view text = "") {
  std::string r{kind, static_cast<char>(left)};
  r += text;
  r.resize(kProfileRecordLength, ' ');
  return r;
}

struct Profiles {
  Member& m;
  std::string File() { return m.h.ReadFile(kProfileFileName); }
  std::string At(int r) {
    return File().substr((r - 1) * kProfileRecordLength, kProfileRecordLength);
  }
  int Records() { return static_cast<int>(File().size()) / kProfileRecordLength; }
  void Put(int r, char kind, int left, std::string_view text = "") {
    WriteProfileRecord(BookOf(*m.s), r, ProfileRecord::Decode(Rec(kind, left, text)));
  }
  // A run of lines from record r; the caller's own when start is set.
  void PutRun(int r, std::initializer_list<std::string_view> lines, bool callers = true) {
    int n = static_cast<int>(lines.size()), k = 0;
    for (auto line : lines) Put(r + k, k == 0 ? 'B' : 'L', n - k, line), ++k;
    if (callers) SetStart(r);
  }
  void SetStart(int r) {
    UserRecord u = ReadUser(BookOf(*m.s), m.s->entry.current_record);
    u.profile_start = static_cast<int16_t>(r);
    WriteUser(BookOf(*m.s), m.s->entry.current_record, u);
  }
  int Start() { return ReadUser(BookOf(*m.s), m.s->entry.current_record).profile_start; }
};

bool Has(const std::string& out, const std::string& part) {
  return out.find(part) != std::string::npos;
}

TEST(ProfileEditor, NoProfileAndEnterAtOnceWritesNothing) {
  Member m;
  Profiles p{m};
  const std::string before = p.File();
  m.Run("\r", Edit);
  EXPECT_EQ(m.Output(),
            "Tell Qupido more about yourself.  Enter up to 5 line(s).\n"
            "Press <Enter> on a new line when finished.\n"
            " 1: \n");
  EXPECT_EQ(p.File(), before);
  EXPECT_EQ(p.Start(), 0);
}

TEST(ProfileEditor, NewLinesAndAnInsertGoIntoTheNeverUsedArea) {
  Member m;
  Profiles p{m};
  m.Run("Hello there\rSecond line\r\rI 1\rZero\r\rS\r", Edit);
  const std::string out = m.Output();
  EXPECT_TRUE(Has(out,
                  " 1: Zero\n 2: Hello there\n 3: Second line\n(A)bort, (C)ontinue, (D)elete, "
                  "(E)dit line, (I)nsert lines, (S)ave: S\nProfile stored\n"))
      << out;
  EXPECT_EQ(p.Start(), 1);
  EXPECT_EQ(p.At(1), Rec('B', 3, "Zero"));
  EXPECT_EQ(p.At(2), Rec('L', 2, "Hello there"));
  EXPECT_EQ(p.At(3), Rec('L', 1, "Second line"));
  EXPECT_EQ(p.At(4), Rec('U', 0));
}

TEST(ProfileEditor, TypedAheadDeleteAndEditThenAShorterSaveInPlace) {
  Member m;
  Profiles p{m};
  p.PutRun(1, {"one", "two Cat or cat", "three"});
  m.Run("D 3\rY\rE 2 cAt DOG\r\rS\r", Edit);
  const std::string out = m.Output();
  EXPECT_TRUE(Has(out, "\nthree\nDelete this line (Y, [N])? Y\nDeleted\n")) << out;
  EXPECT_TRUE(Has(out, "\ntwo Cat or cat\n\ntwo DOG or cat\nSearch for (Enter quits): \n")) << out;
  EXPECT_EQ(p.Start(), 1);
  EXPECT_EQ(p.At(1), Rec('B', 2, "one"));
  EXPECT_EQ(p.At(2), Rec('L', 1, "two DOG or cat"));
  EXPECT_EQ(p.At(3), Rec('D', 1));
}

TEST(ProfileEditor, SearchMissAndTypedSearchAndReplace) {
  Member m;
  Profiles p{m};
  p.PutRun(1, {"red fox"});
  m.Run("E 1 dog\rFOX cub\rbig cat\r\rS\r", Edit);
  const std::string out = m.Output();
  EXPECT_TRUE(Has(out, "DOG not found!\n")) << out;
  // "FOX cub": the first word searches; "cub" replaces without asking.
  EXPECT_TRUE(Has(out, "\nred cub\nSearch for (Enter quits): big cat\nBIG not found!\n")) << out;
  EXPECT_EQ(p.At(1), Rec('B', 1, "red cub"));
}

TEST(ProfileEditor, LongerSaveMovesTheRun) {
  struct Case {
    int max_users;
    int free_run;  // length of the free run at record 5, 0 for none
    int new_start;
    int records_after;
  } cases[] = {
      {10, 3, 5, 55},  // a free run that is long enough
      {10, 2, 7, 55},  // too short: the never-used area
      {0, 0, 5, 7},    // growing date book: appended
  };
  for (const auto& c : cases) {
    Configuration config = qptest::SmallConfig();
    config.max_users = c.max_users;
    Member m(config);
    Profiles p{m};
    p.PutRun(3, {"other", "member"}, /*callers=*/false);
    for (int k = 0; k < c.free_run; ++k) p.Put(5 + k, 'D', c.free_run - k);
    p.PutRun(1, {"a", "b"});
    m.Run("C\rc\r\rS\r", Edit);
    EXPECT_EQ(p.Start(), c.new_start) << c.free_run;
    EXPECT_EQ(p.At(1), Rec('D', 2));
    EXPECT_EQ(p.At(2), Rec('D', 1));
    EXPECT_EQ(p.At(3), Rec('B', 2, "other"));
    EXPECT_EQ(p.At(c.new_start), Rec('B', 3, "a"));
    EXPECT_EQ(p.At(c.new_start + 1), Rec('L', 2, "b"));
    EXPECT_EQ(p.At(c.new_start + 2), Rec('L', 1, "c"));
    EXPECT_EQ(p.Records(), c.records_after);
  }
}

TEST(ProfileEditor, NoRoomKeepsTheFileAndNeverLoops) {
  for (int lines_left : {5, 0}) {  // full runs, and damaged counts of 0
    Member m;
    Profiles p{m};
    for (int r = 1; r <= p.Records(); ++r) p.Put(r, r % 5 == 1 ? 'B' : 'L', lines_left);
    const std::string before = p.File();
    m.Run("x\r\rS\r", Edit);
    EXPECT_TRUE(Has(m.Output(), "No room to save profile.  Try again tomorrow.\n")) << lines_left;
    EXPECT_EQ(p.File(), before);
    EXPECT_EQ(p.Start(), 0);
  }
}

TEST(ProfileEditor, MenuMessagesAndLeavingWithoutSaving) {
  Member m;
  Profiles p{m};
  p.PutRun(1, {"1", "2", "3", "4", "5"});
  const std::string before = p.File();
  m.Run("I\rC\rD 9\rD\r0\rA\rN\rA\rY\r", Edit);
  const std::string out = m.Output();
  for (const char* part :
       {"Maximum lines entered.  Delete one or more lines before inserting.\n",
        "Enter up to 0 line(s).\nPress <Enter> on a new line when finished.\nFull\n",
        "Valid response is 1 through 5 or Enter to quit\n",
        "Delete what line (1 - 5) [Quit] ? 0\n 1: 1\n",
        "Abort without saving (Y,[N])? N\nTo save changes and quit type S\n",
        "Abort without saving (Y,[N])? Y\nAborted\n"}) {
    EXPECT_TRUE(Has(out, part)) << part << "\n" << out;
  }
  EXPECT_EQ(p.File(), before);

  // Deleting the only line leaves at once; the stored profile stays.
  Member one;
  Profiles q{one};
  q.PutRun(1, {"only"});
  const std::string stored = q.File();
  one.Run("D 1\rY\r", Edit);
  EXPECT_EQ(q.File(), stored);
  EXPECT_EQ(q.Start(), 1);
}

TEST(ProfileEditor, LinesWrapAt75Characters) {
  Member m;
  Profiles p{m};
  const std::string a(70, 'a'), b(10, 'b');
  m.Run(a + " " + b + "\r\rS\r", Edit);
  EXPECT_EQ(p.At(1), Rec('B', 2, a));
  EXPECT_EQ(p.At(2), Rec('L', 1, b));
  EXPECT_EQ(m.s->term.input_limit, 0);
}

TEST(ProfileEditor, ClearingModeFreesTheRun) {
  Member m;
  Profiles p{m};
  p.PutRun(4, {"x", "y", "z"});
  ClearStoredProfile(BookOf(*m.s), m.s->entry);
  EXPECT_EQ(p.At(4), Rec('D', 3));
  EXPECT_EQ(p.At(5), Rec('D', 2));
  EXPECT_EQ(p.At(6), Rec('D', 1));
  EXPECT_EQ(p.Start(), 0);
  EXPECT_EQ(m.Output(), "");

  // A guest has no record: nothing is touched.
  p.PutRun(4, {"x"});
  const std::string users = m.h.ReadFile(kUsersFileName), profiles = p.File();
  m.s->entry.guest = true;
  ClearStoredProfile(BookOf(*m.s), m.s->entry);
  EXPECT_EQ(m.h.ReadFile(kUsersFileName), users);
  EXPECT_EQ(p.File(), profiles);
}

}  // namespace
