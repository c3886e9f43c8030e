// Finding and adding members, and files that do not fit the configuration.
#include <gtest/gtest.h>

#include "tests/datebook/fixture.h"

namespace {

using dbtest::Book;
using dbtest::Deleted;
using dbtest::Member;

// Sets only the caller's name. The session's entry keeps the results of the previous lookup until
// FindUser or AddUser runs.
void Caller(Session& s, const std::string& first, const std::string& last) {
  s.caller.first_name = first;
  s.caller.last_name = last;
}

TEST(DateBook, OpenSizesTheSessionFromTheConfiguration) {
  Book b;
  // Takes away the questionnaire that setup installed, so opening the book has to cope with its
  // absence.
  b.h.files().Remove("qpquest.qp", false);
  Session& s = b.Open();
  EXPECT_EQ(b.h.ReadFile("qpquest.qp"), "");  // created empty, opened for reading
  EXPECT_EQ(s.book.slot_count, 10);
  EXPECT_FALSE(s.book.grow_mode);
  // 18 is 3 questions times 3 answer letters plus 3 preference letters.
  EXPECT_EQ(s.entry.answer_record, std::string(18, ' '));
  EXPECT_EQ(s.matches.match_record.size(), 15u);
  EXPECT_EQ(s.matches.match_count, -1);
}

TEST(DateBook, LookupPassesDeletedSlotsAndStopsAtTheFirstNeverUsedOne) {
  Book b;
  // Records count from 1: Ann is 1, the deleted slot 2, Bob 3, the never-used slot 4 and Cy 5. Cy
  // is stored, yet no lookup can reach him behind slot 4.
  b.SetUsers({Member("Ann Lee", kNewMemberStatus + 17), Deleted(), Member("Bob Ray", 512 + 3),
              UserRecord::Never(), Member("Cy Young")});
  // The text must be exactly 18 characters, because SetAnswers swaps it in for one whole record
  // and another length would shift the records after it.
  b.SetAnswers(3, "ABC               ");
  Session& s = b.Open();

  Caller(s, "Bob", "Ray");
  ASSERT_TRUE(FindUser(BookOf(s), s.entry, MemberName(s.caller)));
  EXPECT_EQ(s.entry.current_record, 3);
  EXPECT_EQ(s.entry.session_status, 512);  // day count cleared, locked-out bit kept
  EXPECT_EQ(b.User(3).user_status, 512);
  EXPECT_EQ(s.entry.answer_record, "ABC               ");

  Caller(s, "Cy", "Young");
  EXPECT_FALSE(FindUser(BookOf(s), s.entry, MemberName(s.caller)));
  EXPECT_EQ(s.entry.session_status, -1);
  // A failed lookup still leaves the number of the slot where it stopped, so current_record alone
  // does not show success; the status of -1 does.
  EXPECT_EQ(s.entry.current_record, 4);
  // The comparison is exact: case matters.
  Caller(s, "ANN", "LEE");
  EXPECT_FALSE(FindUser(BookOf(s), s.entry, MemberName(s.caller)));
  Caller(s, "Ann", "Lee");
  EXPECT_FALSE(
      FindUser(BookOf(s), s.entry, MemberName(s.caller), FindMode::kSkip));  // looks nothing up
}

TEST(DateBook, AddingReusesTheFirstDeletedSlotAndKeepsItsReservedBytes) {
  Book b;
  UserRecord gone = Deleted(512, 7);
  gone.reserved = std::string(14, '\x5a');
  b.SetUsers({Member("Ann Lee"), gone, UserRecord::Never()});
  b.SetAnswers(2, "XYZXYZXYZXYZXYZXYZ");
  Session& s = b.Open();
  Caller(s, "Dee", "Dee");
  // AddUser returns true when the book is full, so false means the member was added.
  ASSERT_FALSE(AddUser(BookOf(s), s.entry, MemberName(s.caller), s.matches));
  EXPECT_EQ(s.entry.current_record, 2);
  EXPECT_EQ(s.entry.session_status, kNewMemberStatus);
  UserRecord expected = Member("Dee Dee");
  expected.reserved = gone.reserved;
  // Comparing the encoded bytes also shows that the old status 512 and profile start 7 are gone;
  // only the reserved bytes outlive the former member.
  EXPECT_EQ(b.User(2).Encode(), expected.Encode());
  // The former member's answers are blanked, or the new one would inherit them.
  EXPECT_EQ(b.Answers(2), std::string(18, ' '));
}

TEST(DateBook, AFullFixedBookWritesNothing) {
  Book b(dbtest::Config(2));
  b.SetUsers({Member("Ann Lee"), Member("Bob Ray")});
  const std::string before = b.h.ReadFile(kUsersFileName);
  Session& s = b.Open();
  Caller(s, "Cy", "Young");
  EXPECT_TRUE(AddUser(BookOf(s), s.entry, MemberName(s.caller), s.matches));
  EXPECT_EQ(s.entry.session_status, -1);
  EXPECT_EQ(b.h.ReadFile(kUsersFileName), before);
}

TEST(DateBook, GrowModeStartsEmptyAndAppends) {
  // A maximum of 0 selects grow mode, where the slot count follows the records in the file instead
  // of the configuration.
  Book b(dbtest::Config(0));
  Session& s = b.Open();
  EXPECT_TRUE(s.book.grow_mode);
  EXPECT_EQ(s.book.slot_count, 0);
  Caller(s, "Ann", "Lee");
  EXPECT_FALSE(FindUser(BookOf(s), s.entry, MemberName(s.caller)));
  ASSERT_FALSE(AddUser(BookOf(s), s.entry, MemberName(s.caller), s.matches));
  EXPECT_EQ(s.entry.current_record, 1);
  EXPECT_EQ(s.book.slot_count, 1);
  EXPECT_EQ(b.h.ReadFile(kUsersFileName), Member("Ann Lee").Encode());
  EXPECT_EQ(b.h.ReadFile(kAnswersFileName), std::string(18, ' '));
  Caller(s, "Bob", "Ray");
  ASSERT_FALSE(AddUser(BookOf(s), s.entry, MemberName(s.caller), s.matches));
  EXPECT_EQ(s.entry.current_record, 2);
  EXPECT_EQ(s.book.slot_count, 2);
}

TEST(DateBook, ANameLongerThanTheFieldFindsItsRecord) {
  Book b;
  Session& s = b.Open();
  Caller(s, "Alexandra-Maria", "Papadopoulou-Xenakis");  // 36 characters
  ASSERT_FALSE(AddUser(BookOf(s), s.entry, MemberName(s.caller), s.matches));
  // The name field holds 30 characters, so the last 6 of the 36 are cut.
  EXPECT_EQ(b.User(1).TrimmedName(), "Alexandra-Maria Papadopoulou-X");
  // Cleared so that the 1 expected below can come only from the lookup, not from AddUser.
  s.entry.current_record = 0;
  ASSERT_TRUE(FindUser(BookOf(s), s.entry, MemberName(s.caller)));
  EXPECT_EQ(s.entry.current_record, 1);
}

TEST(DateBook, FilesThatDoNotFitTheConfiguration) {
  // A users file that ends inside a record: only whole records count, and
  // the next member is appended over the broken tail.
  {
    Book b(dbtest::Config(0));
    // 2 records of 48 bytes and a tail of 10 make 106 bytes, which hold 2 whole records.
    b.h.WriteFile(kUsersFileName,
                  Member("Ann Lee").Encode() + Member("Bob Ray").Encode() + "Half a rec");
    Session& s = b.Open();
    EXPECT_EQ(s.book.slot_count, 2);
    Caller(s, "Cy", "Young");
    ASSERT_FALSE(AddUser(BookOf(s), s.entry, MemberName(s.caller), s.matches));
    EXPECT_EQ(s.entry.current_record, 3);
    // Record 3 starts at offset 96, where the tail began, and covers all of it.
    EXPECT_EQ(b.h.ReadFile(kUsersFileName).size(), 3u * 48);
    EXPECT_EQ(b.User(3).TrimmedName(), "Cy Young");
  }
  // A fixed-size book whose files are empty: slots beyond the end are
  // never used; a record written past the end fills the gap with
  // never-used records and blank answers, not zero bytes.
  {
    Book b(dbtest::Config(10));
    b.h.WriteFile(kUsersFileName, "");
    b.h.WriteFile(kAnswersFileName, "");
    Session& s = b.Open();
    Caller(s, "Ann", "Lee");
    EXPECT_FALSE(FindUser(BookOf(s), s.entry, MemberName(s.caller)));
    EXPECT_EQ(ReadUser(BookOf(s), 7).Encode(), UserRecord::Never().Encode());
    EXPECT_EQ(ReadAnswerRecord(BookOf(s), 7), std::string(18, ' '));
    WriteUser(BookOf(s), 3, Member("Bob Ray"));
    WriteAnswerRecord(BookOf(s), 3, "ABCABCABCABCABCABC");
    EXPECT_EQ(
        b.h.ReadFile(kUsersFileName),
        UserRecord::Never().Encode() + UserRecord::Never().Encode() + Member("Bob Ray").Encode());
    EXPECT_EQ(b.h.ReadFile(kAnswersFileName), std::string(36, ' ') + "ABCABCABCABCABCABC");
    // The filler before record 3 counts as never used, so the new member gets slot 1 and not a
    // slot after Bob.
    ASSERT_FALSE(AddUser(BookOf(s), s.entry, MemberName(s.caller), s.matches));
    EXPECT_EQ(s.entry.current_record, 1);
  }
  // An answers file that stops inside a record reads spaces for the rest.
  {
    Book b(dbtest::Config(10));
    // 22 bytes: record 2 has 4 of its 18, so 14 are missing.
    b.h.WriteFile(kAnswersFileName, std::string(18, 'A') + "BBBB");
    Session& s = b.Open();
    EXPECT_EQ(ReadAnswerRecord(BookOf(s), 2), "BBBB" + std::string(14, ' '));
  }
}

TEST(DateBook, GuestAndSessionOnlyAnswersStayInMemory) {
  Book b;
  b.SetUsers({Member("Ann Lee")});
  b.SetAnswers(1, "AAAAAAAAAAAAAAAAAA");
  Session& s = b.Open();
  s.entry.current_record = 1;
  // Each pass sets just one of the two flags, showing that either alone keeps the answers off the
  // disk.
  for (bool guest : {true, false}) {
    s.entry.guest = guest;
    s.entry.session_only_preferences = !guest;
    s.entry.answer_record = std::string(18, 'Z');
    WriteAnswers(BookOf(s), s.entry);
    // The read must skip the file too, or the stored A's would replace the Z's.
    ReadAnswers(BookOf(s), s.entry);
    EXPECT_EQ(s.entry.answer_record, std::string(18, 'Z'));
    EXPECT_EQ(b.Answers(1), "AAAAAAAAAAAAAAAAAA");
  }
}

TEST(DateBook, SlotsOfTheCallersRecord) {
  Book b;
  Session& s = b.Open();
  // 3 questions, 3 answer letters and 3 preference letters each.
  s.entry.answer_record =
      "AB CA DEF"
      "ZZZ"
      "PQR"
      "\xc1  ";
  // All answer slots come first, then all preference slots. Slot 2 starts at (2 - 1) * 3 = 3, and
  // the preferences start at 9.
  EXPECT_EQ(AnswerSlot(LayoutOf(s), s.entry, 2), "CA ");
  EXPECT_EQ(PreferenceSlot(LayoutOf(s), s.entry, 1), "ZZZ");
  // A short value is padded with spaces, so nothing of the old "DEF" remains.
  SetAnswerSlot(LayoutOf(s), s.entry, 3, "B");
  EXPECT_EQ(AnswerSlot(LayoutOf(s), s.entry, 3), "B  ");
  SetPreferenceSlot(LayoutOf(s), s.entry, 2, "ABCDEF");  // cut to the slot
  EXPECT_EQ(PreferencesField(LayoutOf(s), s.entry), "ZZZABC\xc1  ");
  // A question outside the questionnaire reads blank and changes nothing.
  const std::string before = s.entry.answer_record;
  // Without a range check, question 4 would land at offset 9 and read the first preference slot,
  // "ZZZ".
  EXPECT_EQ(AnswerSlot(LayoutOf(s), s.entry, 4), "   ");
  // Likewise, preference slot 0 would fall at offset 6, on the answer to question 3.
  SetPreferenceSlot(LayoutOf(s), s.entry, 0, "AAA");
  EXPECT_EQ(s.entry.answer_record, before);
}

}  // namespace
