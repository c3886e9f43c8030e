// Matchmaking: the M and S commands, the match run and the browser.
#pragma once

#include "door/core/session.h"

// Main commands M (detailed browsing) and S (names only).
void StartMatches(Session& s);
void StartScan(Session& s);

// The checks before matching and the choice of stored or session-only
// preferences; then the match run.
void BeginMatchmaking(Session& s);
// Threshold prompt, the list (computed when match_count is -1) and the
// hand-over to the browser.
void RunMatches(Session& s);
// Scores every eligible member in both directions and ranks the list; does
// nothing while the list is still valid (match_count not -1).
void BuildMatchList(Session& s);
// Ranks entries 1..match_count, one "." per pass.
void SortMatches(Session& s);

// Shows the entry at browse_position: the brief line and, in detail mode,
// the member's answers and profile.
void ShowMatch(Session& s);
// Browses from the entry at browse_position until the caller quits.
void BrowseLoop(Session& s);
// Gives the caller's own record back to the buffer and ends session-only
// preferences.
void EndMatchmaking(Session& s);
// Session-only preferences last for one matchmaking: drops them and reads
// the stored record again.
void EndSessionOnly(Session& s);
