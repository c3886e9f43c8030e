// The members of the other boards of the network in the match list: read
// from the stores qpnet import keeps, scored by the same functions as the
// local members, and shown by the browser with their board.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "door/core/match_state.h"
#include "door/core/net_state.h"
#include "door/core/terminal.h"
#include "platform/files.h"
#include "shared/records.h"

// qpnet.cfg is present: the network commands and members are on.
bool NetworkConfigured(platform::Files& files);

using DirectionScore = std::function<std::optional<float>(std::string_view)>;
// Appends every remote member that the caller's preferences let through to
// the match lists m (match_record 0, match_remote the member's number), as
// the local scan does for local members; net gets the stores (of the
// boards in files whose questionnaire has the layout) and the members.
// Without a network it only clears match_remote. dot is called once for
// every kMembersPerDot members read.
void CollectRemoteMembers(platform::Files& files, const AnswerLayout& layout, NetState& net,
                          MatchState& m, const DirectionScore& match_to_you,
                          const DirectionScore& you_to_them, const std::function<void()>& dot);

// A remote member of the list, or nothing for a local entry.
struct RemoteMember {
  const RemoteStore* store;
  int index;  // from 0

  UserRecord user() const { return store->User(static_cast<size_t>(index)); }
  std::string answer_record() const;
  // "Leo Martin@Dark Star"
  std::string ListName() const;
  // The store's profile file, read through the profile-file module.
  std::string_view profiles() const { return store->profiles; }
};
std::optional<RemoteMember> RemoteEntry(const MatchState& m, const NetState& net, int entry);

// The detail view's line naming the member's board and how to write to him.
void ShowRemoteBoard(Terminal& t, const RemoteMember& member);
