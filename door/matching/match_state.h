// The caller's match lists, kept for the session.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MatchState {
  // Entries 1..match_count are used; index 0 is spare.
  std::vector<int16_t> match_record;
  std::vector<float> match_to_you;
  std::vector<float> you_to_them;
  // Empty without remote members; else entry i's remote member number, 0
  // for a local member (whose match_record is then his record).
  std::vector<int32_t> match_remote;
  int match_count = -1;
  float threshold = 1;
  std::string saved_answers, saved_preferences;
  int saved_record = 0;
  int browse_position = 1;
  std::string matchmaking_choice;
  // The browse mode chosen by M or S, kept across the preference editor.
  bool detail_mode = false;
  // A guest's preferences live only in the buffer; kept here while
  // session-only preferences take their place.
  std::string guest_preferences;
};
