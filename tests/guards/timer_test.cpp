// The once-a-second timer on the fake clock: session clock and warnings,
// the idle countdown, the carrier watch, midnight and long pauses.
#include "door/guards/timer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "door/bbs/line_drivers.h"
#include "door/core/line_primitives.h"
#include "door/core/terminal.h"
#include "platform/fossil.h"
#include "platform/uart.h"
#include "tests/support/harness.h"

namespace {

using End = qptest::Harness::End;

// Minutes and seconds are shown as one sum, so a negative second_count lowers the minutes in the
// field: 28 minutes and -181 seconds are 1680 - 181 = 1499 seconds, which is 24:59. A minute count
// of -1 gives the word instead, even with 59 in second_count.
TEST(TimeLeftText, FieldForms) {
  struct Case {
    int minutes, seconds;
    const char* text;
  } cases[] = {
      {45, 0, " 45:00"},
      {5, 7, "  5:07"},
      {120, 59, "120:59"},
      {0, 0, "  0:00"},
      {-1, 59, "Expired"},
      // Still being charged for a pause: the time really left.
      {28, -181, " 24:59"},
  };
  for (const Case& c : cases) {
    SessionClock t;
    t.minutes_left = c.minutes;
    t.second_count = c.seconds;
    EXPECT_EQ(TimeLeftText(t), c.text);
  }
}

// A line whose carrier the test switches, counting what the door asks of it.
struct FakeLine : platform::Line {
  // Tests flip this between ticks. The dtr flag below starts raised, so it reads false only once
  // the door has lowered it.
  bool carrier = true;
  bool dtr = true;
  int input_purges = 0, output_purges = 0;
  int Fd() const override { return -1; }
  std::string Read(size_t) override { return ""; }
  // The whole length counts as sent, so no output is left waiting on this line.
  size_t Write(std::string_view data) override { return data.size(); }
  bool Carrier() override { return carrier; }
  void SetDtr(bool on) override { dtr = on; }
  void PurgeInput() override { ++input_purges; }
  void PurgeOutput() override { ++output_purges; }
  void Drain() override {}
  void Close() override {}
};

// Ticks are made by hand: Tick moves the fake clock and then calls OnTimerTick itself, so a test
// decides how much time one tick sees. Start or StartOnFake has to come first, because s is null
// until Setup has run.
struct TimerTest : ::testing::Test {
  qptest::Harness h;
  Session* s = nullptr;
  // Not owned: it points at the device held by the session's line and is set anew by StartOnFake,
  // so it must not be used after that device is gone.
  FakeLine* fake = nullptr;

  // A caller's session of `minutes` on a socket to the scripted caller.
  void Start(int minutes) {
    h.ConnectCaller();
    Setup(minutes);
  }
  // The same on a line whose carrier the test controls.
  void StartOnFake(int minutes, bool fossil) {
    Setup(minutes);
    auto line = std::make_unique<FakeLine>();
    // Taken before the move, which leaves the local pointer empty.
    fake = line.get();
    s->line.device = std::move(line);
    s->line.port_number = 1;
    s->line.uart_base = platform::Uart::kCom1Base;
    qptest::Reconfigure(*s, [&](Configuration& config) { config.use_fossil = fossil; });
    if (fossil) {
      s->line.fossil = std::make_unique<platform::FossilDriver>();
      // FOSSIL ports are numbered from 0, so port_number 1 is port 0 here.
      s->line.fossil->AttachPort(0, *fake);
    } else {
      s->line.uart = std::make_unique<platform::Uart>(platform::Uart::kCom1Base, *fake);
      s->line.uart->Open(2400, {}, false);
    }
    // Comes last because the driver works on the FOSSIL or UART object made above; the one flag
    // picks the setting, the object and the driver, so the three agree.
    UseLineDriver(*s, fossil ? FossilLineDriver(*s) : UartLineDriver(*s));
  }
  void Setup(int minutes) {
    s = &h.NewSession();
    s->SetConfiguration(qptest::SmallConfig());
    s->limits.idle_seconds = 180;
    s->caller.first_name = "Mary";
    s->line.port_open = true;
    s->session_clock.minutes_left = minutes;
    // The first tick is measured from this moment, so a test that sets the clock must do it before
    // Start. The idle countdown is left alone here; tests that need one set it themselves.
    s->session_clock.last_tick = h.clock().SecondsSinceMidnight();
    s->session_clock.running = true;
  }
  void Tick(double seconds = 1) {
    h.clock().Advance(seconds);
    OnTimerTick(*s);
  }
  // Ticks until the session ends; the number of ticks it took.
  int TicksUntilEnd(int limit) {
    int n = 0;
    EXPECT_EQ(h.RunStep([&](Session&) {
      while (n < limit) {
        // Counted before the tick, because the end of the session leaves the loop from inside
        // Tick. A session that doesn't end gives back the limit itself.
        ++n;
        Tick();
      }
    }),
              End::kSessionEnd);
    return n;
  }
  // Index 71 is screen column 72, where the time-left field starts.
  std::string TimeField() { return h.console().screen().RowText(25).substr(71); }
};

// Each warning comes on the tick that takes a minute away, one second past the full minute: tick 1
// leaves 2:59, tick 61 leaves 1:59 and tick 121 leaves 0:59. Tick 180 shows 0:00, and it takes one
// more to reach -1 minutes.
TEST_F(TimerTest, ThreeMinuteSessionWarnsThenExpires) {
  Start(3);
  Tick();
  EXPECT_EQ(TimeField(), "  2:59");
  EXPECT_EQ(s->guards.pending_warning, "*** YOU HAVE 2 MINUTES LEFT! ***");
  for (int i = 2; i <= 60; ++i) Tick();
  EXPECT_EQ(TimeField(), "  2:00");
  Tick();
  EXPECT_EQ(s->guards.pending_warning, "*** YOU HAVE 1 MINUTE LEFT! ***");
  for (int i = 62; i <= 121; ++i) Tick();
  EXPECT_EQ(s->guards.pending_warning, "*** YOU HAVE LESS THAN A MINUTE LEFT! ***");
  for (int i = 122; i <= 180; ++i) Tick();
  EXPECT_EQ(TimeField(), "  0:00");
  Tick();
  EXPECT_EQ(TimeField(), "Expired");
  EXPECT_EQ(s->session_clock.minutes_left, -1);
  // The time-left field does not disturb the door's own colour and cursor.
  EXPECT_EQ(h.console().screen().row(), 1);
  EXPECT_EQ(h.console().screen().At(25, 72).attr, 0x06);

  // Nothing was shown to the caller during the ticks, and pending_warning holds a single text, so
  // the last warning has replaced the two before it.
  ShowPendingWarning(*s);
  EXPECT_EQ(h.CallerReceived(), "\r\n*** YOU HAVE LESS THAN A MINUTE LEFT! ***\r\n\r\n");
  EXPECT_EQ(s->guards.pending_warning, "");
  ShowPendingWarning(*s);  // shown once only
  // 2 + 41 + 4 characters: the same length as after the first call, so the second one sent
  // nothing.
  EXPECT_EQ(h.CallerReceived().size(), 47u);

  // Tick 181 marked the time as expired but left the session running; OutOfTime is what says
  // goodbye and ends it.
  EXPECT_EQ(h.RunStep(OutOfTime), End::kSessionEnd);
  EXPECT_NE(h.CallerReceived().find("\r\nSorry Mary, but you're out of time!\r\n"
                                    "\r\nReturning to Example BBS (10-20 seconds)...\r\n"),
            std::string::npos)
      << h.CallerReceived();
  EXPECT_NE(h.ReadFile("qpdoor.log").find("  Time limit exceeded!\r\n"), std::string::npos);
}

TEST_F(TimerTest, IdleCallerIsWarnedAt150SecondsAndLeftAt180) {
  Start(30);
  s->guards.idle_countdown = s->limits.idle_seconds;  // as the input routines start it
  const std::string warning =
      "\r\nPlease respond within 30 seconds or Qupido will call in the next patient!\a\a\r\n";
  int warned_at = 0;
  int ticks = 0;
  EXPECT_EQ(h.RunStep([&](Session&) {
    for (ticks = 1; ticks <= 200; ++ticks) {
      Tick();
      // Keeps the first tick at which the warning is found, since the received text still holds it
      // on later ticks. At tick 150 the countdown stands at 180 - 150 = 30.
      if (!warned_at && h.CallerReceived().find(warning) != std::string::npos) warned_at = ticks;
    }
  }),
            End::kSessionEnd);
  EXPECT_EQ(warned_at, 150);
  // The session ends inside Tick, before the loop's increment, so ticks still names the tick that
  // ended it.
  EXPECT_EQ(ticks, 180);
  EXPECT_NE(h.CallerReceived().find("\r\nNo keyboard response in 3 minutes!  Exiting...\r\n"),
            std::string::npos);
  EXPECT_NE(h.ReadFile("qpdoor.log").find("  Idle Disconnect!\r\n"), std::string::npos);
}

TEST_F(TimerTest, IdleCountdownHeldOffByOutputShellAndLongPauses) {
  Start(30);
  s->guards.idle_countdown = 1;
  // With output busy the countdown may reach 0 without a disconnect.
  s->term.output_busy = true;  // the XOFF wait of the output takes over at 0
  Tick();
  EXPECT_EQ(s->guards.idle_countdown, 0);
  s->term.output_busy = false;

  s->guards.idle_countdown = 100;
  s->sysop.in_shell = true;
  Tick();
  EXPECT_EQ(s->guards.idle_countdown, 100);
  s->sysop.in_shell = false;
  // A gap of ten seconds leaves the countdown untouched, while the nine seconds of the next tick
  // are taken off in full: 100 - 9 = 91.
  Tick(10);
  EXPECT_EQ(s->guards.idle_countdown, 100);
  Tick(9);
  EXPECT_EQ(s->guards.idle_countdown, 91);
  EXPECT_EQ(h.CallerReceived(), "");
}

// The tick with carrier between the two gaps must clear the count. Without that, the first tick of
// the second gap would be the third one lost and would end the call.
TEST_F(TimerTest, CarrierBackWithinTwoTicksKeepsTheCall) {
  for (bool fossil : {true, false}) {
    StartOnFake(30, fossil);
    fake->carrier = false;
    Tick();
    Tick();
    fake->carrier = true;
    Tick();
    fake->carrier = false;
    Tick();
    Tick();
    EXPECT_EQ(s->guards.lost_carrier_seconds, 2) << fossil;
    EXPECT_TRUE(s->line.port_open) << fossil;
    // FOSSIL buffers are purged on every tick without carrier.
    EXPECT_EQ(fake->input_purges, fossil ? 4 : 0);
    EXPECT_EQ(fake->output_purges, fossil ? 4 : 0);
  }
  EXPECT_EQ(h.LocalTranscript().find("Carrier dropped"), std::string::npos);
}

TEST_F(TimerTest, ThirdTickWithoutCarrierEndsTheSession) {
  struct Case {
    bool fossil, drop_dtr;
  } cases[] = {{true, false}, {true, true}, {false, false}, {false, true}};
  for (const Case& c : cases) {
    // The transcript runs on through all four cases, so each one looks only at what was added
    // after this point.
    const size_t shown = h.LocalTranscript().size();
    StartOnFake(30, c.fossil);
    qptest::Reconfigure(*s, [&](Configuration& config) { config.drop_dtr = c.drop_dtr; });
    fake->carrier = false;
    EXPECT_EQ(TicksUntilEnd(10), 3);
    // Local only, after the time-left fields of the three ticks.
    EXPECT_TRUE(h.LocalTranscript().substr(shown).ends_with(" 29:57\n*** Carrier dropped! ***\n\n"))
        << h.LocalTranscript().substr(shown);
    EXPECT_FALSE(s->session_clock.running);
    EXPECT_FALSE(s->line.port_open);
    // The line starts with DTR raised, so it must still be up unless the configuration asks for
    // the drop.
    EXPECT_EQ(fake->dtr, !c.drop_dtr) << c.fossil;
    // StartOnFake makes a Uart only in these cases; with FOSSIL there is none to ask.
    if (!c.fossil) {
      EXPECT_FALSE(s->line.uart->is_open());
    }
  }
  const std::string log = h.ReadFile("qpdoor.log");
  EXPECT_NE(log.find("  Carrier dropped!\r\n"), std::string::npos);
}

TEST_F(TimerTest, IgnoredCarrierAndLocalSessionsAreNotWatched) {
  for (int which = 0; which < 2; ++which) {
    StartOnFake(30, false);
    (which == 0 ? s->options.ignore_carrier : s->options.local_mode) = true;
    fake->carrier = false;
    // Five ticks are more than the three that end a watched session.
    for (int i = 0; i < 5; ++i) Tick();
    EXPECT_EQ(s->guards.lost_carrier_seconds, 0);
  }
}

// The ticks fall at 86399.5, 0.5, 1.5 and 2.5 seconds of the day. Adding a day's 86400 seconds
// once past midnight keeps the time rising, so four ticks charge four seconds.
TEST_F(TimerTest, MidnightPassesWithoutALostOrExtraMinute) {
  h.clock().SetTime(86400 - 1.5);
  Start(30);
  for (int i = 0; i < 4; ++i) Tick();
  EXPECT_EQ(TimeField(), " 29:56");
  EXPECT_EQ(s->session_clock.day_offset, 86400);
}

TEST_F(TimerTest, ClockSetBackChargesNothing) {
  h.clock().SetTime(12 * 3600.0);
  Start(30);
  Tick();
  h.clock().SetTime(11 * 3600.0 + 1);  // an hour back, as at the end of summer time
  // The jump back must not be taken for midnight, which would add a day and charge some 23 hours.
  // The next tick is then measured from the new time and charges one second as usual.
  OnTimerTick(*s);
  EXPECT_EQ(TimeField(), " 29:59");
  Tick();
  EXPECT_EQ(TimeField(), " 29:58");
  EXPECT_EQ(s->session_clock.day_offset, 0);
}

TEST_F(TimerTest, FiveMinutePauseIsChargedAMinuteATick) {
  Start(30);
  s->guards.idle_countdown = 180;
  Tick();
  Tick(300);
  EXPECT_EQ(s->guards.idle_countdown, 179);
  // The first tick leaves 29 minutes and 59 seconds. The pause makes the seconds 59 - 300 = -241,
  // and this tick moves just one minute over: 28 minutes and -181 seconds.
  EXPECT_EQ(s->session_clock.minutes_left, 28);
  EXPECT_EQ(TimeField(), " 24:59");
  // Each tick takes one second and moves one more minute over: the seconds go -122, -63, -4 and 55
  // while the minutes fall from 28 to 24. The field shows the true time throughout.
  for (int i = 0; i < 4; ++i) Tick();
  EXPECT_EQ(s->session_clock.minutes_left, 24);
  EXPECT_EQ(s->session_clock.second_count, 55);
  EXPECT_EQ(TimeField(), " 24:55");
  EXPECT_EQ(s->guards.idle_countdown, 175);
}

// The whole door: a three-minute console session waits at the main prompt
// past its time; the answer that finally comes ends it.
TEST(TimerSession, ExpiredTimeEndsTheSessionAtTheNextPrompt) {
  qptest::Harness h;
  Configuration c = qptest::SmallConfig();
  c.bbs_type = 0;
  // Longer than the 200 seconds of silence below, so that the time limit and not the idle limit
  // ends the session.
  c.idle_minutes = 10;
  h.Install(c);
  // The last line of the drop file gives the caller's three minutes.
  h.WriteFile("DORINFO1.DEF",
              "EXAMPLE BBS\r\nSAM\r\nSYSOP\r\nCOM0\r\n2400 BAUD,N,8,1\r\n0\r\nMARY\r\nJONES\r\n"
              "PARIS\r\n0\r\n50\r\n3\r\n");
  h.Answer("Would you like instructions ([Y],N)? ", "N\r");
  bool answered = false;
  double expired_at = 0;
  // A copy of the harness's own hook, which the next statement replaces. It is still called first,
  // so that the scripted answer to the instructions question is given.
  const std::function<bool()> harness_idle = h.clock().on_idle;
  h.clock().on_idle = [&] {
    if (harness_idle()) return true;
    const std::string field = h.console().screen().RowText(25);
    if (!expired_at && field.find("Expired") != std::string::npos) expired_at = h.clock().elapsed();
    // The reply is held back until well after the time has run out, and is typed once.
    if (answered || h.clock().elapsed() < 200) return false;
    answered = true;
    h.SysopTypes("?\r");
    return true;
  };
  EXPECT_EQ(h.Run(""), End::kSessionEnd) << h.last_error();
  EXPECT_TRUE(answered);
  EXPECT_GE(expired_at, 180);
  EXPECT_LT(expired_at, 183);
  EXPECT_NE(h.LocalTranscript().find("Sorry Mary, but you're out of time!"), std::string::npos)
      << h.LocalTranscript();
  EXPECT_NE(h.ReadFile("qpdoor.log").find("  Time limit exceeded!\r\n"), std::string::npos);
}

}  // namespace
