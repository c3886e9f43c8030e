// The profile-file module every program stores profiles through: where a
// run goes, in which order the writes fall, and that the lock spans them.
#include "shared/profile_file.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "shared/ascii_case.h"
#include "shared/int16.h"

namespace {

// Checks how profile runs are placed, stored, freed and read back, using an in-memory book that
// logs its writes and locking. A run is a 'B' record followed by 'L' records, each counting down
// the records left including itself; freed records are 'D' with the same countdown, and 'U' marks
// never-used ones. The store and release functions drive the fake, and the tests then compare its
// step log and records. The last tests cover the 16-bit integer and upper-case helpers.
ProfileRecord Kind(char kind, int left) {
  ProfileRecord p = ProfileRecord::Never();
  p.line_kind = kind;
  p.lines_left = static_cast<uint8_t>(left);
  return p;
}

// A profile file in memory with one member, recording every step.
class FakeBook : public ProfileBook {
 public:
  explicit FakeBook(std::vector<ProfileRecord> records) : records_(std::move(records)) {}

  int Count() override { return static_cast<int>(records_.size()); }
  ProfileRecord Read(int r) override {
    Note("read");
    // Record numbers start at 1, so record r sits at index r - 1. Anything outside the file reads
    // as never used, which lets a search look past the end.
    return r >= 1 && r <= Count() ? records_[static_cast<size_t>(r - 1)] : ProfileRecord::Never();
  }
  void WriteRun(int first, const std::vector<ProfileRecord>& run) override {
    Note("write " + std::to_string(first) + std::string(1, run.front().line_kind));
    for (size_t k = 0; k < run.size(); ++k) {
      const size_t at = static_cast<size_t>(first - 1) + k;
      // A write past the end grows the file: record 5 in a file of four gives at = 4 and a new
      // size of 5.
      if (at >= records_.size()) records_.resize(at + 1, ProfileRecord::Never());
      records_[at] = run[k];
    }
  }
  int ProfileStart(int) override { return start_; }
  void SetProfileStart(int, int start) override {
    Note("point " + std::to_string(start));
    start_ = start;
  }
  void Lock() override {
    locked_ = true;
    steps_.push_back("lock");
  }
  void Unlock() override {
    locked_ = false;
    // Appended directly, because Note would find locked_ already false and count the unlock itself
    // as an unlocked write.
    steps_.push_back("unlock");
  }

  std::vector<ProfileRecord> records_;
  std::vector<std::string> steps_;
  int start_ = 0;
  bool locked_ = false;
  bool wrote_unlocked_ = false;

 private:
  void Note(const std::string& step) {
    if (step != "read") steps_.push_back(step);
    // Once set, the flag stays set, so a single check at the end of a test covers every write and
    // pointer change before it.
    if (!locked_ && step != "read") wrote_unlocked_ = true;
  }
};

std::vector<ProfileRecord> Nevers(int n) {
  return std::vector<ProfileRecord>(static_cast<size_t>(n), ProfileRecord::Never());
}

TEST(ProfileFile, RoomIsFoundByTheEditorsRule) {
  // Of ten never-used records, a run of 8 is placed at record 1, while a run of 9, which would
  // leave only record 10, is refused. A freed run may be filled exactly, as 3 lines in a countdown
  // of 3. The search must still advance over a countdown of 0, or it would stay on that record
  // forever.
  struct Case {
    const char* what;
    std::vector<ProfileRecord> file;
    int count;
    bool grow;
    std::optional<int> expected;
  } cases[] = {
      {"grow mode appends", Nevers(4), 3, true, 5},
      {"never-used area with a record to spare", Nevers(10), 8, false, 1},
      {"never-used area that the run would fill to its end", Nevers(10), 9, false, std::nullopt},
      {"a freed run long enough",
       {Kind('B', 1), Kind('D', 3), Kind('D', 2), Kind('D', 1), Kind('U', 0)},
       3,
       false,
       2},
      {"a freed run too short is passed over",
       {Kind('D', 1), Kind('U', 0), Kind('U', 0), Kind('U', 0), Kind('U', 0)},
       2,
       false,
       2},
      {"a damaged countdown of 0 moves on",
       {Kind('B', 0), Kind('D', 2), Kind('D', 1), Kind('U', 0)},
       2,
       false,
       2},
      {"a full file", {Kind('B', 2), Kind('L', 1), Kind('B', 1)}, 1, false, std::nullopt},
  };
  for (const Case& c : cases) {
    FakeBook book(c.file);
    EXPECT_EQ(FindProfileRoom(book, c.count, c.grow), c.expected) << c.what;
  }
}

TEST(ProfileFile,
     ANewRunIsWrittenWholeBeforeTheMemberPointsAtItAndTheOldFreedAfterAllUnderTheLock) {
  FakeBook book(
      {Kind('B', 1), Kind('U', 0), Kind('U', 0), Kind('U', 0), Kind('U', 0), Kind('U', 0)});
  book.start_ = 1;
  // Two lines don't fit the old one-record run, so they go to record 2. Until "point 2" the member
  // still has its whole old run, and record 1 is freed only when nothing points at it.
  ASSERT_TRUE(StoreProfileRun(book, 1, {"one", "two"}, 1, 1, false));
  EXPECT_EQ(book.steps_,
            (std::vector<std::string>{"lock", "write 2B", "point 2", "write 1D", "unlock"}));
  EXPECT_FALSE(book.wrote_unlocked_);
  EXPECT_EQ(book.records_[1].lines_left, 2);
  EXPECT_EQ(book.records_[2].line_kind, 'L');
  EXPECT_EQ(book.records_[2].line_text.substr(0, 4), "two ");
}

TEST(ProfileFile, AShrunkProfileFreesItsTailInTheSameWrite) {
  FakeBook book({Kind('B', 3), Kind('L', 2), Kind('L', 1), Kind('U', 0)});
  book.start_ = 1;
  // The single line fits the old run of three, so it stays at record 1 and no "point" step
  // appears. One write covers all three records: B with 1 left, then D with 2 and 1.
  ASSERT_TRUE(StoreProfileRun(book, 1, {"only"}, 3, 1, false));
  EXPECT_EQ(book.steps_, (std::vector<std::string>{"lock", "write 1B", "unlock"}));
  EXPECT_EQ(book.records_[1].line_kind, 'D');
  EXPECT_EQ(book.records_[1].lines_left, 2);
  EXPECT_EQ(book.records_[2].lines_left, 1);
}

TEST(ProfileFile, ARunTheMemberNoLongerHasIsNeitherReusedNorFreed) {
  // Another node cleared the profile after it was loaded from record 1.
  FakeBook book({Kind('D', 2), Kind('D', 1), Kind('U', 0), Kind('U', 0), Kind('U', 0)});
  // The book's start is 0 while the caller still passes record 1. The freed run there is found by
  // the ordinary search; "point 1" tells this from reuse in place, and no D write follows.
  ASSERT_TRUE(StoreProfileRun(book, 1, {"a", "b"}, 2, 1, false));
  EXPECT_EQ(book.steps_, (std::vector<std::string>{"lock", "write 1B", "point 1", "unlock"}));
}

TEST(ProfileFile, NoRoomWritesNothing) {
  FakeBook book(Nevers(3));
  // Three lines would take all three records, which the search refuses. The lock must be released
  // on this path too.
  EXPECT_FALSE(StoreProfileRun(book, 1, {"a", "b", "c"}, 0, 0, false));
  EXPECT_EQ(book.steps_, (std::vector<std::string>{"lock", "unlock"}));
}

TEST(ProfileFile, ReleasingLetsGoOfTheRunBeforeFreeingIt) {
  FakeBook book({Kind('B', 2), Kind('L', 1)});
  book.start_ = 1;
  // The pointer is cleared first, so the member at no moment points at freed records.
  ReleaseProfileRun(book, 1, 2, true);
  // Under the lock, as a save: the start read and the run freed are one step.
  EXPECT_EQ(book.steps_, (std::vector<std::string>{"lock", "point 0", "write 1D", "unlock"}));
  EXPECT_FALSE(book.wrote_unlocked_);
  EXPECT_EQ(book.records_[1].line_kind, 'D');
}

TEST(ProfileFile, ARunIsReadFromItsFirstLineWithinTheFileAndTheLimit) {
  std::string bytes;
  for (const ProfileRecord& p : ProfileRun({"one", "two", "three"})) bytes += p.Encode();
  bytes += Kind('B', 1).Encode();
  ProfileBytes file(bytes);
  EXPECT_EQ(file.Count(), 4);
  EXPECT_EQ(ReadProfileRun(file, 1, 20).size(), 3u);
  EXPECT_EQ(ReadProfileRun(file, 1, 2).size(), 2u);
  // Following lines count from wherever the member points; a "B" after
  // the first line starts another profile.
  EXPECT_EQ(ReadProfileRun(file, 2, 20).size(), 2u);
  EXPECT_EQ(ReadProfileRun(file, 4, 20).size(), 1u);
  EXPECT_TRUE(ReadProfileRun(file, 0, 20).empty());
  EXPECT_EQ(file.Read(5).line_kind, 'U');  // past the end
}

TEST(ProfileFile, ExpectedSizeOfAFixedBook) {
  // A tenth of the members is added in whole numbers: (10 + 1) * 5 = 55, but 9 members add none,
  // giving 9 * 2 = 18.
  EXPECT_EQ(ExpectedProfileRecords(10, 5), 55);
  EXPECT_EQ(ExpectedProfileRecords(9, 2), 18);
  EXPECT_EQ(ExpectedProfileRecords(0, 5), 0);  // grow mode: only what is used
}

TEST(Int16, LittleEndianTwosComplementAndShortInputReadsAsZeroBytes) {
  std::string out;
  PutInt16(out, -2);
  PutInt16(out, 1536);
  EXPECT_EQ(out, std::string("\xFE\xFF\x00\x06", 4));
  EXPECT_EQ(GetInt16(out, 0), -2);
  EXPECT_EQ(GetInt16(out, 2), 1536);
  // Only the low byte at offset 2 is left; the missing high byte counts as 0.
  EXPECT_EQ(GetInt16(out.substr(0, 3), 2), 0);
  EXPECT_EQ(GetInt16("", 0), 0);
  // 513 is 0x0201, stored low byte first over the two bytes already there.
  SetInt16At(out.data(), 513);
  EXPECT_EQ(out.substr(0, 2), std::string("\x01\x02", 2));
}

TEST(AsciiCase, OnlyTheAsciiLettersChange) {
  EXPECT_EQ(UpperAscii(std::string("abc xyz-09 \xE9\xFF", 12)),
            std::string("ABC XYZ-09 \xE9\xFF", 12));
}

}  // namespace
