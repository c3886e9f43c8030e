/*
 * Tests the descriptor line over a socket pair: line_ wraps one end and the test plays the caller
 * on the other, peer_. Data goes both ways first, then the tests hang up from either side and
 * check that the carrier drops and stays down.
 */
#include "platform/line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace platform {
namespace {

class FdLineTest : public testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    line_ = MakeFdLine(fds[0]);
    peer_ = fds[1];
  }
  // A test that hangs up sets peer_ to -1 after closing it, so that the same number is not closed
  // twice.
  void TearDown() override {
    if (peer_ >= 0) close(peer_);
  }
  // Collects what has arrived without blocking: recv returns -1 when nothing is left and 0 after a
  // hang-up, and either ends the loop.
  std::string PeerReads() {
    std::string got;
    char buf[4096];
    ssize_t n;
    while ((n = recv(peer_, buf, sizeof buf, MSG_DONTWAIT)) > 0)
      got.append(buf, static_cast<size_t>(n));
    return got;
  }

  std::unique_ptr<Line> line_;
  int peer_ = -1;
};

TEST_F(FdLineTest, ReadsWhatIsThereWithoutWaiting) {
  EXPECT_EQ(line_->Read(64), "");
  ASSERT_EQ(write(peer_, "hello", 5), 5);
  EXPECT_EQ(line_->Read(3), "hel");
  EXPECT_EQ(line_->Read(64), "lo");
  EXPECT_TRUE(line_->Carrier());
}

TEST_F(FdLineTest, WritesReachThePeer) {
  EXPECT_EQ(line_->Write("abc\r\n"), 5u);
  EXPECT_EQ(PeerReads(), "abc\r\n");
}

TEST_F(FdLineTest, FullLineTakesOnlyPart) {
  int size = 4096;
  // With a small send buffer and a peer that does not read, 1 MiB cannot fit, so Write must return
  // a partial count instead of blocking. A full line is not a lost one.
  setsockopt(line_->Fd(), SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  const std::string big(1 << 20, 'x');
  size_t taken = line_->Write(big);
  EXPECT_GT(taken, 0u);
  EXPECT_LT(taken, big.size());
  EXPECT_TRUE(line_->Carrier());
}

TEST_F(FdLineTest, PeerHangUpDropsCarrierForGood) {
  ASSERT_EQ(write(peer_, "bye", 3), 3);
  close(peer_);
  peer_ = -1;
  EXPECT_EQ(line_->Read(64), "bye");  // what was sent before the hang-up still arrives
  EXPECT_EQ(line_->Read(64), "");
  EXPECT_FALSE(line_->Carrier());
  EXPECT_EQ(line_->Write("anyone?"), 0u);  // no SIGPIPE, just nothing taken
  EXPECT_FALSE(line_->Carrier());
}

TEST_F(FdLineTest, CarrierSeesTheHangUpBeforeAnyRead) {
  close(peer_);
  peer_ = -1;
  EXPECT_FALSE(line_->Carrier());
}

TEST_F(FdLineTest, WriteToAClosedPeerDropsCarrier) {
  close(peer_);
  peer_ = -1;
  EXPECT_EQ(line_->Write("x"), 0u);
  EXPECT_FALSE(line_->Carrier());
}

TEST_F(FdLineTest, LoweringDtrHangsUpTheSocketAndPurgeDiscards) {
  ASSERT_EQ(write(peer_, "typed ahead", 11), 11);
  line_->PurgeInput();
  EXPECT_EQ(line_->Read(64), "");
  EXPECT_TRUE(line_->Carrier());
  line_->SetDtr(false);
  char c;
  // This read may block, so it relies on the lowered DTR having shut the connection; 0 means end
  // of stream.
  EXPECT_EQ(read(peer_, &c, 1), 0);  // the caller sees the end of the connection
  EXPECT_FALSE(line_->Carrier());
}

TEST_F(FdLineTest, LineDescriptorIsNotInheritedByPrograms) {
  EXPECT_TRUE(fcntl(line_->Fd(), F_GETFD) & FD_CLOEXEC);
  line_->Close();
  EXPECT_EQ(line_->Fd(), -1);
  EXPECT_FALSE(line_->Carrier());
}

}  // namespace
}  // namespace platform
