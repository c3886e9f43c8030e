// The qpnet program as the sysop runs it: init's files and their modes,
// the exit statuses, a refusal on standard error.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "shared/net/net_config.h"
#include "tests/support/harness.h"

namespace qptest {
namespace {

// Drives the built qpnet binary through a shell and checks its exit status, its printed text and
// the files it leaves in a fresh Harness directory. Qpnet takes one argument string and returns a
// Ran, which the tests compare with literal text. Standard error is merged into that text, so a
// message is found whichever stream it came on. The configuration test starts no process and calls
// ParseNetConfig and FormatNetConfig directly.
struct Ran {
  int status;
  std::string output;
};

// The arguments reach the shell as they stand, so a value with a space needs its own single
// quotes. The input is printf's format: a caller writes \\n for a line end, and a percent sign or
// a single quote in it would be taken as syntax. With empty input the program meets end of file at
// its first read.
Ran Qpnet(const std::string& args, const std::string& input = "") {
  const std::string command =
      "printf '" + input + "' | " + std::string(QP_BUILD_DIR) + "/qpnet " + args + " 2>&1";
  FILE* p = ::popen(command.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // A pipe's status is that of its last command, so this is qpnet's status and not printf's.
  const int status = ::pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(QpnetProgram, InitWritesTheConfigurationAndAPrivateKey) {
  Harness h;
  h.Install();
  const Ran r =
      Qpnet("-d " + h.dir() +
            " init --network 'Test Net' --address 21:1/101 --name 'Dark Star' --link 21:1/100");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(h.ReadFile(kNetConfigName),
            "network Test Net\naddress 21:1/101\nname Dark Star\nlink 21:1/100\n");
  // The link's outbox is there for binkd's node line, which the sysop is
  // shown.
  EXPECT_TRUE(std::filesystem::is_directory(h.dir() + "/qpnet/out/21.1.100"));
  EXPECT_NE(r.output.find("  21:1/100  " + h.dir() + "/qpnet/out/21.1.100\n"), std::string::npos)
      << r.output;
  struct stat st;
  ASSERT_EQ(::stat((h.dir() + "/" + kNetSecretKeyName).c_str(), &st), 0);
  // The mask drops the file type bits, leaving read and write for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string pub = h.ReadFile(kNetPublicKeyName);
  EXPECT_EQ(pub.rfind("21:1/101 ", 0), 0u);
  EXPECT_NE(r.output.find(pub), std::string::npos) << "the line for the other sysops is shown";
  // init again keeps the key: the other boards know the board by it.
  ASSERT_EQ(
      Qpnet("-d " + h.dir() + " init --network 'Test Net' --address 21:1/101 --name 'Dark Star'")
          .status,
      0);
  EXPECT_EQ(h.ReadFile(kNetPublicKeyName), pub);
}

TEST(QpnetConfig, ALinkLineOfAnEarlierVersionStillReads) {
  const std::string head = "network N\naddress 21:1/101\nname B\n";
  struct Case {
    const char* line;
    bool reads;
  } cases[] = {
      {"link 21:1/100\n", true},
      {"link 21:1/100 /var/spool/ftn/outb\n", true},  // binkd's outbound, no longer used
      {"link 21:1/100 outb\n", false},
      {"link 21:1/100x\n", false},
  };
  for (const Case& c : cases) {
    std::string why;
    // The head is valid by itself, so the link line alone decides whether the text reads.
    const auto cfg = ParseNetConfig(head + c.line, &why);
    EXPECT_EQ(cfg.has_value(), c.reads) << c.line << why;
    if (cfg) {
      // The outbound path is accepted but not kept: formatting gives the short link line for both
      // forms that read.
      EXPECT_EQ(FormatNetConfig(*cfg), head + "link 21:1/100\n");
    }
  }
}

TEST(QpnetProgram, InitAsksWhatIsNotGiven) {
  Harness h;
  h.Install();
  // The last, empty answer ends the list of links.
  const Ran r = Qpnet("-d " + h.dir() + " init",
                      "Test Net\\n21:1/101\\nDark Star\\n21:1/100\\n21:1/103\\n\\n");
  ASSERT_EQ(r.status, 0) << r.output;
  // The prompts stand on one line because piped answers are not echoed between them.
  EXPECT_NE(r.output.find("Network name: This board's address (zone:net/node): This board's name: "
                          "Link address (empty when done): Link address (empty when done): "),
            std::string::npos)
      << r.output;
  EXPECT_EQ(h.ReadFile(kNetConfigName),
            "network Test Net\naddress 21:1/101\nname Dark Star\nlink 21:1/100\nlink 21:1/103\n");
  // A bad answer writes nothing.
  Harness bad;
  bad.Install();
  const Ran wrong =
      Qpnet("-d " + bad.dir() + " init", "Test Net\\nnot an address\\nDark Star\\n\\n");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.output.find("not an address"), std::string::npos) << wrong.output;
  // The network name before the bad address was good, and still neither file exists.
  EXPECT_FALSE(bad.FileExists(kNetConfigName));
  EXPECT_FALSE(bad.FileExists(kNetSecretKeyName));
}

TEST(QpnetProgram, ExitStatusesAndARefusalOnStandardError) {
  Harness h;
  h.Install();
  EXPECT_EQ(Qpnet("--version").status, 0);
  EXPECT_EQ(Qpnet("--help").status, 0);
  // Status 2 is for an unknown command or a directory that cannot be used, 1 for a known command
  // that fails.
  EXPECT_EQ(Qpnet("-d " + h.dir() + " frobnicate").status, 2);
  EXPECT_EQ(Qpnet("-d /nonexistent/dir status").status, 2);
  const Ran no_cfg = Qpnet("-d " + h.dir() + " export");
  EXPECT_EQ(no_cfg.status, 1);
  EXPECT_NE(no_cfg.output.find("run qpnet init first"), std::string::npos) << no_cfg.output;
  ASSERT_EQ(Qpnet("-d " + h.dir() + " init --network N --address 21:1/1 --name B").status, 0);
  h.WriteFile("junk.qpl", "not a listing at all");
  const Ran refused = Qpnet("-d " + h.dir() + " import --remove " + h.dir() + "/junk.qpl");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("qpnet: import junk.qpl: refused: not a Qupido listing"),
            std::string::npos)
      << refused.output;
  // The file is removed although its import was refused.
  EXPECT_FALSE(h.FileExists("junk.qpl")) << "--remove";
  EXPECT_NE(h.ReadFile(kNetLogName).find("refused: not a Qupido listing"), std::string::npos);
}

}  // namespace
}  // namespace qptest
