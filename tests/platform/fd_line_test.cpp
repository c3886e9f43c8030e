// A descriptor the BBS hands over is shared with it: the door leaves it as
// it found it, and stops waiting on it once the caller has gone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/line.h"

namespace {

TEST(HandedOverDescriptor, FlagsComeBackAtCloseAndAHangUpLeavesNothingToWaitOn) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  // The BBS's own descriptor for the same open file.
  const int bbs = dup(sv[0]);
  ASSERT_EQ(fcntl(bbs, F_GETFL) & O_NONBLOCK, 0);

  std::unique_ptr<platform::Line> line = platform::MakeFdLine(sv[0]);
  EXPECT_NE(fcntl(bbs, F_GETFL) & O_NONBLOCK, 0);  // the door reads without blocking
  EXPECT_EQ(line->Fd(), sv[0]);
  EXPECT_FALSE(line->IsPort());

  close(sv[1]);
  EXPECT_EQ(line->Read(16), "");
  EXPECT_FALSE(line->Carrier());
  EXPECT_EQ(line->Fd(), -1);

  line->Close();
  EXPECT_EQ(fcntl(bbs, F_GETFL) & O_NONBLOCK, 0);
  close(bbs);
}

}  // namespace
