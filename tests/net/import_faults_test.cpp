// A kill at every change an import makes leaves the old store or the new
// one, never a mix; and a hub passes each listing on exactly once.
#include <gtest/gtest.h>

#include "shared/net/store.h"
#include "tests/net/board_fixture.h"
#include "tests/support/faults.h"

namespace qptest {
namespace {

// Repeats one import on a fresh board, killing it at its first file change, then at its second,
// and so on until a run gets through. After each run a reader must find one whole store, told
// apart by its sequence number, and a further import must either complete the work or be refused
// as a repeat. The hub test follows a listing through a middle board and compares the queues of
// its two links. ReadPath takes absolute paths because the listings lie in different boards'
// folders.
std::string ReadPath(const std::string& path) {
  platform::RealFiles root("/");
  return root.ReadAll(path);
}

std::vector<std::string> Names(const RemoteStore& s) {
  std::vector<std::string> names;
  for (size_t i = 0; i < s.size(); ++i) names.push_back(s.User(i).TrimmedName());
  return names;
}

TEST(ImportFaults, AKillAtAnyChangeLeavesTheOldStoreOrTheNew) {
  NetBoard a;
  a.Init("21:1/101", "Dark Star", {"21:1/102"});
  const int leo =
      a.Add("Leo Martin", "B  C  AB ", "AB C  A  ", true, kNewMemberStatus, {"Old profile"});
  a.Add("Mia Wong", "C  A  D  ", "         ", true);
  qpnet::Export(*a.ctx);
  const std::string first = ReadPath(a.Queued("21:1/102").back());
  a.SetListed(leo, false);
  a.Add("Ned Stone", "A  B  C  ", "A  B  C  ", true, kNewMemberStatus, {"New one", "two lines"});
  a.now += 86400;
  qpnet::Export(*a.ctx);
  const std::string second = ReadPath(a.Queued("21:1/102").back());
  const std::vector<std::string> old_names{"Leo Martin", "Mia Wong"},
      new_names{"Mia Wong", "Ned Stone"};
  const NetAddress origin = *ParseAddress("21:1/101");

  bool finished = false;
  long kills = 0;
  for (long n = 1; !finished && n < 100; ++n, ++kills) {
    SCOPED_TRACE("killed at change " + std::to_string(n));
    NetBoard b;
    b.Init("21:1/102", "Blue Moon", {"21:1/101"});
    b.Trust(a);
    b.h.WriteFile("first.qpl", first);
    b.h.WriteFile("second.qpl", second);
    ASSERT_TRUE(b.Import(b.h.dir() + "/first.qpl"));
    const auto old_store = LoadStore(b.h.files(), origin, nullptr);
    const std::string old_answers(old_store->answers);

    FaultFiles faults(b.h.files());
    faults.KillAtChange(n);
    b.UseFiles(faults);
    bool threw = false;
    try {
      b.Import(b.h.dir() + "/second.qpl");
    } catch (const std::exception&) {
      threw = true;
    }
    finished = !faults.killed();
    b.UseFiles(b.h.files());

    // What a door reading now finds: one whole store.
    std::string why;
    const auto store = LoadStore(b.h.files(), origin, &why);
    ASSERT_TRUE(store) << why;
    if (store->header.sequence == old_store->header.sequence) {
      EXPECT_EQ(Names(*store), old_names);
      EXPECT_EQ(store->answers, old_answers);
      EXPECT_TRUE(threw);
      // The interrupted import is done again from the start, and nothing
      // the killed one left stays beside the store.
      EXPECT_TRUE(b.Import(b.h.dir() + "/second.qpl"));
      EXPECT_EQ(b.ListGenerations(), 1u);
    } else {
      EXPECT_EQ(Names(*store), new_names);
      EXPECT_EQ(ReadPath(b.h.dir() + "/" + store->folder + "/qpprof.qp").substr(2, 7), "New one");
      // Already in: the same listing again is a repeat.
      EXPECT_FALSE(b.Import(b.h.dir() + "/second.qpl"));
    }
    const auto after = LoadStore(b.h.files(), origin, nullptr);
    ASSERT_TRUE(after);
    EXPECT_EQ(Names(*after), new_names);
    EXPECT_LE(b.ListGenerations(), 2u);
    // A door that read the old store before still reads it whole, though
    // its generation is gone from the disk.
    EXPECT_EQ(old_store->answers, old_answers);
    EXPECT_EQ(Names(*old_store), old_names);
  }
  EXPECT_TRUE(finished) << "the import never ran to its end";
  EXPECT_GE(kills, 8) << "five files of the new generation, the pointer, its rename, the log";
}

TEST(Hub, PassesANewListingOnToEveryOtherLinkOnce) {
  NetBoard a, hub, c;
  a.Init("21:1/101", "Dark Star", {"21:1/100"});
  hub.Init("21:1/100", "The Hub", {"21:1/101", "21:1/103"});
  c.Init("21:1/103", "Blue Moon", {"21:1/100"});
  hub.Trust(a);
  hub.Trust(c);
  a.Add("Leo Martin", "B  C  AB ", "AB C  A  ", true);
  qpnet::Export(*a.ctx);
  const std::string sent = a.Queued("21:1/100").back();

  ASSERT_TRUE(hub.Import(sent, ParseAddress("21:1/101")));
  ASSERT_EQ(hub.Queued("21:1/103").size(), 1u);
  // The bytes must be identical, because A's signature covers the listing's body and the hub
  // cannot sign for A.
  EXPECT_EQ(ReadPath(hub.Queued("21:1/103")[0]), ReadPath(sent));
  EXPECT_TRUE(hub.Queued("21:1/101").empty()) << "not back to where it came from";
  // The same listing again, by another way: refused, and not passed on.
  EXPECT_FALSE(hub.Import(sent, ParseAddress("21:1/103")));
  EXPECT_EQ(hub.Queued("21:1/103").size(), 1u);
  EXPECT_TRUE(hub.Queued("21:1/101").empty());
}

}  // namespace
}  // namespace qptest
