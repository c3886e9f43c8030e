// Two qpnet runs on one board at once: binkd starts an import for every
// file of every session, its sessions run side by side, and cron's export
// may come meanwhile. The second run waits until the first is through.
#include <gtest/gtest.h>

#include "tests/net/board_fixture.h"
#include "tests/support/faults.h"
#include "tests/support/second_run.h"

namespace qptest {
namespace {

std::string ReadPath(const std::string& path) {
  platform::RealFiles root("/");
  return root.ReadAll(path);
}

// A qpnet run of its own on a board's folder (another process, as far as
// the locks go), in a thread of its own.
class OtherRun {
 public:
  explicit OtherRun(NetBoard& board) : real_(board.h.dir()), files_(real_), run_(files_) {
    ctx_ = std::make_unique<qpnet::Context>(qpnet::Context{
        files_, board.h.dir(), [&board] { return board.now; }, [](const std::string&) {}});
  }
  // Starts run and returns once it is through or waits on a lock; true
  // when it got through.
  bool Start(std::function<void(qpnet::Context&)> run) {
    return run_.Start([this, run = std::move(run)] { run(*ctx_); });
  }
  void Finish() { run_.Finish(); }

 private:
  platform::RealFiles real_;
  FaultFiles files_;
  std::unique_ptr<qpnet::Context> ctx_;
  SecondRun run_;
};

TEST(BoardLock, ARunWaitsForTheOneUnderWay) {
  NetBoard a, b, hub;
  a.Init("21:1/101", "Dark Star", {"21:1/100"});
  b.Init("21:1/102", "Blue Moon", {"21:1/100"});
  hub.Init("21:1/100", "The Hub", {"21:1/101", "21:1/102"});
  hub.Trust(a);
  hub.Trust(b);
  a.Add("Leo Martin", "B  C  AB ", "AB C  A  ", true);
  b.Add("Mia Wong", "C  A  D  ", "         ", true);
  qpnet::Export(*b.ctx);
  const std::string from_a = hub.h.dir() + "/a.qpl", from_b = hub.h.dir() + "/b.qpl";
  platform::RealFiles root("/");
  root.WriteAll(from_b, ReadPath(b.Queued("21:1/100").back()));

  struct Case {
    const char* what;
    std::function<void(qpnet::Context&)> second;
  };
  const Case cases[] = {
      {"an import of another board's listing",
       [&](qpnet::Context& c) { qpnet::Import(c, from_b, ParseAddress("21:1/102")); }},
      {"the hub's own export", [](qpnet::Context& c) { qpnet::Export(c); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    a.now += 3600;
    qpnet::Export(*a.ctx);
    root.WriteAll(from_a, ReadPath(a.Queued("21:1/100").back()));
    FaultFiles faults(hub.h.files());
    hub.UseFiles(faults);
    OtherRun other(hub);
    bool got_through = true, started = false;
    // The second run comes while the first writes the store of A's listing.
    faults.before_write = [&](const std::string& path, uint64_t, std::string_view) {
      if (started || path.find("qpnet/21.1.101/g") == std::string::npos) return;
      started = true;
      got_through = other.Start(k.second);
    };
    ASSERT_TRUE(hub.Import(from_a, ParseAddress("21:1/101")));
    other.Finish();
    hub.UseFiles(hub.h.files());
    EXPECT_TRUE(started);
    EXPECT_FALSE(got_through);
    std::string why;
    EXPECT_TRUE(LoadStore(hub.h.files(), *ParseAddress("21:1/101"), &why)) << why;
  }
  EXPECT_TRUE(LoadStore(hub.h.files(), *ParseAddress("21:1/102"), nullptr));
}

}  // namespace
}  // namespace qptest
