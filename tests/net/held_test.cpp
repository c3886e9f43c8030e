// Deltas that come before the listing they build on (binkd sends an
// outbox's files in an order of its own): held back with no store changed,
// applied as soon as their base has been, whatever the order of arrival.
#include "tools/qpnet/held.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "shared/net/store.h"
#include "tests/net/board_fixture.h"
#include "tests/support/faults.h"

namespace qptest {
namespace {

using qpnet::Imported;

std::string ReadPath(const std::string& path) {
  platform::RealFiles root("/");
  return root.ReadAll(path);
}

std::vector<std::string> Names(platform::Files& files) {
  std::vector<std::string> out;
  const auto s = LoadStore(files, *ParseAddress("21:1/101"), nullptr);
  if (!s) return out;
  for (size_t i = 0; i < s->size(); ++i) out.push_back(s->User(i).TrimmedName());
  return out;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

size_t Held(NetBoard& b) { return qpnet::HeldDeltas(*b.ctx, *ParseAddress("21:1/101")).size(); }

// A's full listing and two deltas after it, as files, and what a board
// holds of A after each (in order).
struct HeldBack : ::testing::Test {
  NetBoard a;
  std::vector<std::string> files;
  std::vector<std::vector<std::string>> after;
  void SetUp() override {
    a.Init("21:1/101", "Dark Star", {"21:1/100", "21:1/102"});
    const int leo = a.Add("Leo Martin", "B  C  AB ", "AB C  A  ", true);
    a.Add("Mia Wong", "C  A  D  ", "         ", true);
    files.push_back(Export());
    after.push_back({"Leo Martin", "Mia Wong"});
    a.Add("Ned Stone", "A  B  C  ", "A  B  C  ", true);
    files.push_back(Export());
    after.push_back({"Leo Martin", "Mia Wong", "Ned Stone"});
    a.SetListed(leo, false);
    files.push_back(Export());
    after.push_back({"Mia Wong", "Ned Stone"});
    const auto queued = a.Queued("21:1/102");
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(queued[0].substr(queued[0].size() - 4), ".qpl");
    EXPECT_EQ(queued[1].substr(queued[1].size() - 4), ".qpd");
    EXPECT_EQ(queued[2].substr(queued[2].size() - 4), ".qpd");
  }
  std::string Export() {
    a.now += 3600;
    qpnet::Export(*a.ctx);
    return ReadPath(a.Queued("21:1/102").back());
  }
  // A receiver of A's, with the files in its inbound.
  void Receiver(NetBoard& b, const char* address, const std::vector<std::string>& links) {
    b.Init(address, "Blue Moon", links);
    b.Trust(a);
    for (size_t i = 0; i < files.size(); ++i) b.h.WriteFile("in" + std::to_string(i), files[i]);
  }
};

TEST_F(HeldBack, EveryOrderOfArrivalEndsInTheSameStore) {
  std::vector<int> order{0, 1, 2};
  do {
    std::string shown;
    for (int i : order) shown += std::to_string(i);
    SCOPED_TRACE("order " + shown);
    NetBoard b;
    Receiver(b, "21:1/102", {"21:1/101"});
    // How far the chain is applied: a file is applied once all before it
    // in the chain have come.
    std::vector<bool> came(3, false);
    size_t applied = 0;
    for (int i : order) {
      came[i] = true;
      const size_t before = applied;
      while (applied < 3 && came[applied]) ++applied;
      const Imported r = b.ImportListing(b.h.dir() + "/in" + std::to_string(i));
      EXPECT_EQ(r, applied > before ? Imported::kAccepted : Imported::kHeld) << b.log.back();
      EXPECT_EQ(Names(b.h.files()), applied ? after[applied - 1] : std::vector<std::string>{});
      EXPECT_EQ(Held(b), static_cast<size_t>(std::count(came.begin(), came.end(), true)) - applied);
    }
    EXPECT_EQ(b.ListGenerations(), 1u);
    const std::string log = b.h.ReadFile(kNetLogName);
    EXPECT_EQ(log.find("refused"), std::string::npos) << log;
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(HeldBack, AHubPassesAHeldDeltaOnOnlyOnceItIsApplied) {
  NetBoard hub, c;
  Receiver(hub, "21:1/100", {"21:1/101", "21:1/103"});
  c.Init("21:1/103", "Red Sun", {"21:1/100"});
  c.Trust(a);
  const auto from = ParseAddress("21:1/101");
  EXPECT_EQ(hub.ImportListing(hub.h.dir() + "/in2", from), Imported::kHeld);
  EXPECT_EQ(hub.ImportListing(hub.h.dir() + "/in1", from), Imported::kHeld);
  EXPECT_TRUE(c.Queued("21:1/100").empty());
  EXPECT_TRUE(hub.Queued("21:1/103").empty()) << "nothing passed on before it is applied";
  EXPECT_EQ(hub.ImportListing(hub.h.dir() + "/in0", from), Imported::kAccepted);
  EXPECT_EQ(Names(hub.h.files()), after[2]);
  const auto queued = hub.Queued("21:1/103");
  ASSERT_EQ(queued.size(), 3u);
  EXPECT_TRUE(hub.Queued("21:1/101").empty());
  // C takes them in the order binkd happens to send them: the last first.
  for (auto q = queued.rbegin(); q != queued.rend(); ++q) c.ImportListing(*q);
  EXPECT_EQ(Names(c.h.files()), after[2]);
  EXPECT_EQ(Held(c), 0u);
  // Each once, with the board it came from still not sent it back.
  EXPECT_EQ(Count(hub.h.ReadFile(kNetLogName), "passed on to 21:1/103"), 3u);
}

TEST_F(HeldBack, HowManyWaitIsBoundedAndTheNextFullListingHealsTheRest) {
  // Deltas on deltas (nothing changed), more than are held for one board.
  std::vector<std::string> deltas;
  for (size_t i = 0; i < qpnet::kMaxHeldDeltas + 1; ++i) deltas.push_back(Export());
  NetBoard b;
  Receiver(b, "21:1/102", {"21:1/101"});
  for (size_t i = 0; i < deltas.size(); ++i) {
    b.h.WriteFile("delta", deltas[i]);
    const Imported r = b.ImportListing(b.h.dir() + "/delta");
    EXPECT_EQ(r, i < qpnet::kMaxHeldDeltas ? Imported::kHeld : Imported::kRefused) << i;
  }
  EXPECT_NE(b.log.back().find("64 deltas of 21:1/101 wait for their base already"),
            std::string::npos)
      << b.log.back();
  EXPECT_TRUE(Names(b.h.files()).empty());
  // The base of the first comes: every held one follows it, in order.
  for (size_t i = 0; i < files.size(); ++i)
    EXPECT_EQ(b.ImportListing(b.h.dir() + "/in" + std::to_string(i)), Imported::kAccepted);
  EXPECT_EQ(Names(b.h.files()), after[2]);
  EXPECT_EQ(LoadStore(b.h.files(), *ParseAddress("21:1/101"), nullptr)->header.sequence,
            static_cast<uint64_t>(a.now - 3600))
      << "at the last held one; the refused one is lost";
  EXPECT_EQ(Held(b), 0u);
}

TEST_F(HeldBack, AKillAtAnyChangeWhileHoldingOrApplyingLeavesAWholeStore) {
  bool finished = false;
  long kills = 0;
  for (long n = 1; !finished && n < 200; ++n, ++kills) {
    SCOPED_TRACE("killed at change " + std::to_string(n));
    NetBoard r;
    Receiver(r, "21:1/102", {"21:1/101"});
    ASSERT_EQ(r.ImportListing(r.h.dir() + "/in0"), Imported::kAccepted);
    FaultFiles faults(r.h.files());
    faults.KillAtChange(n);
    r.UseFiles(faults);
    try {
      r.ImportListing(r.h.dir() + "/in2");  // held
      r.ImportListing(r.h.dir() + "/in1");  // applied, and the held one after it
    } catch (const std::exception&) {
    }
    finished = !faults.killed();
    r.UseFiles(r.h.files());
    const auto now = Names(r.h.files());
    EXPECT_TRUE(now == after[0] || now == after[1] || now == after[2]) << now.size();
    // binkd hands them over again: whatever the kill left, the end is A's
    // latest.
    r.ImportListing(r.h.dir() + "/in2");
    r.ImportListing(r.h.dir() + "/in1");
    EXPECT_EQ(Names(r.h.files()), after[2]);
    EXPECT_EQ(Held(r), 0u) << r.h.ReadFile(kNetLogName);
    EXPECT_LE(r.ListGenerations(), 2u);
  }
  EXPECT_TRUE(finished);
  EXPECT_GE(kills, 20) << "the held file, and two generations of five files and a pointer each";
}

}  // namespace
}  // namespace qptest
