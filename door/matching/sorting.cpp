#include "door/matching/sorting.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "door/matching/scoring.h"

namespace {

// Entry i goes behind entry j when it ranks lower: smaller "Match to you",
// or equal and smaller "You to them".
bool RanksLower(const MatchLists& l, int i, int j) {
  if (l.match_to_you[i] < l.match_to_you[j]) return true;
  return l.match_to_you[i] == l.match_to_you[j] && l.you_to_them[i] < l.you_to_them[j];
}

// A float as an unsigned integer of the same order (NaN aside, which the
// scores never hold); -0 and +0, equal as floats, get the same key.
uint32_t OrderedBits(float f) {
  if (f == 0) f = 0;
  const uint32_t u = std::bit_cast<uint32_t>(f);
  return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
}

struct PackedEntry {
  int16_t record;
  float match_to_you, you_to_them;
  int32_t remote;
};

// A score as a whole number of hundredths in 16 bits, when it is exactly
// one (every percentage the scoring gives, and -1): the order of the
// numbers is the order of the floats, equal numbers for equal floats.
bool Hundredths(float f, uint32_t& out) {
  if (!(f >= -300.0f && f <= 300.0f)) return false;
  const long k = std::lround(static_cast<double>(f) * 100);
  if (static_cast<float>(k / 100.0) != f) return false;
  out = static_cast<uint32_t>(k + 32768);
  return true;
}

// The passes of one gap, made at once. A pass compares the neighbours of
// each chain (entries a gap apart) in order and exchanges a pair whose
// first ranks lower: a bubble pass of that chain, and pairs of two chains
// never touch. Repeated until a pass exchanges nothing, such passes leave
// each chain sorted with equal entries in their order (an exchange needs
// "lower"), and every pass moves each entry that has lower-ranking entries
// in front of it one place forward. So the chains are insertion sorted,
// equal entries never passing each other, and the passes are one more
// than the farthest any entry moved: the procedure's order and pass count
// in time of the entries and their moves, not the entries times the passes.

// The entry k, e put into its chain from the free place j, the entries
// that rank lower moving up behind it; returns how far it moved.
template <typename Key, typename Entry>
__attribute__((always_inline)) inline int Place(Key* key, Entry* entry, int j, int gap, Key k,
                                                Entry e) {
  int moved = 0;
  for (; j >= gap && key[j - gap] < k; j -= gap, ++moved) {
    key[j] = key[j - gap];
    entry[j] = entry[j - gap];
  }
  key[j] = k;
  entry[j] = e;
  return moved;
}

// Entry i inserted into its chain; returns how far it moved.
template <typename Key, typename Entry>
__attribute__((always_inline)) inline int InsertOne(Key* key, Entry* entry, int i, int gap) {
  // Most entries stay: nothing to store then.
  if (!(key[i - gap] < key[i])) return 0;
  return Place(key, entry, i, gap, key[i], entry[i]);
}

template <typename Key, typename Entry>
int PassesOfGap(Key* key, Entry* entry, int gap, int count) {
  int farthest = 0;
  for (int i = gap; i < count; ++i) farthest = std::max(farthest, InsertOne(key, entry, i, gap));
  return farthest + 1;
}

// The same on 32-bit keys and indices, L neighbouring entries at a time in
// vector registers: at a gap of L or more they belong to L different chains
// and all they are compared with lies before them.
using Keys4 = int32_t __attribute__((vector_size(16)));
using Keys8 = int32_t __attribute__((vector_size(32)));

template <typename Keys>
__attribute__((always_inline)) inline bool AnyLane(const Keys& v) {
  uint64_t lanes[sizeof(Keys) / sizeof(uint64_t)];
  std::memcpy(lanes, &v, sizeof lanes);
  uint64_t set = 0;
  for (uint64_t x : lanes) set |= x;
  return set != 0;
}

template <typename Keys>
__attribute__((always_inline)) inline void Load(Keys& v, const int32_t* at) {
  std::memcpy(&v, at, sizeof v);
}

template <typename Keys>
__attribute__((always_inline)) inline int PassesOfGapVector(int32_t* key, int32_t* at, int gap,
                                                            int count) {
  constexpr int L = sizeof(Keys) / sizeof(int32_t);
  if (gap < L) return PassesOfGap(key, at, gap, count);
  int farthest = 0;
  int i = gap;
  for (; i + L <= count; i += L) {
    Keys k, lower;
    Load(k, key + i);
    Load(lower, key + i - gap);
    lower = lower < k;
    // Most entries are in place once the list is nearly sorted.
    if (!AnyLane(lower)) continue;
    Keys e;
    Load(e, at + i);
    Keys active = k == k;
    int hole = i, moved = 0;
    for (;;) {
      // Moving lanes take the entry a gap before; stopping lanes their own.
      const int from = hole - gap;
      Keys old_k, old_e, from_k, from_e;
      Load(old_k, key + hole);
      Load(old_e, at + hole);
      if (AnyLane(lower)) {
        Load(from_k, key + from);
        Load(from_e, at + from);
      } else {
        from_k = from_e = k;
      }
      const Keys new_k = active ? (lower ? from_k : k) : old_k;
      const Keys new_e = active ? (lower ? from_e : e) : old_e;
      std::memcpy(key + hole, &new_k, sizeof new_k);
      std::memcpy(at + hole, &new_e, sizeof new_e);
      if (!AnyLane(lower)) break;
      ++moved;
      active = lower;
      hole = from;
      const int next = hole - gap;
      if (next >= 0) {
        Keys next_k;
        Load(next_k, key + next);
        lower = active & (next_k < k);
        continue;
      }
      if (next + L - 1 < 0) {
        // Every lane is at the head of its chain.
        lower = k != k;
        continue;
      }
      // Some lanes at their chain's head, some not: one by one.
      int32_t lane_k[L], lane_e[L], lane_on[L];
      std::memcpy(lane_k, &k, sizeof lane_k);
      std::memcpy(lane_e, &e, sizeof lane_e);
      std::memcpy(lane_on, &active, sizeof lane_on);
      const int so_far = moved;
      for (int l = 0; l < L; ++l) {
        if (lane_on[l])
          moved = std::max(moved, so_far + Place(key, at, hole + l, gap, lane_k[l], lane_e[l]));
      }
      break;
    }
    farthest = std::max(farthest, moved);
  }
  for (; i < count; ++i) farthest = std::max(farthest, InsertOne(key, at, i, gap));
  return farthest + 1;
}

using GapPasses = int (*)(int32_t*, int32_t*, int, int);

int GapPassesBaseline(int32_t* key, int32_t* at, int gap, int count) {
  return PassesOfGapVector<Keys4>(key, at, gap, count);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) int GapPassesAvx2(int32_t* key, int32_t* at, int gap, int count) {
  return gap >= 8 ? PassesOfGapVector<Keys8>(key, at, gap, count)
                  : PassesOfGapVector<Keys4>(key, at, gap, count);
}
#endif

// Eight lanes where the processor has them.
GapPasses BestGapPasses() {
#if defined(__x86_64__) && defined(__GNUC__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return GapPassesAvx2;
#endif
  return GapPassesBaseline;
}

// The procedure's gaps, after_pass run once for every pass it makes.
template <typename F>
int SortByGaps(int count, const std::function<void()>& after_pass, F&& passes_of_gap) {
  int passes = 0;
  int gap = count;
  do {
    gap = (gap + 1) / 2;
    const int made = passes_of_gap(gap);
    passes += made;
    if (after_pass) {
      for (int p = 0; p < made; ++p) after_pass();
    }
  } while (gap > 1);
  return passes;
}

int SortKeys(std::vector<int32_t>& keys, std::vector<int32_t>& index, int count,
             const std::function<void()>& after_pass) {
  static const GapPasses best = BestGapPasses();
  const GapPasses gap_passes = BaselineVectorsOnly() ? GapPassesBaseline : best;
  return SortByGaps(count, after_pass,
                    [&](int gap) { return gap_passes(keys.data(), index.data(), gap, count); });
}

}  // namespace

int SortMatchesPlain(MatchLists l, const std::function<void()>& after_pass) {
  if (l.count < 2) return 0;
  int passes = 0;
  int gap = l.count;
  do {
    gap = (gap + 1) / 2;
    bool exchanged;
    do {
      exchanged = false;
      for (int i = 1; i <= l.count - gap; ++i) {
        const int j = i + gap;
        if (RanksLower(l, i, j)) {
          std::swap(l.record[i], l.record[j]);
          std::swap(l.match_to_you[i], l.match_to_you[j]);
          std::swap(l.you_to_them[i], l.you_to_them[j]);
          if (l.remote) std::swap((*l.remote)[i], (*l.remote)[j]);
          exchanged = true;
        }
      }
      ++passes;
      if (after_pass) after_pass();
    } while (exchanged);
  } while (gap > 1);
  return passes;
}

int SortMatchesPacked(MatchLists l, const std::function<void()>& after_pass) {
  if (l.count < 2) return 0;
  {
    std::vector<int32_t> keys(static_cast<size_t>(l.count)), index(static_cast<size_t>(l.count));
    bool fits = true;
    for (int i = 1; i <= l.count && fits; ++i) {
      uint32_t to_you = 0, to_them = 0;
      fits = Hundredths(l.match_to_you[i], to_you) && Hundredths(l.you_to_them[i], to_them);
      keys[static_cast<size_t>(i - 1)] =
          static_cast<int32_t>((to_you << 16 | to_them) ^ 0x80000000u);
      index[static_cast<size_t>(i - 1)] = i;
    }
    if (fits) {
      const int passes = SortKeys(keys, index, l.count, after_pass);
      auto permute = [&](auto& list) {
        auto old = list;
        for (int i = 1; i <= l.count; ++i)
          list[i] = old[static_cast<size_t>(index[static_cast<size_t>(i - 1)])];
      };
      permute(l.record);
      permute(l.match_to_you);
      permute(l.you_to_them);
      if (l.remote) permute(*l.remote);
      return passes;
    }
  }
  std::vector<uint64_t> key(static_cast<size_t>(l.count));
  std::vector<PackedEntry> e(static_cast<size_t>(l.count));
  for (int i = 1; i <= l.count; ++i) {
    key[static_cast<size_t>(i - 1)] =
        uint64_t{OrderedBits(l.match_to_you[i])} << 32 | OrderedBits(l.you_to_them[i]);
    e[static_cast<size_t>(i - 1)] = {l.record[i], l.match_to_you[i], l.you_to_them[i],
                                     l.remote ? (*l.remote)[i] : 0};
  }
  const int passes = SortByGaps(l.count, after_pass, [&](int gap) {
    return PassesOfGap(key.data(), e.data(), gap, l.count);
  });
  for (int i = 1; i <= l.count; ++i) {
    const PackedEntry& x = e[static_cast<size_t>(i - 1)];
    l.record[i] = x.record;
    l.match_to_you[i] = x.match_to_you;
    l.you_to_them[i] = x.you_to_them;
    if (l.remote) (*l.remote)[i] = x.remote;
  }
  return passes;
}
