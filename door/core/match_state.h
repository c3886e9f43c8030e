// The caller's match lists, kept for the session.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct MatchState {
  // Entries 1..match_count are used; index 0 is spare.
  std::vector<int16_t> match_record;
  std::vector<float> match_to_you;
  std::vector<float> you_to_them;
  // Empty without remote members; else entry i's remote member number, 0
  // for a local member (whose match_record is then his record).
  std::vector<int32_t> match_remote;
  int match_count = -1;  // -1: not built for the caller's present record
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

  // Takes the four lists of other (their entries and their memory), which
  // keeps none; the rest of this state stays.
  void TakeListsFrom(MatchState& other) {
    match_record = std::move(other.match_record);
    match_to_you = std::move(other.match_to_you);
    you_to_them = std::move(other.you_to_them);
    match_remote = std::move(other.match_remote);
  }

  // Anything the list was built from changed (answers, preferences, the
  // date book): the next match run builds it anew.
  void Invalidate() { match_count = -1; }
  bool IsBuilt() const { return match_count != -1; }
  // Room for a date book of slot_count slots; the list starts unbuilt.
  void SizeFor(int slot_count) {
    const size_t n = static_cast<size_t>(slot_count) + 5;
    match_record.assign(n, 0);
    match_to_you.assign(n, 0);
    you_to_them.assign(n, 0);
    Invalidate();
  }
  // One more member may be appended after the lists were made; the lists
  // follow slot_count when another node's appends are taken in.
  void MakeRoomFor(int slot_count) {
    const size_t n = static_cast<size_t>(slot_count) + 5;
    if (match_record.size() < n) match_record.resize(n, 0);
    if (match_to_you.size() < n) match_to_you.resize(n, 0);
    if (you_to_them.size() < n) you_to_them.resize(n, 0);
  }
};
