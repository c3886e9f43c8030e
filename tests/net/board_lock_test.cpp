// Two qpnet runs on one board at once: binkd starts an import for every
// file of every session, its sessions run side by side, and cron's export
// may come meanwhile. The second run waits until the first is through.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/net/board_fixture.h"
#include "tests/support/faults.h"

namespace qptest {
namespace {

std::string ReadPath(const std::string& path) {
  platform::RealFiles root("/");
  return root.ReadAll(path);
}

// A qpnet run of its own on a board's folder (another process, as far as
// the locks go), started in a thread; it tells when it waits on a lock.
class OtherRun {
 public:
  explicit OtherRun(NetBoard& board) : real_(board.h.dir()), files_(real_) {
    files_.on_lock_wait = [this](const std::string&) { Signal(waited_); };
    ctx_ = std::make_unique<qpnet::Context>(qpnet::Context{
        files_, board.h.dir(), [&board] { return board.now; }, [](const std::string&) {}});
  }
  ~OtherRun() {
    if (thread_.joinable()) thread_.join();
  }
  // Starts run and returns once it is through or waits on a lock; true
  // when it got through.
  bool Start(std::function<void(qpnet::Context&)> run) {
    thread_ = std::thread([this, run = std::move(run)] {
      run(*ctx_);
      Signal(done_);
    });
    std::unique_lock<std::mutex> g(m_);
    cv_.wait(g, [this] { return done_ || waited_; });
    return done_;
  }
  void Finish() { thread_.join(); }

 private:
  void Signal(bool& flag) {
    std::lock_guard<std::mutex> g(m_);
    flag = true;
    cv_.notify_all();
  }
  platform::RealFiles real_;
  FaultFiles files_;
  std::unique_ptr<qpnet::Context> ctx_;
  std::thread thread_;
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false, waited_ = false;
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
