// A fatal error in plain words on standard error, after the classic lines
// and the errors.qp line, for the real programs and in-process.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "door/program/run.h"
#include "platform/error.h"
#include "tests/programs/run_program.h"
#include "tests/support/harness.h"

namespace {

using qptest::Program;
using qptest::RunIn;

// A door directory made by the real qpsetup from the demo answers.
void MakeInstallation(const qptest::TempDir& dir) {
  // Copied before setup runs, since RunIn makes dir the program's working directory and setup
  // looks for its questionnaire source there.
  std::filesystem::copy_file(QP_SOURCE_DIR "/demo/QPQUEST.ASC", dir.Join("QPQUEST.ASC"));
  // ASSERT_EQ returns from this helper alone, which is why the helper must return void; a failed
  // setup is recorded, yet the calling test still runs on.
  ASSERT_EQ(RunIn(dir.path(), Program("qpsetup"), QP_SOURCE_DIR "/demo/setup-answers.txt").status,
            0);
}

// Counts line ends rather than lines, so text whose last line is unfinished counts one less:
// "a\nb" gives "1". The result is text and is compared with literals such as "1".
std::string Count(const std::string& text) {
  return std::to_string(std::count(text.begin(), text.end(), '\n'));
}

TEST(PlainWords, MissingConfiguration) {
  qptest::TempDir dir;
  const qptest::Ran r = RunIn(dir.path(), Program("qpdoor") + " /L");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Fatal error 53 has occurred on line"), std::string::npos) << r.out;
  EXPECT_EQ(Count(dir.Read("errors.qp")), "1");
  // The whole of standard error is compared, so one extra line there would fail; the classic line
  // is looked for on standard output.
  EXPECT_EQ(r.err, "qpdoor: qpdoor.qp not found in " + dir.path() + ": run qpsetup there first\n");
}

TEST(PlainWords, DateBookFileThatCannotBeOpened) {
  qptest::TempDir dir;
  MakeInstallation(dir);
  std::filesystem::remove(dir.Join("qpusers.qp"));
  // A directory under the file's name makes the open fail with "Is a directory" even for root,
  // whom permission bits would not stop.
  std::filesystem::create_directory(dir.Join("qpusers.qp"));
  const qptest::Ran r = RunIn(dir.path(), Program("qpdoor") + " /M");
  EXPECT_NE(r.out.find("Fatal error 75 has occurred on line"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "qpdoor: cannot open qpusers.qp in " + dir.path() +
                       ": Is a directory: move that directory out of the way\n");
  EXPECT_EQ(Count(dir.Read("errors.qp")), "1");
}

TEST(PlainWords, DropFileDirectoryThatIsNotThere) {
  qptest::TempDir dir;
  MakeInstallation(dir);  // Wildcat! (the demo answers)
  // The four backslashes shrink twice: the C++ literal leaves two, and the shell, as the word is
  // unquoted, leaves one, so the door gets /P:C:\NODE7. The variable set for this command stands
  // for drive C:, which turns the path into NODE7 under dir.
  const qptest::Ran r = RunIn(
      dir.path(), "QPDOOR_DRIVE_C='" + dir.path() + "' " + Program("qpdoor") + " /P:C:\\\\NODE7");
  EXPECT_EQ(r.err,
            "qpdoor: CALLINFO.BBS not found: there is no directory " + dir.path() +
                "/NODE7: check the drop-file path (set in qpsetup, or /P:path) and the BBS type\n");
}

// With /D the screen start-up wrote reaches the terminal first, then the
// plain words, then the failure goes through as /D asks (abort), with no
// errors.qp line.
TEST(PlainWords, DebugModeFlushesTheScreenThenReportsThenLetsTheFailureThrough) {
  qptest::TempDir dir;
  MakeInstallation(dir);
  std::filesystem::remove(dir.Join("qpusers.qp"));
  std::filesystem::create_directory(dir.Join("qpusers.qp"));
  // The inner 2>&1 takes effect inside the parentheses, before RunIn's own redirection of standard
  // error can apply, so both streams land in r.out in the order they were written.
  const qptest::Ran r = RunIn(dir.path(), "(" + Program("qpdoor") + " /D /M 2>&1)");
  const std::string& all = r.out;
  EXPECT_EQ(r.status, 128 + SIGABRT) << all;
  const size_t banner = all.find("Program version 0.98a");
  const size_t plain =
      all.find("qpdoor: cannot open qpusers.qp in " + dir.path() + ": Is a directory");
  // The C++ runtime prints this when an exception is left uncaught, just before it aborts.
  const size_t thrown = all.find("terminate called");
  // All three must be found before they are compared: npos is the largest size_t, so a missing
  // last text would still pass as coming after the others.
  ASSERT_NE(banner, std::string::npos) << all;
  ASSERT_NE(plain, std::string::npos) << all;
  ASSERT_NE(thrown, std::string::npos) << all;
  EXPECT_LT(banner, plain);
  EXPECT_LT(plain, thrown);
  EXPECT_FALSE(dir.Exists("errors.qp"));
}

TEST(PlainWords, SetupSaysWhyItStopped) {
  qptest::TempDir dir;
  const qptest::Ran ended = RunIn(dir.path(), "printf '\\nY\\n' | " + Program("qpsetup"));
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(ended.err,
            "qpsetup: input ended before the setup was complete; nothing was changed.\n");

  std::filesystem::copy_file(QP_SOURCE_DIR "/demo/QPQUEST.ASC", dir.Join("QPQUEST.ASC"));
  std::filesystem::create_directory(dir.Join("qpusers.qp"));
  const qptest::Ran blocked =
      RunIn(dir.path(), Program("qpsetup"), QP_SOURCE_DIR "/demo/setup-answers.txt");
  EXPECT_EQ(blocked.status, 1);
  EXPECT_EQ(blocked.err, "qpsetup: cannot remove qpusers.qp in " + dir.path() +
                             ": Is a directory: move that directory out of the way\n");
}

TEST(PlainWords, CheckAndDemoSayWhatToDo) {
  qptest::TempDir dir;
  const qptest::Ran check = RunIn(dir.path(), Program("qpcheck"));
  EXPECT_EQ(check.status, 2);
  EXPECT_NE(check.err.find("qpdoor.qp"), std::string::npos) << check.err;
  EXPECT_NE(check.err.find(": run qpsetup there first\n"), std::string::npos) << check.err;
  const qptest::Ran demo = RunIn(dir.path(), Program("qpdemo") + " .");
  EXPECT_EQ(demo.status, 1);
  // The directory is named as it was given on the command line, here ".", not as a full path.
  EXPECT_EQ(demo.err, "qpdemo: qpdoor.qp not found in .: run qpsetup there first\n");
}

// Files that refuse one file with a chosen errno, as the real layer does.
class RefusingFiles : public platform::RealFiles {
 public:
  RefusingFiles(std::string dir, std::string name, int err)
      : RealFiles(dir), name_(std::move(name)), err_(err) {}
  std::unique_ptr<platform::File> Open(std::string_view path, platform::OpenMode mode,
                                       platform::Where where) override {
    // The name is compared as the caller passes it, before Resolve, so "qpanswer.qp" matches but
    // the same file with a directory in front does not. The full path is worked out just for the
    // error.
    if (path == name_) platform::ThrowFileErrno(err_, where, Resolve(path), "open");
    return RealFiles::Open(path, mode, where);
  }

 private:
  std::string name_;
  int err_;
};

// Root reads any file, so a file the door may not read is made here.
TEST(PlainWords, DateBookFileTheDoorMayNotRead) {
  qptest::Harness h;
  h.Install();
  RefusingFiles files(h.dir(), "qpanswer.qp", EACCES);
  h.UseFiles(&files);
  std::string reported;
  // The last argument receives each plain-words line without its line end; collecting them all
  // lets the comparison below catch a second report.
  RunDoor(
      "/M", [&]() -> Session& { return h.NewSession(); }, nullptr,
      [&](const std::string& line) { reported += line + "\n"; });
  EXPECT_EQ(reported, "qpdoor: cannot open qpanswer.qp in " + h.dir() +
                          ": Permission denied: check its owner and permissions\n");
  EXPECT_NE(h.LocalTranscript().find("Fatal error 70 has occurred on line"), std::string::npos);
  EXPECT_TRUE(h.FileExists("errors.qp"));
  // files is declared after h and so is destroyed first; the harness must not be left with a
  // pointer to it.
  h.UseFiles(nullptr);
}

// The line must never reach a caller whose line standard error is.
TEST(PlainWords, StderrIsRecognisedByTheFileItIs) {
  EXPECT_TRUE(platform::IsStderr(STDERR_FILENO));
  // A duplicate has another number but refers to the same open file, so comparing descriptor
  // numbers would fail here.
  const int copy = dup(STDERR_FILENO);
  EXPECT_TRUE(platform::IsStderr(copy));
  close(copy);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  EXPECT_FALSE(platform::IsStderr(p[0]));
  EXPECT_FALSE(platform::IsStderr(p[1]));
  close(p[0]);
  close(p[1]);
  // An invalid descriptor has no file to compare and must simply answer false.
  EXPECT_FALSE(platform::IsStderr(-1));
}

}  // namespace
