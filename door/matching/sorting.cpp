#include "door/matching/sorting.h"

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
  uint64_t key;  // "Match to you" high, "You to them" low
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

// The passes on one 32-bit key an entry (the two scores in hundredths,
// top bit flipped so that signed order is their order) beside the entry's
// index. At a gap of L or more, L neighbouring comparisons touch 2L
// different entries and none reads what another of them writes, so they
// are made at once, in vector registers; the exchanges are the
// procedure's, one by one. Returns whether the pass exchanged anything.
using Keys4 = int32_t __attribute__((vector_size(16)));
using Keys8 = int32_t __attribute__((vector_size(32)));

template <typename Keys>
__attribute__((always_inline)) inline bool PassOf(int32_t* key, int32_t* at, int gap, int n) {
  constexpr int L = sizeof(Keys) / sizeof(int32_t);
  int k = 0;
  Keys any{};
  if (gap >= L) {
    for (; k + L <= n; k += L) {
      Keys ka, kb, ia, ib;
      std::memcpy(&ka, key + k, sizeof ka);
      std::memcpy(&kb, key + k + gap, sizeof kb);
      std::memcpy(&ia, at + k, sizeof ia);
      std::memcpy(&ib, at + k + gap, sizeof ib);
      const Keys lower = ka < kb;
      // Most comparisons find the pair in order once the list is nearly
      // sorted: nothing to store then.
      uint64_t lanes[sizeof(Keys) / sizeof(uint64_t)];
      std::memcpy(lanes, &lower, sizeof lanes);
      uint64_t set = 0;
      for (uint64_t v : lanes) set |= v;
      if (set == 0) continue;
      const Keys ka2 = lower ? kb : ka, kb2 = lower ? ka : kb;
      const Keys ia2 = lower ? ib : ia, ib2 = lower ? ia : ib;
      std::memcpy(key + k, &ka2, sizeof ka2);
      std::memcpy(key + k + gap, &kb2, sizeof kb2);
      std::memcpy(at + k, &ia2, sizeof ia2);
      std::memcpy(at + k + gap, &ib2, sizeof ib2);
      any |= lower;
    }
  }
  // At the small gaps, mostly in order by now: a branch is cheaper.
  bool exchanged = false;
  for (; k < n; ++k) {
    const int32_t x = key[k], y = key[k + gap];
    if (x < y) {
      key[k] = y;
      key[k + gap] = x;
      std::swap(at[k], at[k + gap]);
      exchanged = true;
    }
  }
  for (int lane = 0; lane < L; ++lane) exchanged |= any[lane] != 0;
  return exchanged;
}

using Pass = bool (*)(int32_t*, int32_t*, int, int);

bool PassBaseline(int32_t* key, int32_t* at, int gap, int n) {
  return PassOf<Keys4>(key, at, gap, n);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) bool PassAvx2(int32_t* key, int32_t* at, int gap, int n) {
  return gap >= 8 ? PassOf<Keys8>(key, at, gap, n) : PassOf<Keys4>(key, at, gap, n);
}
#endif

// Eight lanes where the processor has them.
Pass BestPass() {
#if defined(__x86_64__) && defined(__GNUC__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return PassAvx2;
#endif
  return PassBaseline;
}

int SortKeys(std::vector<int32_t>& keys, std::vector<int32_t>& index, int count,
             const std::function<void()>& after_pass) {
  static const Pass best = BestPass();
  const Pass pass = BaselineVectorsOnly() ? PassBaseline : best;
  int passes = 0;
  int gap = count;
  do {
    gap = (gap + 1) / 2;
    bool exchanged;
    do {
      exchanged = pass(keys.data(), index.data(), gap, count - gap);
      ++passes;
      if (after_pass) after_pass();
    } while (exchanged);
  } while (gap > 1);
  return passes;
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
  std::vector<PackedEntry> e(l.count + 1);
  for (int i = 1; i <= l.count; ++i) {
    e[i] = {uint64_t{OrderedBits(l.match_to_you[i])} << 32 | OrderedBits(l.you_to_them[i]),
            l.record[i], l.match_to_you[i], l.you_to_them[i], l.remote ? (*l.remote)[i] : 0};
  }
  int passes = 0;
  int gap = l.count;
  do {
    gap = (gap + 1) / 2;
    bool exchanged;
    do {
      exchanged = false;
      PackedEntry* a = e.data() + 1;
      PackedEntry* b = a + gap;
      const int n = l.count - gap;
      for (int k = 0; k < n; ++k) {
        if (a[k].key < b[k].key) {
          std::swap(a[k], b[k]);
          exchanged = true;
        }
      }
      ++passes;
      if (after_pass) after_pass();
    } while (exchanged);
  } while (gap > 1);
  for (int i = 1; i <= l.count; ++i) {
    l.record[i] = e[i].record;
    l.match_to_you[i] = e[i].match_to_you;
    l.you_to_them[i] = e[i].you_to_them;
    if (l.remote) (*l.remote)[i] = e[i].remote;
  }
  return passes;
}
