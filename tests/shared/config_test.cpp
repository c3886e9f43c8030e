/*
 * Converts one sample configuration to text and back and expects an exact match both ways, then
 * feeds looser, truncated and out-of-range text to the parser alone. The file tests write through
 * a scratch directory and check the bytes and permission bits left on disk. The last test walks
 * the field table, whose line numbers must agree with the text checked earlier.
 */
#include "shared/config.h"

#include <gtest/gtest.h>

#include "tests/shared/temp_dir.h"

namespace {

// Each value has its counterpart in kSampleText, so changing one means changing the other. The
// level lists are given short; their unset places are zeros and are written out as such up to ten.
Configuration Sample() {
  Configuration c;
  c.max_users = 100;
  c.question_count = 24;
  c.max_answers = 3;
  c.max_preferences = 5;
  c.idle_minutes = 3;
  c.drop_dtr = true;
  c.session_limit = 0;
  c.drop_file_path = "";
  c.allow_levels = {10, 20};
  c.deny_levels = {-5};
  c.sysop_level = 100;
  c.sysop_password = "SECRET";
  c.new_user_level = 10;
  c.access_level = 5;
  c.inactive_days = 90;
  c.bbs_type = 1;
  c.local_display = 2;
  c.profile_lines = 5;
  c.local_password = true;
  c.bbs_name = "Qupido, the Demo BBS";
  c.sysop_first_name = "DEMO";
  c.sysop_last_name = "SYSOP";
  return c;
}

// Numbers start with a space or a minus sign and end with a space, texts have neither, and true is
// written as -1. The bare line end after the first 0 is the empty drop_file_path. The text has 26
// lines.
const char* const kSampleText =
    " 100 \r\n 24 \r\n 3 \r\n 5 \r\n 3 \r\n-1 \r\n 0 \r\n\r\n"
    " 10  20  0  0  0  0  0  0  0  0 \r\n"
    "-5  0  0  0  0  0  0  0  0  0 \r\n"
    " 100 \r\nSECRET\r\n 10 \r\n 5 \r\n 0 \r\n 0 \r\n 90 \r\n 0 \r\n 1 \r\n 2 \r\n 0 \r\n"
    " 5 \r\n-1 \r\nQupido, the Demo BBS\r\nDEMO\r\nSYSOP\r\n";

// Counts line ends, not lines: text after the last CR LF would add nothing. Stepping by 2 moves
// past the pair just found, without which the search would find it forever.
int Lines(const std::string& text) {
  int n = 0;
  for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++n;
  return n;
}

TEST(ConfigText, NumberForms) {
  EXPECT_EQ(NumberText(30), " 30");
  EXPECT_EQ(NumberText(-1), "-1");
  EXPECT_EQ(NumberItem(0), " 0 ");
  EXPECT_EQ(NumberItem(-12), "-12 ");
}

TEST(ConfigText, WritesTheExactForm) {
  EXPECT_EQ(FormatConfiguration(Sample()), kSampleText);
  EXPECT_EQ(ParseConfiguration(kSampleText), Sample());
}

TEST(ConfigText, LineCountFollowsTheBbsType) {
  for (int type : {0, 1, 2, 3, 4}) {
    Configuration c = Sample();
    c.bbs_type = type;
    // Type 0 has no lines for the three names (26 - 3 = 23), so they are blanked here; otherwise
    // the text read back could not equal c.
    if (type == 0) c.bbs_name = c.sysop_first_name = c.sysop_last_name = "";
    std::string text = FormatConfiguration(c);
    EXPECT_EQ(Lines(text), type == 0 ? 23 : 26) << "bbs_type " << type;
    EXPECT_EQ(ParseConfiguration(text), c) << "bbs_type " << type;
  }
}

TEST(ConfigText, ReadsTolerantly) {
  // Numbers without padding or separated by commas, LF-only line ends, an
  // empty number line, spaces before texts, commas inside whole lines.
  std::string text =
      "100,24, 3\n5\n3\n-1\n\n   C:\\BBS\\\n"
      "10 20 0 0 0 0 0 0 0 0\n"
      "1,2,3,4,5,6,7,8,9,10\n"
      "100\n  PASS,word\n10\n0\n0\n90\n0\n2\n1\n0\n0\n0\n"
      "My BBS, Inc.\nDEMO\nSYSOP";
  Configuration c = ParseConfiguration(text);
  EXPECT_EQ(c.max_users, 100);
  EXPECT_EQ(c.question_count, 24);
  EXPECT_EQ(c.max_answers, 3);
  // The empty number line reads as 0.
  EXPECT_EQ(c.session_limit, 0);
  EXPECT_EQ(c.drop_file_path, "C:\\BBS\\");
  EXPECT_EQ(c.allow_levels, (std::array<int, 10>{10, 20}));
  EXPECT_EQ(c.deny_levels, (std::array<int, 10>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // A text item ends at a comma; the rest of the line is the next item.
  EXPECT_EQ(c.sysop_password, "PASS");
  // "word" is left over from the password line and reads as 0 here, which pushes the following 10
  // into access_level.
  EXPECT_EQ(c.new_user_level, 0);
  EXPECT_EQ(c.access_level, 10);
  // The text has one number line fewer to make up for the extra item, so from here on the fields
  // meet their own lines again.
  EXPECT_EQ(c.bbs_type, 2);
  EXPECT_EQ(c.bbs_name, "My BBS, Inc.");
  EXPECT_EQ(c.sysop_last_name, "SYSOP");
}

TEST(ConfigText, ShortOrOversizedInputIsAnError) {
  // The second text stops where the BBS name is due, which bbs_type 1 requires. The third drops
  // the 7 characters of " 100 \r\n" and puts 40000 in their place, more than a signed 16-bit
  // integer holds.
  struct Case {
    std::string text;
    int code;
  } cases[] = {
      {"", platform::kInputPastEnd},
      {std::string(kSampleText).substr(0, std::string(kSampleText).find("Qupido")),
       platform::kInputPastEnd},
      {" 40000 \r\n" + std::string(kSampleText).substr(7), 6},
  };
  for (const Case& k : cases) {
    try {
      ParseConfiguration(k.text);
      // Without this, a text that parses without throwing would pass the test unnoticed.
      ADD_FAILURE() << "no error for: " << k.text;
    } catch (const platform::DoorError& e) {
      EXPECT_EQ(e.code(), k.code);
    }
  }
}

TEST(ConfigFile, DoorReadsIdleLimitInSeconds) {
  qptest::TempDir dir;
  platform::RealFiles files(dir.path());
  WriteConfiguration(files, Sample());
  EXPECT_EQ(dir.Read("qpdoor.qp"), kSampleText);
  Configuration c = ReadConfiguration(files);
  EXPECT_EQ(IdleSeconds(c), 180);
}

TEST(ConfigFile, WrittenForTheOwnerOnly) {
  qptest::TempDir dir;
  dir.Write("qpdoor.qp", "old");
  // The file exists beforehand and is readable by others, so the test shows that rewriting narrows
  // the mode as well, not just creating.
  chmod(dir.Join("qpdoor.qp").c_str(), 0644);
  platform::RealFiles files(dir.path());
  WriteConfiguration(files, Sample());
  EXPECT_EQ(dir.Mode("qpdoor.qp"), 0600u);
  EXPECT_EQ(dir.Read("qpdoor.qp"), kSampleText);
}

TEST(ConfigFile, MissingFileIsNotFound) {
  qptest::TempDir dir;
  platform::RealFiles files(dir.path());
  try {
    ReadConfiguration(files);
    ADD_FAILURE() << "no error";
  } catch (const platform::DoorError& e) {
    EXPECT_EQ(e.code(), platform::kFileNotFound);
  }
}

}  // namespace

namespace {

// The table is what the reader, the writer and qpcheck go by: each line
// once, in order, with one member for its kind.
TEST(ConfigFields, EveryLineOnceInOrderWithItsMember) {
  const std::vector<ConfigField>& fields = ConfigurationFields();
  ASSERT_EQ(fields.size(), 26u);
  for (size_t i = 0; i < fields.size(); ++i) {
    const ConfigField& f = fields[i];
    EXPECT_EQ(f.line, static_cast<int>(i) + 1);
    // Each comparison adds 1 for a member pointer that is set, so the sum must be exactly 1.
    const int members =
        (f.integer != nullptr) + (f.flag != nullptr) + (f.text != nullptr) + (f.levels != nullptr);
    EXPECT_EQ(members, 1) << f.name;
    EXPECT_EQ(f.only_named_bbs, f.line >= 24) << f.name;
    // Reads as an implication: a checked field must be an integer one.
    EXPECT_TRUE(!f.checked || f.integer != nullptr) << f.name;
  }
}

}  // namespace
