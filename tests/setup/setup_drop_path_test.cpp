// qpsetup and a Linux drop-file directory: the node directory a BBS made is
// shown and stored as typed, and the door finds its drop file there.
#include <gtest/gtest.h>

#include <filesystem>

#include "shared/config.h"
#include "tests/setup/setup_fixture.h"

namespace {

using qptest::SetupScript;
using qptest::SetupTest;

TEST_F(SetupTest, LinuxNodeDirectoryIsKeptAsTyped) {
  const std::string node = dir.path() + "/Sbbs/node1";
  std::filesystem::create_directories(node);
  struct Case {
    std::string typed, stored;
  } cases[] = {{node, node + "/"}, {"  " + node + "/ ", node + "/"}};
  for (const Case& k : cases) {
    qptest::TempDir scratch;
    scratch.Write("QPQUEST.ASC", qptest::kSetupQuestionnaire);
    platform::RealFiles scratch_files(scratch.path());
    platform::Console scratch_console;
    SetupScript s;
    s.bbs_type = "4";
    s.path = k.typed;
    scratch_console.PushKeys(s.Keys());
    ASSERT_EQ(RunSetup(scratch_console, scratch_files), 0) << scratch_console.transcript();
    EXPECT_NE(
        scratch_console.transcript().find("The pathname " + k.stored + "DOOR32.SYS will be used."),
        std::string::npos)
        << scratch_console.transcript();
    EXPECT_EQ(ParseConfiguration(scratch.Read("qpdoor.qp")).drop_file_path, k.stored);
  }
}

}  // namespace
