// Text files written by DOS and Windows editors: a ^Z after the last line
// ends the file, and a UTF-8 byte-order mark at its start is no text.
#include <gtest/gtest.h>

#include "door/bbs/dropfile_parse.h"
#include "door/core/terminal.h"
#include "platform/files.h"
#include "shared/questionnaire.h"
#include "tests/shared/temp_dir.h"
#include "tests/support/harness.h"

namespace {

const std::string kBom = "\xEF\xBB\xBF";

// Compiles in a fresh directory each time, so no earlier result can be mistaken for the new one.
// The bytes are read before the directory goes away at the end of the function.
std::string CompiledBytes(const std::string& source) {
  qptest::TempDir dir;
  platform::RealFiles files(dir.path());
  LoadQuestionnaire(files, source);
  return files.ReadAll(kQuestionnaireFileName);
}

TEST(TextFiles, ZAndByteOrderMarkCompileToTheSameQuestionnaire) {
  const std::string plain = qptest::SmallQuestionnaire();
  // With no comment line in front, the mark touches the "?" itself. If it were kept, the line
  // would no longer start with "?" and would be taken for a stray choice.
  const std::string no_comment = "? Age\r\n1\r\nYoung\r\nOld\r\n";
  const std::string expected = CompiledBytes(plain);
  // Guards the comparisons below, which would also hold if every source compiled to nothing.
  ASSERT_FALSE(expected.empty());
  for (const std::string& source :
       {plain + "\x1A", plain + "\x1A\x1A", plain + "\x1A junk after the end\r\n", kBom + plain,
        kBom + plain + "\x1A"}) {
    EXPECT_EQ(CompiledBytes(source), expected) << source;
  }
  // The mark right before the first question: the question stays a question.
  EXPECT_EQ(CompiledBytes(kBom + no_comment), CompiledBytes(no_comment));
}

TEST(TextFiles, DropFilesTakeNoMarkAsText) {
  const std::string dorinfo =
      "EXAMPLE BBS\r\nSAM\r\nSYSOP\r\nCOM1\r\n2400 "
      "BAUD,N,8,1\r\n0\r\nMary\r\nJones\r\nParis\r\n2\r\n50\r\n45\r\n";
  for (const std::string& bytes : {kBom + dorinfo, kBom + dorinfo + "\x1A"}) {
    const DorinfoFile f = ParseDorinfo(bytes);
    // The first line would carry the mark if it were kept.
    EXPECT_EQ(f.bbs_name, "EXAMPLE BBS");
    // Comes from the twelfth and last line, so the fields in between have not shifted and the ^Z
    // after it is harmless.
    EXPECT_EQ(f.caller.time_left, 45);
  }
}

TEST(TextFiles, ShownTextFileEndsAtZAndSkipsTheMark) {
  qptest::Harness h;
  h.Install();
  h.WriteFile("qpinstr.doc", kBom + "First line\r\nSecond line\r\n\x1A\x1A");
  Session& s = h.NewSession();
  s.SetConfiguration(qptest::SmallConfig());
  s.options.local_mode = true;
  ShowTextFile(s, "qpinstr.doc");
  const std::string shown = h.LocalTranscript();
  // The leading line end in the search text shows that nothing precedes "First line" on its line.
  EXPECT_NE(shown.find("\nFirst line\nSecond line\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("\xEF"), std::string::npos) << shown;
  EXPECT_EQ(shown.find('\x1A'), std::string::npos) << shown;
  // "Second line" and its line end are 12 characters. Nothing may follow them, neither the two ^Z
  // nor an extra blank line.
  EXPECT_EQ(shown.substr(shown.size() - 12), "Second line\n") << shown;
}

}  // namespace
