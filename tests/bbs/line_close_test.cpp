// Every way out closes the line the same way, whichever driver OpenLine
// chose, and the primitives that only the FOSSIL driver gives meaning to
// leave the other drivers' input alone.
#include <gtest/gtest.h>

#include <functional>

#include "door/bbs/open_line.h"
#include "door/core/line_primitives.h"
#include "door/guards/exits.h"
#include "tests/support/harness.h"

namespace {

// Every test runs once per driver; the parameter is true for the FOSSIL and false for the built-in
// routines. The session pointer is replaced each time SetUp runs.
struct LineCloseTest : ::testing::TestWithParam<bool> {
  qptest::Harness h;
  Session* s = nullptr;
  bool fossil() const { return GetParam(); }
  void SetUp() override {
    h.ConnectCaller();
    s = &h.NewSession();
    Configuration c = qptest::SmallConfig();
    c.use_fossil = fossil();
    s->SetConfiguration(std::move(c));
    s->caller.com_port = "COM1";
    s->caller.line_settings = "2400 BAUD,N,8,1";
    // OpenLine returns false here even though the port is open, so its result must not be read as
    // "opened".
    ASSERT_FALSE(OpenLine(*s));
    ASSERT_TRUE(s->line.port_open);
  }
  void ExpectClosed(const char* what) {
    EXPECT_FALSE(s->line.port_open) << what;
    if (fossil()) {
      EXPECT_FALSE(s->line.fossil->active(0)) << what;
      // 0xF0 is the flow control byte with no handshake selected, so closing must also switch flow
      // control off.
      EXPECT_EQ(s->line.fossil->flow_control(0), 0xF0) << what;
    } else {
      EXPECT_FALSE(s->line.uart->is_open()) << what;
    }
    // Writing to a closed line must be harmless and send nothing, so what the caller has received
    // is compared before and after the write.
    const std::string received = h.CallerReceived();
    RemoteWrite(*s, "after the close");
    EXPECT_EQ(h.CallerReceived(), received) << what;
  }
};

TEST_P(LineCloseTest, EveryExitClosesTheLine) {
  const struct {
    const char* what;
    std::function<void(Session&)> exit;
  } cases[] = {
      {"leave at once", [](Session& s) { EXPECT_THROW(LeaveDoorAtOnce(s), SessionEnd); }},
      {"close all (restart)", [](Session& s) { CloseAll(s); }},
      {"closed twice",
       [](Session& s) {
         CloseLine(s);
         CloseLine(s);
       }},
  };
  for (const auto& c : cases) {
    // Each exit closes the line, so every case needs a new session and an open port. The framework
    // has already called SetUp once before the test body.
    SetUp();
    // Output may already have arrived, so only what comes after this point is compared.
    const size_t received = h.CallerReceived().size();
    RemoteWrite(*s, "before");
    EXPECT_EQ(h.CallerReceived().substr(received), "before") << c.what;
    c.exit(*s);
    ExpectClosed(c.what);
  }
}

TEST_P(LineCloseTest, PurgingInputDiscardsOnlyWhatTheFossilHolds) {
  h.CallerTypes("typed ahead");
  PurgeInput(*s);
  std::string got;
  // An empty block means nothing is waiting. Reading until then collects the text even if it
  // arrives in pieces.
  for (std::string block; !(block = RemoteRead(*s, 64)).empty();) got += block;
  // PurgeInput does nothing for the built-in routines, so code that calls it must still expect
  // typed-ahead input there.
  EXPECT_EQ(got, fossil() ? "" : "typed ahead");
}

TEST_P(LineCloseTest, OnlyTheFossilIsPolledByTheTimer) {
  EXPECT_EQ(LinePolledByTimer(*s), fossil());
}

// The name function labels the two runs BuiltIn and Fossil, so a failure shows which driver was in
// use.
INSTANTIATE_TEST_SUITE_P(Drivers, LineCloseTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Fossil" : "BuiltIn"; });

}  // namespace
