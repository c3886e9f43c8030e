// Ranking the match list: best "Match to you" first, ties broken by "You to
// them". The diminishing-gap exchange sort below decides where fully tied
// entries end up, so every implementation must make exactly its exchanges.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// The three parallel lists, entries 1..count used (index 0 is spare).
struct MatchLists {
  std::vector<int16_t>& record;
  std::vector<float>& match_to_you;
  std::vector<float>& you_to_them;
  int count;
  // Carried along with the other lists when given.
  std::vector<int32_t>* remote = nullptr;
};

// The procedure as it stands: gap = (gap + 1) \ 2, passes of compare and
// exchange at that gap until a pass exchanges nothing, until the gap is 1.
// after_pass runs after every pass. Returns the number of passes.
int SortMatchesPlain(MatchLists lists, const std::function<void()>& after_pass = {});

// The same procedure's outcome on one packed key per entry: the identical
// order, pass count and after_pass calls, each gap's passes made at once
// (see sorting.cpp).
int SortMatchesPacked(MatchLists lists, const std::function<void()>& after_pass = {});
