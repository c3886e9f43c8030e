// The real qpsetup binary, fed the demo answers on a pipe.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "shared/config.h"
#include "shared/password.h"
#include "tests/shared/temp_dir.h"

namespace {

// Runs the built qpsetup program through the shell in a temporary directory, with its answers
// coming from a file or a pipe, and judges it by exit status, captured output and the files it
// leaves. Each command first changes into that directory, because the checks look for the
// program's files there. Two runs must succeed and two must end with status 1; the failing ones
// start with a qpdoor.qp holding "old", which must survive unchanged.
TEST(QpsetupProgram, DemoAnswersMakeAnInstallation) {
  qptest::TempDir dir;
  std::filesystem::copy_file(QP_SOURCE_DIR "/demo/QPQUEST.ASC", dir.Join("QPQUEST.ASC"));
  std::string command = "cd '" + dir.path() +
                        "' && '" QP_BUILD_DIR "/qpsetup' < '" QP_SOURCE_DIR
                        "/demo/setup-answers.txt' > out.txt 2>&1";
  int status = std::system(command.c_str());
  std::string out = dir.Read("out.txt");
  // std::system returns a wait status, not the exit code, so WEXITSTATUS has a meaning only once
  // WIFEXITED holds.
  ASSERT_TRUE(WIFEXITED(status)) << out;
  ASSERT_EQ(WEXITSTATUS(status), 0) << out;
  EXPECT_NE(out.find("Initialization is complete!"), std::string::npos) << out;

  Configuration c = ParseConfiguration(dir.Read("qpdoor.qp"));
  EXPECT_GE(c.question_count, 20);
  EXPECT_EQ(c.max_users, 100);
  EXPECT_EQ(c.profile_lines, 5);
  EXPECT_EQ(c.bbs_type, 1);
  EXPECT_EQ(c.bbs_name, "Qupido Demo BBS");
  EXPECT_EQ(c.sysop_first_name, "DEMO");
  EXPECT_EQ(c.sysop_last_name, "SYSOP");
  EXPECT_TRUE(CheckSysopPassword(c.sysop_password, "DEMO"));
  EXPECT_EQ(dir.Read("qpusers.qp").size(), 100u * 48);
  // The size follows from the configuration: with 20 questions it would be 100 * 8 * 20 = 16000
  // bytes.
  EXPECT_EQ(dir.Read("qpanswer.qp").size(), 100u * (3 + 5) * c.question_count);
  // 550 records are 100 users plus a tenth, times 5 profile lines: (100 + 10) * 5.
  EXPECT_EQ(dir.Read("qpprof.qp").size(), 550u * 82);
}

// An answer file whose last line has no line end (as many editors save
// it): the last line is an answer like any other.
TEST(QpsetupProgram, LastAnswerWithoutALineEndCounts) {
  qptest::TempDir dir;
  std::filesystem::copy_file(QP_SOURCE_DIR "/demo/QPQUEST.ASC", dir.Join("QPQUEST.ASC"));
  qptest::TempDir answers_dir;
  std::ifstream in(QP_SOURCE_DIR "/demo/setup-answers.txt", std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string answers((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Makes sure that pop_back takes off a line end and not part of the last answer.
  ASSERT_EQ(answers.back(), '\n');
  answers.pop_back();
  dir.Write("answers.txt", answers);
  std::string command =
      "cd '" + dir.path() + "' && '" QP_BUILD_DIR "/qpsetup' < answers.txt > out.txt 2>&1";
  int status = std::system(command.c_str());
  std::string out = dir.Read("out.txt");
  ASSERT_TRUE(WIFEXITED(status)) << out;
  EXPECT_EQ(WEXITSTATUS(status), 0) << out;
  EXPECT_NE(out.find("Initialization is complete!"), std::string::npos) << out;
  EXPECT_EQ(ParseConfiguration(dir.Read("qpdoor.qp")).local_display, 1);
}

TEST(QpsetupProgram, EndOfInputFailsWithoutWriting) {
  qptest::TempDir dir;
  dir.Write("qpdoor.qp", "old");
  // The shell's printf supplies an empty line and a Y, then the pipe closes. A pipeline ends with
  // the status of its last command, so status is qpsetup's.
  std::string command =
      "cd '" + dir.path() + "' && printf '\\nY\\n' | '" QP_BUILD_DIR "/qpsetup' > out.txt 2>&1";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << dir.Read("out.txt");
  EXPECT_NE(dir.Read("out.txt").find("input ended before the setup was complete"),
            std::string::npos);
  EXPECT_EQ(dir.Read("qpdoor.qp"), "old");
}

// Answers piped into a directory without the questionnaire: one plain line
// naming it, and no answer spent as a file name.
TEST(QpsetupProgram, MissingQuestionnaireStopsAnUnattendedRun) {
  qptest::TempDir dir;
  dir.Write("qpdoor.qp", "old");
  std::string command = "cd '" + dir.path() +
                        "' && '" QP_BUILD_DIR "/qpsetup' < '" QP_SOURCE_DIR
                        "/demo/setup-answers.txt' > out.txt 2> err.txt";
  int status = std::system(command.c_str());
  const std::string out = dir.Read("out.txt");
  const std::string err = dir.Read("err.txt");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << out << err;
  // Resolves symbolic links in the temporary path, since the message is expected to name the real
  // directory.
  const std::string real_dir = std::filesystem::canonical(dir.path()).string();
  EXPECT_NE(err.find("qpsetup: QPQUEST.ASC not found in " + real_dir), std::string::npos) << err;
  EXPECT_NE(err.find("/usr/share/doc/qupido/examples/QPQUEST.ASC"), std::string::npos) << err;
  EXPECT_NE(err.find("nothing was changed"), std::string::npos) << err;
  EXPECT_EQ(out.find("Loading 3..."), std::string::npos) << out;
  EXPECT_EQ(dir.Read("qpdoor.qp"), "old");
  EXPECT_FALSE(std::filesystem::exists(dir.Join("qpquest.qp")));
}

}  // namespace
