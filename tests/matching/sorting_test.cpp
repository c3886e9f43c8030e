#include "door/matching/sorting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "door/matching/scoring.h"

namespace {

struct Lists {
  std::vector<int16_t> record{0};
  std::vector<float> mty{0}, ytt{0};
  void Add(float m, float y) {
    record.push_back(static_cast<int16_t>(record.size()));
    mty.push_back(m);
    ytt.push_back(y);
  }
  MatchLists View() { return {record, mty, ytt, static_cast<int>(record.size()) - 1}; }
};

TEST(SortMatches, DescendingByMatchToYouThenYouToThemWithMinusOneLast) {
  Lists l;
  l.Add(50, -1);
  l.Add(80, 20);
  l.Add(80, 30);
  l.Add(50, 40);
  l.Add(80, -1);
  SortMatchesPlain(l.View());
  EXPECT_EQ(l.record, (std::vector<int16_t>{0, 3, 2, 5, 4, 1}));
}

TEST(SortMatches, ExchangeOrderDecidesFullTies) {
  // The gap-2 exchange carries entry 1 behind its twin, entry 2: a stable
  // sort would give 3, 1, 2.
  Lists l;
  l.Add(10, 0);
  l.Add(10, 0);
  l.Add(20, 0);
  int dots = 0;
  EXPECT_EQ(SortMatchesPlain(l.View(), [&] { ++dots; }), 3);
  EXPECT_EQ(dots, 3);
  EXPECT_EQ(l.record, (std::vector<int16_t>{0, 3, 2, 1}));
}

TEST(SortMatches, ShortListsAreLeftAlone) {
  Lists l;
  EXPECT_EQ(SortMatchesPlain(l.View()), 0);
  l.Add(1, 1);
  EXPECT_EQ(SortMatchesPacked(l.View()), 0);
}

// The packed sort must make exactly the plain procedure's exchanges: same
// final order (ties included) and same number of passes.
TEST(SortMatches, PackedSortIsTheSameProcedure) {
  std::mt19937 rng(1992);
  const std::vector<float> values = {
      MatchPercentage(1, 3), MatchPercentage(2, 3), 100.0f, MatchPercentage(1, 200), 50.0f, -1.0f};
  for (int round = 0; round < 400; ++round) {
    const int n = round < 390 ? static_cast<int>(rng() % 300) : 5000;
    // Few distinct values so that most entries tie in one or both keys.
    const size_t distinct = 1 + rng() % values.size();
    Lists a;
    // Every fourth round with many distinct scores, so that entries move far.
    const bool wide = round % 4 == 0;
    auto score = [&] {
      return wide ? MatchPercentage(1 + static_cast<int>(rng() % 97), 97)
                  : values[rng() % distinct];
    };
    for (int i = 0; i < n; ++i) {
      const float m = score();
      a.Add(m == -1 ? 100.0f : m, score());
    }
    Lists b = a;
    int plain_dots = 0, packed_dots = 0;
    const int plain = SortMatchesPlain(a.View(), [&] { ++plain_dots; });
    const int packed = SortMatchesPacked(b.View(), [&] { ++packed_dots; });
    ASSERT_EQ(plain, packed) << "n=" << n;
    ASSERT_EQ(plain_dots, packed_dots) << "n=" << n;
    ASSERT_EQ(a.record, b.record) << "n=" << n;
    ASSERT_EQ(a.mty, b.mty);
    ASSERT_EQ(a.ytt, b.ytt);
  }
}

// Scores that are no whole number of hundredths (a damaged or foreign
// listing's), and -0 beside 0, go the packed entries' way; the remote
// numbers travel with their entries either way.
TEST(SortMatches, PackedSortOnAnyScoresAndRemoteNumbers) {
  std::mt19937 rng(7);
  const std::vector<std::vector<float>> sets = {
      {MatchPercentage(1, 3), 0.0f, -0.0f, 100.0f, -1.0f},
      {1.0f / 3, 0.125f, -0.0f, 0.0f, 1e-7f, 12.5f},
  };
  for (const auto& values : sets) {
    for (int round = 0; round < 100; ++round) {
      const int n = static_cast<int>(rng() % 400);
      Lists a;
      std::vector<int32_t> ra{0};
      for (int i = 0; i < n; ++i) {
        a.Add(values[rng() % values.size()], values[rng() % values.size()]);
        ra.push_back(static_cast<int32_t>(rng()));
      }
      Lists b = a;
      std::vector<int32_t> rb = ra;
      MatchLists va = a.View(), vb = b.View();
      va.remote = &ra;
      vb.remote = &rb;
      ASSERT_EQ(SortMatchesPlain(va), SortMatchesPacked(vb));
      ASSERT_EQ(a.record, b.record);
      ASSERT_EQ(ra, rb);
      for (int i = 1; i <= n; ++i) {
        ASSERT_EQ(std::signbit(a.mty[i]), std::signbit(b.mty[i]));
        ASSERT_EQ(std::signbit(a.ytt[i]), std::signbit(b.ytt[i]));
      }
    }
  }
}

// The baseline vector code (where the processor has wider vectors, it is
// otherwise never run here) makes the same passes and exchanges.
TEST(SortMatches, BaselineVectorsMakeTheSameExchanges) {
  UseBaselineVectorsOnly(true);
  std::mt19937 rng(5);
  const std::vector<float> values = {MatchPercentage(1, 3), MatchPercentage(2, 3), 100.0f, 50.0f,
                                     -1.0f};
  for (int round = 0; round < 60; ++round) {
    const int n = static_cast<int>(rng() % (round < 50 ? 300 : 5000));
    Lists a;
    for (int i = 0; i < n; ++i) a.Add(values[rng() % values.size()], values[rng() % values.size()]);
    Lists b = a;
    ASSERT_EQ(SortMatchesPlain(a.View()), SortMatchesPacked(b.View())) << "n=" << n;
    ASSERT_EQ(a.record, b.record) << "n=" << n;
  }
  UseBaselineVectorsOnly(false);
}

}  // namespace
