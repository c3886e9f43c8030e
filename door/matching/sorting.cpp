#include "door/matching/sorting.h"

#include <bit>
#include <utility>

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
