// A signal from outside in the middle of an answer save: the save is
// finished, then the session ends as on a hang-up, with one log line that
// names the signal ("Carrier dropped!" for SIGHUP), and the date book is
// consistent.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <string>

#include "door/core/log.h"
#include "platform/line.h"
#include "shared/records.h"
#include "tests/support/faults.h"
#include "tests/support/harness.h"

namespace {

using End = qptest::Harness::End;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(EndingSignal, InTheMiddleOfAnAnswerSaveEndsTheSessionInOrder) {
  const struct {
    int sig;
    const char* line;
  } cases[] = {{SIGTERM, "Stopped by SIGTERM!"},
               {SIGHUP, "Carrier dropped!"},
               {SIGINT, "Stopped by SIGINT!"}};
  for (const auto& c : cases) {
    qptest::Harness h;
    Configuration config = qptest::SmallConfig();
    config.bbs_type = 0;
    h.Install(config);
    qptest::FaultFiles files(h.files());
    h.UseFiles(&files);
    h.ConnectCaller();
    h.WriteFile(
        "DORINFO1.DEF",
        "EXAMPLE BBS\r\nSAM\r\nSYSOP\r\nCOM1\r\n2400 BAUD,N,8,1\r\n0\r\nMARY\r\nJONES\r\nPARIS\r\n"
        "0\r\n50\r\n30\r\n");
    h.Answer("Would you like instructions ([Y],N)? ", "N\r");
    h.Answer("Qupido Command ", "E\r");
    h.Answer("or from 0 to 1 answers to this question: ", "b\r");
    h.Answer("(RE)disp: ", "QU\r");
    bool raised = false;
    files.before_write = [&](const std::string& path, uint64_t, std::string_view data) {
      // The answer's own write (the new member's blank record went first).
      if (raised || path.find(kAnswersFileName) == std::string::npos || data.substr(0, 1) != "B")
        return;
      raised = true;
      // The sysop's console is the model console here: SIGINT is watched
      // as it is for a door whose console is the caller's.
      platform::WatchEndingSignals(true);
      raise(c.sig);
    };
    EXPECT_EQ(h.Run(""), End::kSessionEnd) << h.last_error();
    h.UseFiles(nullptr);
    EXPECT_TRUE(raised) << c.line;
    const std::string log = h.ReadFile(kLogFileName);
    EXPECT_EQ(Count(log, c.line), 1u) << log;
    EXPECT_EQ(h.CallerReceived().find("Returning to"), std::string::npos);
    EXPECT_EQ(h.CallerReceived().find("No keyboard response"), std::string::npos);
    // The save under way was finished.
    EXPECT_EQ(h.ReadFile(kAnswersFileName).substr(0, 1), "B") << c.line;
    const std::string check = std::string(QP_BUILD_DIR) + "/qpcheck '" + h.dir() + "' >/dev/null";
    EXPECT_EQ(std::system(check.c_str()), 0) << c.line;
    platform::ForgetEndingSignal();  // this process runs on
  }
}

}  // namespace
