// The daily compaction of qpprof.qp, and sessions that have it open while
// another one replaces it.
#include <gtest/gtest.h>

#include <filesystem>

#include "door/core/session_end.h"
#include "door/datebook/entry_points.h"
#include "door/datebook/maintenance.h"
#include "door/datebook/maintenance_lock.h"
#include "door/guards/exits.h"
#include "tests/datebook/fixture.h"
#include "tests/support/faults.h"

namespace {

using dbtest::Book;
using dbtest::Deleted;
using dbtest::Line;
using dbtest::Member;

std::vector<UserRecord> Users() {
  return {Member("Ann Lee", kNewMemberStatus, 5),   Deleted(kNewMemberStatus, 1),
          Member("Cy Young", kNewMemberStatus, 10), Member("Di Ng", kNewMemberStatus, 15),
          Member("Eve Ko", kNewMemberStatus, 20),   UserRecord::Never(),
          Member("Fay Wu", kNewMemberStatus, 7)};
}

std::vector<ProfileRecord> OldProfiles(int records) {
  std::vector<ProfileRecord> p = {
      Line('B', 3, "bob1"),   Line('L', 2, "bob2"),   Line('L', 1, "bob3"),  // a deleted member's
      Line('D', 1),                                                          // a freed run
      Line('B', 2, "ann1"),   Line('L', 1, "ann2"),   Line('D', 3),
      Line('D', 2),           Line('D', 1),           Line('B', 3, "cy1"),
      Line('L', 2, "cy2"),    Line('L', 1, "cy3"),    Line('L', 1, "stray"),
      ProfileRecord::Never(), Line('B', 1, "di1"),    Line('B', 1, "orphan"),
      ProfileRecord::Never(), ProfileRecord::Never(), ProfileRecord::Never(),
      Line('D', 1),
  };
  while (static_cast<int>(p.size()) < records) p.push_back(ProfileRecord::Never());
  return p;
}

void Compact(Session& s) {
  MaintenanceLock lock(s.files);
  SessionReport report(s);
  CompactProfiles(BookOf(s), report);
}

// OldProfiles compacted for Users().
std::string Packed(int max_users) {
  std::string expected;
  expected += Line('B', 2, "ann1").Encode() + Line('L', 1, "ann2").Encode();
  expected +=
      Line('B', 3, "cy1").Encode() + Line('L', 2, "cy2").Encode() + Line('L', 1, "cy3").Encode();
  expected += Line('B', 1, "di1").Encode();
  // A fixed-size book keeps (slots + slots \ 10) x lines records; a
  // growing one ends after the last profile.
  for (int r = 7; max_users && r <= 33; ++r) expected += ProfileRecord::Never().Encode();
  return expected;
}

TEST(Compaction, PacksTheUsedRunsFromRecordOneInTheOrderOfTheUsersFile) {
  for (int max_users : {10, 0}) {
    Book b(dbtest::Config(max_users, 3));
    b.SetUsers(Users(), false);
    b.SetProfiles(OldProfiles(max_users ? 33 : 21));
    Session& s = b.Open();
    Compact(s);

    const std::string expected = Packed(max_users);
    EXPECT_EQ(b.h.ReadFile(kProfileFileName), expected) << "max_users " << max_users;

    const int starts[] = {1, 1, 3, 6, 0, 0, 7};
    for (int r = 1; r <= 7; ++r) EXPECT_EQ(b.User(r).profile_start, starts[r - 1]) << r;
    EXPECT_FALSE(b.h.FileExists("qpprof.new"));
    EXPECT_EQ(ReadProfileRecord(BookOf(s), 6).line_text.substr(0, 3), "di1");
  }
}

// The replaced file stays as the spare, blanked; the next compaction
// writes into it (whatever its size) and leaves the file it replaced.
TEST(Compaction, WritesIntoTheSpareAndKeepsTheReplacedFileBlankAsTheNext) {
  for (int max_users : {10, 0}) {
    Book b(dbtest::Config(max_users, 3));
    b.SetUsers(Users(), false);
    const std::vector<ProfileRecord> old = OldProfiles(max_users ? 33 : 21);
    b.SetProfiles(old);
    const auto first = b.h.files().IdentityOf(kProfileFileName);
    Session& s = b.Open();
    Compact(s);
    const auto second = b.h.files().IdentityOf(kProfileFileName);
    EXPECT_EQ(b.h.files().IdentityOf(kSpareProfileName), first);
    EXPECT_EQ(b.h.ReadFile(kSpareProfileName), std::string(old.size() * 82, '\0'));

    // Already compact: the file and the spare stay as they are.
    Compact(s);
    EXPECT_EQ(b.h.ReadFile(kProfileFileName), Packed(max_users)) << max_users;
    EXPECT_EQ(b.h.files().IdentityOf(kProfileFileName), second);
    EXPECT_EQ(b.h.files().IdentityOf(kSpareProfileName), first);

    // A spare larger than the new file, and one a profile moves into.
    b.SetUsers(Users(), false);
    b.SetProfiles(old);
    b.h.WriteFile(kSpareProfileName, std::string(100 * 82, 'X'));
    Compact(s);
    EXPECT_EQ(b.h.ReadFile(kProfileFileName), Packed(max_users)) << max_users;
    EXPECT_EQ(b.User(4).profile_start, 6);
    EXPECT_FALSE(b.h.FileExists(kNewProfileName));
  }
}

// Killed between giving the old file its second name and replacing it,
// a compaction leaves both names on the live file: the next one must not
// write the new profiles over the ones it reads.
TEST(Compaction, ASpareThatIsTheLiveFileIsNeverWrittenInto) {
  Book b(dbtest::Config(10, 3));
  b.SetUsers(Users(), false);
  b.SetProfiles(OldProfiles(33));
  ASSERT_TRUE(b.h.files().Link(kProfileFileName, kSpareProfileName));
  Session& s = b.Open();
  Compact(s);
  EXPECT_EQ(b.h.ReadFile(kProfileFileName), Packed(10));
  EXPECT_NE(b.h.files().IdentityOf(kSpareProfileName), b.h.files().IdentityOf(kProfileFileName));
  EXPECT_EQ(b.h.ReadFile(kSpareProfileName), std::string(33 * 82, '\0'));
}

TEST(Compaction, NothingWithoutProfiles) {
  Book b(dbtest::Config(10, 0));
  b.SetUsers(Users(), false);
  Session& s = b.Open();
  Compact(s);
  EXPECT_FALSE(b.h.FileExists(kProfileFileName));
  EXPECT_EQ(b.User(1).profile_start, 5);
}

TEST(Compaction, ASessionWithTheOldFileOpenFollowsTheNewOne) {
  Book b(dbtest::Config(10, 3));
  b.SetUsers(Users(), false);
  b.SetProfiles(OldProfiles(33));
  b.h.WriteFile(kDayStampName, "01-31-1992\r\n");
  Session& other = b.Open(&b.h.files());
  Session& s = b.Open();
  s.options.maintenance_option = 1;  // /M on a maintained day: compaction only
  EXPECT_THROW(CheckDay(s), SessionEnd);

  EXPECT_EQ(ReadProfileRecord(BookOf(other), 1).line_text.substr(0, 4), "ann1");
  EXPECT_EQ(ProfileRecordCount(BookOf(other)), 33);
  WriteProfileRecord(BookOf(other), 7, Line('B', 1, "new"));
  EXPECT_EQ(b.h.ReadFile(kProfileFileName).substr(6 * 82, 5), "B\x01new");
}

}  // namespace

namespace {

// qpdoor /M on a day already maintained, through files.
void CompactOnly(Book& b, platform::Files& files) {
  Session& s = b.Open(&files);
  s.options.maintenance_option = 1;
  try {
    CheckDay(s);
  } catch (const SessionEnd&) {
  }
  CloseDateBook(s.book);
}

// A book already compact is left as it is: /M reads it and changes nothing
// at all (the first change would fail here). With one hole, the same book
// is compacted as ever.
TEST(Compaction, AnAlreadyCompactBookIsLeftAsItIs) {
  for (int max_users : {10, 0}) {
    SCOPED_TRACE(max_users);
    Book b(dbtest::Config(max_users, 3));
    const std::vector<UserRecord> users = {Member("Ann Lee", kNewMemberStatus, 1),
                                           Member("Cy Young", kNewMemberStatus, 3),
                                           Member("Di Ng", kNewMemberStatus, 6)};
    b.SetUsers(users, false);
    b.h.WriteFile(kProfileFileName, Packed(max_users));
    b.h.WriteFile(kSpareProfileName, std::string(5 * 82, '\0'));
    b.h.WriteFile(kDayStampName, b.h.clock().DateText() + "\r\n");
    const auto path = std::filesystem::path(b.h.dir()) / kProfileFileName;
    const auto identity = b.h.files().IdentityOf(kProfileFileName);
    const auto spare = b.h.files().IdentityOf(kSpareProfileName);
    const auto mtime = std::filesystem::last_write_time(path);
    qptest::FaultFiles files(b.h.files());
    files.KillAtChange(1);
    CompactOnly(b, files);
    EXPECT_FALSE(files.killed());
    EXPECT_EQ(files.writes(), 0);
    EXPECT_EQ(b.h.files().IdentityOf(kProfileFileName), identity);
    EXPECT_EQ(b.h.files().IdentityOf(kSpareProfileName), spare);
    EXPECT_EQ(std::filesystem::last_write_time(path), mtime);
    EXPECT_EQ(b.h.ReadFile(kProfileFileName), Packed(max_users));

    // One hole (a freed record before Cy's run): compacted as before.
    std::string holed = Packed(max_users);
    holed.insert(2 * 82, Line('D', 1).Encode());
    if (max_users) holed.resize(holed.size() - 82);
    b.h.WriteFile(kProfileFileName, holed);
    std::vector<UserRecord> moved = users;
    moved[1].profile_start = 4;
    moved[2].profile_start = 7;
    b.SetUsers(moved, false);
    qptest::FaultFiles again(b.h.files());
    CompactOnly(b, again);
    EXPECT_EQ(b.h.ReadFile(kProfileFileName), Packed(max_users));
    EXPECT_EQ(b.User(2).profile_start, 3);
    EXPECT_EQ(b.User(3).profile_start, 6);
    EXPECT_EQ(b.h.files().IdentityOf(kSpareProfileName), identity);
  }
}

}  // namespace
