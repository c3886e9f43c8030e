// The remote writer hands everything to the line, however little each call
// takes, and gives up on a caller who has gone.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <thread>

#include "door/bbs/open_line.h"
#include "door/core/line_primitives.h"
#include "tests/support/harness.h"

namespace {

// Sends far more than one write is expected to take through an opened line and checks that it
// arrives whole, or that RemoteWrite returns when the caller has gone. SetUp connects the caller
// before opening COM1, and the parameter runs each test with the built-in routines and with
// FOSSIL.
struct RemoteWriteTest : ::testing::TestWithParam<bool> {
  qptest::Harness h;
  Session* s = nullptr;
  void SetUp() override {
    h.ConnectCaller();
    s = &h.NewSession();
    s->SetConfiguration(qptest::SmallConfig());
    qptest::Reconfigure(*s, [&](Configuration& config) { config.use_fossil = GetParam(); });
    s->caller.com_port = "COM1";
    s->caller.line_settings = "2400 BAUD,N,8,1";
    ASSERT_FALSE(OpenLine(*s));
    ASSERT_TRUE(s->line.port_open);
  }
};

TEST_P(RemoteWriteTest, MoreThanTheLineTakesAtOnceArrivesWhole) {
  std::string text(600 * 1024, '\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  std::string got;
  // Reads alongside the writer, because 614400 bytes may not fit in the socket's buffers and the
  // write would then wait for room. The string got belongs to this thread until join.
  std::thread reader([&] {
    char buf[65536];
    while (got.size() < text.size()) {
      const ssize_t n = recv(h.caller_fd(), buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
  });
  RemoteWrite(*s, text);
  reader.join();
  EXPECT_TRUE(got == text) << got.size();
}

TEST_P(RemoteWriteTest, CallerWhoHungUpTakesNothingAndHoldsNothing) {
  h.HangUp();
  // Returning at all is part of the test: a writer waiting for room would hang here.
  RemoteWrite(*s, std::string(600 * 1024, 'x'));
  EXPECT_FALSE(CarrierPresent(*s));
}

INSTANTIATE_TEST_SUITE_P(Drivers, RemoteWriteTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Fossil" : "BuiltIn"; });

}  // namespace
