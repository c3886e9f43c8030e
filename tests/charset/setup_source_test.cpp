// qpsetup given a questionnaire source saved by a UTF-8 editor stores the
// same CP437 questionnaire as from the CP437 source.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/programs/run_program.h"

namespace {

using qptest::Program;
using qptest::RunIn;

// Runs qpsetup twice, each time in its own temporary directory and with the same answers, on one
// questionnaire written once in UTF-8 and once in CP437. The stored files must be identical, and
// only the UTF-8 run may warn about a character that was replaced.
std::string Demo() {
  std::ifstream in(QP_SOURCE_DIR "/demo/QPQUEST.ASC", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The demo questionnaire with one more question in front, in either form.
std::string Source(bool utf8) {
  // The CP437 form already has "?" where the UTF-8 form has the euro sign, so the two can match
  // byte for byte after the replacement.
  const std::string extra =
      utf8 ? "? Where shall we meet?\r\n1\r\nA caf\xC3\xA9\r\n\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 "
             "a box\r\n"
             "For 5 \xE2\x82\xAC\r\n"
           : "? Where shall we meet?\r\n1\r\nA caf\x82\r\n\xC9\xCD\xBB a box\r\nFor 5 ?\r\n";
  return extra + Demo();
}

qptest::Ran RunSetupOn(const qptest::TempDir& dir, const std::string& source) {
  dir.Write("QPQUEST.ASC", source);
  return RunIn(dir.path(), Program("qpsetup"), QP_SOURCE_DIR "/demo/setup-answers.txt");
}

TEST(SetupSource, Utf8SourceIsStoredAsCp437WithAWarningPerMissingCharacter) {
  qptest::TempDir utf8, cp437;
  const qptest::Ran from_utf8 = RunSetupOn(utf8, Source(true));
  const qptest::Ran from_cp437 = RunSetupOn(cp437, Source(false));
  ASSERT_EQ(from_utf8.status, 0) << from_utf8.out;
  ASSERT_EQ(from_cp437.status, 0) << from_cp437.out;
  const std::string quest = utf8.Read("qpquest.qp");
  EXPECT_EQ(quest, cp437.Read("qpquest.qp"));
  EXPECT_NE(quest.find("A caf\x82"), std::string::npos);
  EXPECT_NE(quest.find("\xC9\xCD\xBB a box"), std::string::npos);
  EXPECT_NE(from_utf8.out.find("Line 5 has U+20AC, which code page 437 lacks: stored as ?"),
            std::string::npos)
      << from_utf8.out;
  EXPECT_EQ(from_cp437.out.find("code page 437 lacks"), std::string::npos);
}

}  // namespace
