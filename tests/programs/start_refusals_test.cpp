// The door's refusals at start-up, each left where the one who started it
// looks: an invalid option on standard output, a missing qpdoor.qp on the
// sysop's terminal when he typed the command at his shell, and in
// qpdoor.log (never on the line) when a BBS gave the door its terminal.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/e2e/door_process.h"
#include "tests/programs/run_program.h"

namespace {

using qptest::Program;
using qptest::RunIn;

void MakeInstallation(const qptest::TempDir& dir) {
  std::filesystem::copy_file(QP_SOURCE_DIR "/demo/QPQUEST.ASC", dir.Join("QPQUEST.ASC"));
  ASSERT_EQ(RunIn(dir.path(), Program("qpsetup"), QP_SOURCE_DIR "/demo/setup-answers.txt").status,
            0);
}

TEST(StartRefusals, InvalidOptionsOnStandardOutputAndInTheLog) {
  qptest::TempDir dir;
  MakeInstallation(dir);
  const qptest::Ran r = RunIn(dir.path(), Program("qpdoor") + " /X /Y");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "Invalid command line parameter:  /X\r\nInvalid command line parameter:  /Y\r\n");
  EXPECT_NE(dir.Read("qpdoor.log").find("Invalid command line: /X /Y\r\n"), std::string::npos);
}

// qpdoor in a directory without qpdoor.qp, on a pseudo-terminal that is
// its controlling terminal on all three descriptors: as a job of a shell
// (its own process group in the terminal's foreground), or as a BBS starts
// a door there (a new session and nothing more).
struct OnTerminal {
  qptest::TempDir dir;
  std::string seen;
  std::unique_ptr<qptest::DoorProcess> door;

  void Run(bool as_shell_job) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    door = std::make_unique<qptest::DoorProcess>(
        dir.path(), std::vector<std::pair<std::string, std::string>>{},
        [slave, master, as_shell_job] {
          close(master);
          setsid();
          if (ioctl(slave, TIOCSCTTY, 0) != 0) _exit(124);
          for (int fd = 0; fd <= 2; ++fd) dup2(slave, fd);
          close(slave);
          if (!as_shell_job) return;
          // The shell: the command runs as a job it waits for.
          const pid_t job = fork();
          if (job > 0) {
            int status = 0;
            waitpid(job, &status, 0);
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
          }
          setpgid(0, 0);
          signal(SIGTTOU, SIG_IGN);
          tcsetpgrp(STDIN_FILENO, getpgrp());
          signal(SIGTTOU, SIG_DFL);
        });
    close(slave);
    qptest::Caller caller{master, *door, ""};
    ASSERT_TRUE(caller.Until([&] { return door->Exited(); }));
    EXPECT_TRUE(door->EndedNormally()) << door->status();
    fcntl(master, F_SETFL, O_NONBLOCK);
    char buf[4096];
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) caller.received.append(buf, n);
    seen = caller.received;
    close(master);
  }
};

TEST(StartRefusals, MissingSetupTypedAtAShellIsSaidOnTheTerminal) {
  OnTerminal t;
  t.Run(true);
  EXPECT_NE(
      t.seen.find("qpdoor: qpdoor.qp not found in " + t.dir.path() + ": run qpsetup there first"),
      std::string::npos)
      << t.seen;
  EXPECT_NE(t.dir.Read("errors.qp").find(" Error 53 at line"), std::string::npos);
}

TEST(StartRefusals, MissingSetupUnderABbsIsLoggedAndNotShownOnTheLine) {
  OnTerminal t;
  t.Run(false);
  EXPECT_EQ(t.seen, "");
  EXPECT_NE(t.dir.Read("errors.qp").find(" Error 53 at line"), std::string::npos);
  EXPECT_NE(t.dir.Read("qpdoor.log")
                .find("qpdoor.qp not found in " + t.dir.path() + ": run qpsetup there first\r\n"),
            std::string::npos)
      << t.dir.Read("qpdoor.log");
}

}  // namespace
