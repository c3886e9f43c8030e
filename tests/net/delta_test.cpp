// Deltas between full listings: what changed goes on the wire, a receiver
// holding the base applies it in one step (or keeps what it has), and a
// board that joins a hub late catches up from the hub alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "shared/net/store.h"
#include "tests/net/board_fixture.h"
#include "tests/support/faults.h"

namespace qptest {
namespace {

std::string ReadPath(const std::string& path) {
  platform::RealFiles root("/");
  return root.ReadAll(path);
}

std::vector<std::string> Members(platform::Files& files, const std::string& origin) {
  std::vector<std::string> out;
  const auto s = LoadStore(files, *ParseAddress(origin), nullptr);
  if (!s) return out;
  for (size_t i = 0; i < s->size(); ++i)
    out.push_back(s->User(i).TrimmedName() + " " +
                  std::string(s->answers.substr(i * static_cast<size_t>(s->answer_length),
                                                static_cast<size_t>(s->answer_length))));
  return out;
}

struct Deltas : ::testing::Test {
  NetBoard a, b;
  int leo = 0, mia = 0;
  void SetUp() override {
    a.Init("21:1/101", "Dark Star", {"21:1/102"});
    b.Init("21:1/102", "Blue Moon", {"21:1/101"});
    b.Trust(a);
    leo = a.Add("Leo Martin", "B  C  AB ", "AB C  A  ", true, kNewMemberStatus, {"Sails"});
    mia = a.Add("Mia Wong", "C  A  D  ", "         ", true);
    a.Add("Ned Stone", "A  B  C  ", "A  B  C  ", true);
  }
  std::string Export() {
    a.now += 3600;
    qpnet::Export(*a.ctx);
    return a.Queued("21:1/102").back();
  }
  // A day's changes: Mia answers anew, Leo turns listing off, Ora joins.
  void ADay() {
    a.Add("Ora Quinn", "D  D  D  ", "D        ", true, kNewMemberStatus, {"New", "here"});
    a.SetListed(leo, false);
    auto f = a.files->Open(kAnswersFileName, platform::OpenMode::kReadWrite);
    f->WriteAt((mia - 1) * 18ull, "A  A  A  B  B  B  ");
  }
};

TEST_F(Deltas, OnlyWhatChangedIsSentAndTheStoreBecomesTheFullListingsOwn) {
  const std::string full = Export();
  ASSERT_TRUE(b.Import(full));
  ADay();
  const std::string delta = Export();
  EXPECT_EQ(delta.substr(delta.size() - 4), ".qpd");
  EXPECT_LT(ReadPath(delta).size(), ReadPath(full).size());
  ASSERT_TRUE(b.Import(delta));
  EXPECT_NE(b.log.back().find("2 members added or changed, 1 removed, now 3 members"),
            std::string::npos)
      << b.log.back();
  // What a board given only a full listing of the same moment holds.
  NetBoard c;
  c.Init("21:1/103", "Red Sun", {"21:1/101"});
  c.Trust(a);
  a.EveryListingFull();
  a.Init("21:1/101", "Dark Star", {"21:1/102", "21:1/103"});
  a.EveryListingFull();
  a.now += 3600;
  qpnet::Export(*a.ctx);
  ASSERT_TRUE(c.Import(a.Queued("21:1/103").back()));
  const auto expected = Members(c.h.files(), "21:1/101");
  ASSERT_EQ(expected.size(), 3u);
  EXPECT_EQ(Members(b.h.files(), "21:1/101"), expected);
  const auto store = LoadStore(b.h.files(), *ParseAddress("21:1/101"), nullptr);
  EXPECT_EQ(b.h.ReadFile(store->folder + "/qpprof.qp").substr(2, 3), "New");
  EXPECT_EQ(b.ListGenerations(), 1u);
}

// What a board keeps of a board's listings, less the deltas held back.
std::map<std::string, std::string> WithoutHeld(NetBoard& b) {
  auto files = b.StoreFiles();
  std::erase_if(files, [](const auto& f) { return f.first.rfind("qpnet/held/", 0) == 0; });
  return files;
}

TEST_F(Deltas, ADeltaWithoutItsBaseIsHeldBackLoggedAndChangesNoStore) {
  const std::string first = Export();
  ADay();
  const std::string second = Export();  // on the first, which b never had
  ASSERT_EQ(second.substr(second.size() - 4), ".qpd");
  EXPECT_EQ(b.ImportListing(second), qpnet::Imported::kHeld);
  EXPECT_NE(b.log.back().find("held back: delta"), std::string::npos) << b.log.back();
  EXPECT_NE(b.log.back().find("which this board does not have yet (it has none)"),
            std::string::npos)
      << b.log.back();
  EXPECT_TRUE(WithoutHeld(b).empty());
  EXPECT_EQ(LoadStore(b.h.files(), *ParseAddress("21:1/101"), nullptr), std::nullopt);
  // Holding an older store than the base is the same: kept as it was.
  NetBoard c;
  c.Init("21:1/103", "Red Sun", {"21:1/101"});
  c.Trust(a);
  const std::string first_bytes = ReadPath(first);
  c.h.WriteFile("first.qpl", first_bytes);
  ASSERT_TRUE(c.Import(c.h.dir() + "/first.qpl"));
  a.now += 3600;
  qpnet::Export(*a.ctx);  // a third, on the second
  const auto before = WithoutHeld(c);
  EXPECT_EQ(c.ImportListing(a.Queued("21:1/102").back()), qpnet::Imported::kHeld);
  EXPECT_EQ(WithoutHeld(c), before);
  EXPECT_NE(qpnet::Status(*c.ctx).find(", 1 delta held back"), std::string::npos);
  // The second never comes; the next full listing heals it, and the third
  // can then never apply: it goes.
  a.now += 7 * 86400;
  qpnet::Export(*a.ctx);
  EXPECT_TRUE(c.Import(a.Queued("21:1/102").back()));
  EXPECT_EQ(Members(c.h.files(), "21:1/101").size(), 3u);
  EXPECT_NE(c.log.back().find("dropped the held-back delta"), std::string::npos) << c.log.back();
  EXPECT_TRUE(c.StoreFiles() == WithoutHeld(c)) << "nothing held any more";
}

TEST_F(Deltas, ADeltaOnAnOlderListingThanTheStoreIsRefused) {
  // A that lost its state after its first listing: its next delta builds
  // on the first, while b already holds a later full listing.
  ASSERT_TRUE(b.Import(Export()));
  const std::string exported = a.h.ReadFile("qpnet/exported.qpl"),
                    full = a.h.ReadFile("qpnet/full.seq");
  const std::string config = a.h.ReadFile(kNetConfigName);
  a.EveryListingFull();
  ASSERT_TRUE(b.Import(Export()));
  a.h.WriteFile(kNetConfigName, config);
  a.h.WriteFile("qpnet/exported.qpl", exported);
  a.h.WriteFile("qpnet/full.seq", full);
  ADay();
  const std::string delta = Export();
  ASSERT_EQ(delta.substr(delta.size() - 4), ".qpd");
  const auto before = b.StoreFiles();
  EXPECT_EQ(b.ImportListing(delta), qpnet::Imported::kRefused);
  EXPECT_NE(b.log.back().find("which this board does not have (it has "), std::string::npos)
      << b.log.back();
  EXPECT_EQ(b.StoreFiles(), before);
}

TEST_F(Deltas, AKillAtAnyChangeOfADeltaImportLeavesTheOldStoreOrTheNew) {
  const std::string full = ReadPath(Export());
  ADay();
  const std::string delta = ReadPath(Export());
  bool finished = false;
  long kills = 0;
  std::vector<std::string> old_members, new_members;
  for (long n = 1; !finished && n < 100; ++n, ++kills) {
    SCOPED_TRACE("killed at change " + std::to_string(n));
    NetBoard r;
    r.Init("21:1/102", "Blue Moon", {"21:1/101"});
    r.Trust(a);
    r.h.WriteFile("full.qpl", full);
    r.h.WriteFile("delta.qpd", delta);
    ASSERT_TRUE(r.Import(r.h.dir() + "/full.qpl"));
    old_members = Members(r.h.files(), "21:1/101");
    FaultFiles faults(r.h.files());
    faults.KillAtChange(n);
    r.UseFiles(faults);
    try {
      r.Import(r.h.dir() + "/delta.qpd");
    } catch (const std::exception&) {
    }
    finished = !faults.killed();
    r.UseFiles(r.h.files());
    const auto now = Members(r.h.files(), "21:1/101");
    if (now == old_members) {
      EXPECT_TRUE(r.Import(r.h.dir() + "/delta.qpd")) << "done again from the start";
    } else {
      EXPECT_FALSE(r.Import(r.h.dir() + "/delta.qpd")) << "already in";
    }
    if (new_members.empty()) new_members = Members(r.h.files(), "21:1/101");
    EXPECT_EQ(Members(r.h.files(), "21:1/101"), new_members);
    EXPECT_NE(now.size(), 0u);
    EXPECT_TRUE(now == old_members || now == new_members);
  }
  EXPECT_TRUE(finished);
  EXPECT_NE(old_members, new_members);
  EXPECT_GE(kills, 8);
}

TEST(LateJoiner, ABoardThatJoinsTheHubCatchesUpFromTheHubAlone) {
  NetBoard a, hub, c, d;
  a.Init("21:1/101", "Dark Star", {"21:1/100"});
  hub.Init("21:1/100", "The Hub", {"21:1/101", "21:1/103"});
  c.Init("21:1/103", "Blue Moon", {"21:1/100"});
  for (NetBoard* b : {&hub, &c, &d}) b->Trust(a);
  a.Add("Leo Martin", "B  C  AB ", "AB C  A  ", true);
  const int mia = a.Add("Mia Wong", "C  A  D  ", "         ", true);
  // A full listing and two deltas reach the hub (and C through it).
  for (int day = 0; day < 3; ++day) {
    if (day == 1) a.Add("Ned Stone", "A  B  C  ", "A  B  C  ", true);
    if (day == 2) a.SetListed(mia, false);
    a.now += 86400;
    qpnet::Export(*a.ctx);
    ASSERT_TRUE(hub.Import(a.Queued("21:1/100").back(), ParseAddress("21:1/101")));
  }
  for (const std::string& f : hub.Queued("21:1/103")) ASSERT_TRUE(c.Import(f));
  // D joins: the hub's sysop adds the link; A does nothing more.
  d.Init("21:1/104", "Red Sun", {"21:1/100"});
  d.Trust(hub);
  hub.Init("21:1/100", "The Hub", {"21:1/101", "21:1/103", "21:1/104"});
  hub.now += 3600;
  qpnet::Export(*hub.ctx);
  const auto queued = hub.Queued("21:1/104");
  ASSERT_EQ(queued.size(), 4u) << "A's full listing, its two deltas, the hub's own";
  for (const std::string& f : queued) EXPECT_TRUE(d.Import(f)) << d.log.back();
  EXPECT_EQ(Members(d.h.files(), "21:1/101"), Members(c.h.files(), "21:1/101"));
  EXPECT_EQ(Members(d.h.files(), "21:1/101").size(), 2u);
  EXPECT_EQ(LoadStore(d.h.files(), *ParseAddress("21:1/101"), nullptr)->header.sequence,
            LoadStore(c.h.files(), *ParseAddress("21:1/101"), nullptr)->header.sequence);
  // Once caught up, a link is not sent it all again.
  hub.now += 3600;
  qpnet::Export(*hub.ctx);
  EXPECT_EQ(hub.Queued("21:1/104").size(), 5u);
}

}  // namespace
}  // namespace qptest
