/*
 * Compares name handling and the stored form of user and profile records with literal bytes. The
 * layout tests encode a filled record, check it by offset, then decode it and encode again, so a
 * change of width, order, padding or byte order fails here. Short input and the never-used and
 * deleted forms are covered too, because the date book tells its slots apart by them.
 */
#include "shared/records.h"

#include <gtest/gtest.h>

#include "door/datebook/datebook.h"

namespace {

// A capital follows a space, hyphen or apostrophe. After Mc the next letter is raised only when
// more follows it: MCDONALD gives McDonald, but MCD stays Mcd.
TEST(NormaliseName, Examples) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"JOHN", "John"},
      {"MARY-ANN", "Mary-Ann"},
      {"O'BRIEN", "O'Brien"},
      {"MCDONALD", "McDonald"},
      {"MCD", "Mcd"},
      {"MC", "Mc"},
      {"VAN DER BERG", "Van Der Berg"},
      {"SMITHjones", "Smithjones"},
      {"", ""},
      {"O'NEIL", "O'Neil"},
      {"MCMCDONALD", "McMcDonald"},
  };
  for (const auto& c : cases) {
    std::string name = c.in;
    NormaliseName(name);
    EXPECT_EQ(name, c.out) << c.in;
  }
}

TEST(StoredName, CutsToTheFieldAndDropsTrailingSpaces) {
  EXPECT_EQ(StoredName("John Smith"), "John Smith");
  // 31 characters: the 30 kept end in a space, which goes too.
  EXPECT_EQ(StoredName("Alexandra-Maria Papadopoulous X"), "Alexandra-Maria Papadopoulous");
}

TEST(UserRecord, ByteLayout) {
  UserRecord u = UserRecord::Make("Jane Doe", 1536 + 25);
  u.profile_start = 0x0102;
  u.reserved = std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e", 14);
  const std::string bytes = u.Encode();
  ASSERT_EQ(bytes.size(), 48u);
  EXPECT_EQ(bytes.substr(0, 30), "Jane Doe" + std::string(22, ' '));
  // Numbers are stored low byte first: 1536 + 25 is 0x0619, giving 19 06, and the start 0x0102
  // gives 02 01.
  EXPECT_EQ(bytes.substr(30, 4), std::string("\x19\x06\x02\x01", 4));
  EXPECT_EQ(bytes.substr(34), u.reserved);
  const UserRecord back = UserRecord::Decode(bytes);
  EXPECT_EQ(back.Encode(), bytes);
  EXPECT_EQ(back.TrimmedName(), "Jane Doe");

  EXPECT_EQ(UserRecord::Never().Encode(), std::string(30, ' ') + std::string(18, '\0'));
  // The zero byte in front is what separates a deleted slot from a never-used one, whose name is
  // all spaces.
  EXPECT_EQ(UserRecord::DeletedName(), std::string(1, '\0') + std::string(29, ' '));
  UserRecord d = UserRecord::Never();
  d.user_name = UserRecord::DeletedName();
  EXPECT_TRUE(d.IsDeleted());
  EXPECT_FALSE(d.IsEmpty());
  // A short record reads as a never-used slot where bytes are missing.
  EXPECT_TRUE(UserRecord::Decode("").IsEmpty());
  EXPECT_EQ(UserRecord::Decode("Ann").Encode(), UserRecord::Make("Ann", 0).Encode());
}

TEST(ProfileRecord, ByteLayout) {
  ProfileRecord p;
  p.line_kind = 'B';
  p.lines_left = 3;
  p.line_text = "I like long walks";
  const std::string bytes = p.Encode();
  ASSERT_EQ(bytes.size(), 82u);
  EXPECT_EQ(bytes.substr(0, 2), std::string("B\x03", 2));
  EXPECT_EQ(bytes.substr(2), "I like long walks" + std::string(63, ' '));
  EXPECT_EQ(ProfileRecord::Decode(bytes).Encode(), bytes);
  // The explicit length keeps the zero byte, where a plain literal would end.
  EXPECT_EQ(ProfileRecord::Never().Encode(), std::string("U\0", 2) + std::string(80, ' '));
}

}  // namespace
