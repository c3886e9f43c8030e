// --help, -h, --version and unknown options on every program: where the
// text goes, the exit status, and that no file is touched.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/programs/run_program.h"

namespace {

using qptest::Program;
using qptest::RunIn;

enum Stream { kOut, kErr };

struct Case {
  const char* program;
  const char* args;
  int status;
  Stream stream;      // where the text goes; the other stream stays empty
  const char* first;  // the text's first line starts with this
};

const Case kCases[] = {
    {"qpdoor", "--help", 0, kOut, "Usage: qpdoor [node] [/C] [/D] [/L] [/N] [/P:path] [/M] [/S]"},
    {"qpdoor", "-h", 0, kOut, "Usage: qpdoor "},
    {"qpdoor", "/L --help", 0, kOut, "Usage: qpdoor "},
    {"qpdoor", "--version", 0, kOut, "qpdoor (Qupido for Linux) 0.98a"},
    {"qpsetup", "--help", 0, kOut, "Usage: qpsetup [--help | --version]"},
    {"qpsetup", "-h", 0, kOut, "Usage: qpsetup "},
    {"qpsetup", "--version", 0, kOut,
     "qpsetup (Qupido for Linux) 0.98a, initialization program version 0.96"},
    {"qpcheck", "--help", 0, kOut, "Usage: qpcheck [directory]"},
    {"qpcheck", "-h", 0, kOut, "Usage: qpcheck "},
    {"qpcheck", "--version", 0, kOut, "qpcheck (Qupido for Linux) 0.98a"},
    {"qpcheck", "--bogus", 2, kErr, "qpcheck: unknown option --bogus"},
    {"qpcheck", "-x .", 2, kErr, "qpcheck: unknown option -x"},
    {"qpcheck", "a b", 2, kErr, "qpcheck: one directory only"},
    {"qpdemo", "--help", 0, kOut, "Usage: qpdemo directory"},
    {"qpdemo", "-h", 0, kOut, "Usage: qpdemo "},
    {"qpdemo", "--version", 0, kOut, "qpdemo (Qupido for Linux) 0.98a"},
    {"qpdemo", "--bogus", 2, kErr, "qpdemo: unknown option --bogus"},
    {"qpdemo", "", 2, kErr, "Usage: qpdemo directory"},
};

TEST(ProgramOptions, TextStatusAndNoFileTouched) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args);
    qptest::TempDir dir;
    const qptest::Ran r = RunIn(dir.path(), Program(c.program) + " " + c.args);
    EXPECT_EQ(r.status, c.status);
    const std::string& text = c.stream == kOut ? r.out : r.err;
    const std::string& other = c.stream == kOut ? r.err : r.out;
    EXPECT_EQ(text.rfind(c.first, 0), 0u) << text;
    EXPECT_EQ(other, "");
    EXPECT_EQ(text.back(), '\n');
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "files were made";
  }
}

// Every option of the door's help is the door's, and the help names the
// manual page; the classic /? is still the door's own screen.
TEST(ProgramOptions, DoorHelpListsItsOptionsAndTheClassicHelpStays) {
  qptest::TempDir dir;
  const qptest::Ran help = RunIn(dir.path(), Program("qpdoor") + " --help");
  for (const char* option : {"/C", "/D", "/L", "/N", "/P:path", "/M", "/S", "/?", "--version",
                             "QPDOOR_COM<n>", "QPDOOR_CHARSET", "qpdoor(1)"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;

  // /? still reads the configuration first, as it always did.
  std::filesystem::copy_file(QP_SOURCE_DIR "/demo/QPQUEST.ASC", dir.Join("QPQUEST.ASC"));
  ASSERT_EQ(RunIn(dir.path(), Program("qpsetup"), QP_SOURCE_DIR "/demo/setup-answers.txt").status,
            0);
  const qptest::Ran classic = RunIn(dir.path(), Program("qpdoor") + " /?");
  EXPECT_EQ(classic.status, 0);
  EXPECT_NE(classic.out.find("Qupido command syntax:"), std::string::npos) << classic.out;
  EXPECT_EQ(classic.out.find("Usage:"), std::string::npos);
}

// A directory whose name starts with "-" is still reachable.
TEST(ProgramOptions, DoubleDashEndsTheOptions) {
  qptest::TempDir dir;
  std::filesystem::create_directory(dir.Join("-odd"));
  const qptest::Ran r = RunIn(dir.path(), Program("qpcheck") + " -- -odd");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("qpdoor.qp"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("unknown option"), std::string::npos) << r.err;
}

}  // namespace
