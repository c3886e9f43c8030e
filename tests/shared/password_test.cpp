/*
 * Hashes a password twice to look at the salted form, then checks typed passwords against hashed
 * and plain stored values.
 */
#include "shared/password.h"

#include <gtest/gtest.h>

namespace {

TEST(SysopPassword, HashIsSaltedSha512) {
  std::string a = HashSysopPassword("SECRET");
  std::string b = HashSysopPassword("SECRET");
  ASSERT_EQ(a.substr(0, 3), "$6$");
  // "$6$" fills positions 0 to 2 and the salt 3 to 18, so the closing separator is at 19.
  EXPECT_EQ(a[19], '$') << a;  // 16 salt characters
  EXPECT_NE(a, b) << "each hash has its own salt";
  // A comma would end the text item when the configuration is read back.
  EXPECT_EQ(a.find(','), std::string::npos);
  EXPECT_EQ(a.find("SECRET"), std::string::npos);
}

TEST(SysopPassword, Checks) {
  std::string hash = HashSysopPassword("SECRET");
  // Letter case is ignored for both stored forms, and an empty stored password does not let an
  // empty entry in.
  struct Case {
    std::string stored, typed;
    bool ok;
  } cases[] = {
      {hash, "SECRET", true},     {hash, "secret", true},
      {hash, "SECRE", false},     {hash, "", false},
      {"SECRET", "SECRET", true}, {"secret", "SECRET", true},
      {"SECRET", "OTHER", false}, {"", "", false},
  };
  for (const Case& k : cases)
    EXPECT_EQ(CheckSysopPassword(k.stored, k.typed), k.ok) << k.stored << " / " << k.typed;
}

}  // namespace
