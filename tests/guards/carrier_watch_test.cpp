// The carrier watch goes on whatever the door is waiting for: a caller who
// holds the output with XOFF and then hangs up, a wall clock set back.
#include <gtest/gtest.h>

#include <functional>

#include "tests/faults/scenario.h"
#include "tests/support/harness.h"

namespace {

using Harness = qptest::Harness;

struct CarrierWatch : ::testing::Test {
  Harness h;
  double hung_up_at = -1;

  void SetUp() override {
    Configuration c = qptest::SmallConfig();
    c.idle_minutes = 1;  // minute
    h.Install(c);
    faults::AddMembers(h);
    h.WriteFile("CALLINFO.BBS", faults::Callinfo("mary jones"));
    h.ConnectCaller();
    h.clock().give_up_after = 600;
    h.Answer("([Y],N)? ", "N\r");
  }

  // Runs the session; `act` is asked at every idle moment after the main
  // prompt appeared, with the fake seconds since then, and returns true
  // when it hung up.
  void RunUntilEnd(const std::function<bool(double)>& act) {
    double prompt_at = -1;
    h.OnPrompt("Qupido Command <", [&] { prompt_at = h.clock().elapsed(); });
    const std::function<bool()> harness_idle = h.clock().on_idle;
    h.clock().on_idle = [&] {
      if (harness_idle()) return true;
      if (prompt_at < 0 || hung_up_at >= 0) return false;
      if (!act(h.clock().elapsed() - prompt_at)) return false;
      hung_up_at = h.clock().elapsed();
      return true;
    };
    ASSERT_EQ(h.Run(""), Harness::End::kSessionEnd) << h.last_error();
    ASSERT_GE(hung_up_at, 0) << "never hung up";
  }

  void ExpectCarrierDroppedWithin(double seconds) {
    EXPECT_LE(h.clock().elapsed() - hung_up_at, seconds);
    EXPECT_NE(h.LocalTranscript().find("*** Carrier dropped! ***"), std::string::npos)
        << h.LocalTranscript();
    EXPECT_NE(h.ReadFile("qpdoor.log").find("  Carrier dropped!\r\n"), std::string::npos);
  }
};

// ^S at the prompt, then silence: the idle warning at 30 seconds left must
// wait for XON, but the timer whose output that is goes on ticking.
TEST_F(CarrierWatch, HangUpAfterXoffAndTheIdleWarningIsNoticed) {
  bool xoff_sent = false;
  RunUntilEnd([&](double since_prompt) {
    if (!xoff_sent) {
      xoff_sent = true;
      h.CallerTypes("\x13");
      return false;
    }
    if (since_prompt < 35) return false;  // past the warning at 30 s
    h.HangUp();
    return true;
  });
  ExpectCarrierDroppedWithin(4);
  EXPECT_EQ(h.LocalTranscript().find("XOFF Timeout"), std::string::npos);
}

// With XOFF and no hang-up the held warning ends in the XOFF time-out
// within the idle limit, not never.
TEST_F(CarrierWatch, XoffHeldThroughTheIdleWarningTimesOut) {
  h.OnPrompt("Qupido Command <", [&] { h.CallerTypes("\x13"); });
  ASSERT_EQ(h.Run(""), Harness::End::kSessionEnd) << h.last_error();
  EXPECT_NE(h.LocalTranscript().find("***  XOFF Timeout  ***"), std::string::npos)
      << h.LocalTranscript();
  EXPECT_NE(h.ReadFile("qpdoor.log").find("  XOFF Timeout!\r\n"), std::string::npos);
  EXPECT_LT(h.clock().elapsed(), 70);
}

// The wall clock set back two minutes (the monotonic clock runs on) at
// the prompt, then a hang-up: noticed on the third tick, not two minutes on.
TEST_F(CarrierWatch, ClockSetBackStillNoticesAHangUp) {
  RunUntilEnd([&](double since_prompt) {
    if (since_prompt < 2) return false;
    h.clock().SetTime(h.clock().SecondsSinceMidnight() - 120);
    h.HangUp();
    return true;
  });
  ExpectCarrierDroppedWithin(4);
}

}  // namespace
