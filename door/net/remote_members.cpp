#include "door/net/remote_members.h"

#include <algorithm>

#include "door/core/terminal.h"
#include "platform/pc_colours.h"
#include "shared/net/net_config.h"

namespace {

// How many remote members one progress dot stands for: a caller on a slow
// line must not wait for thousands of dots.
constexpr int kMembersPerDot = 1000;

// The boards of qpnet.keys whose stores fit this board's questionnaire. A
// store read for an earlier list of the session is kept while its board's
// pointer still names the same generation (a new listing always gets a new
// one), so a caller who changes his preferences does not wait for it again.
// A network file that cannot be read leaves its boards out of the list; it
// never ends the caller's session (qpcheck and qpnet status tell the sysop).
void LoadStores(platform::Files& files, const AnswerLayout& layout, NetState& n) {
  std::vector<RemoteStore> earlier = std::move(n.stores);
  n.stores.clear();
  std::vector<BoardKey> keys;
  try {
    keys = KnownBoards(files);
  } catch (const platform::DoorError&) {
    return;
  }
  for (const BoardKey& k : keys) {
    // A board named twice in qpnet.keys is still one board.
    if (std::any_of(n.stores.begin(), n.stores.end(),
                    [&](const RemoteStore& e) { return e.header.origin == k.address; }))
      continue;
    std::optional<RemoteStore> store;
    std::optional<std::string> folder;
    try {
      folder = CurrentGeneration(files, k.address);
    } catch (const platform::DoorError&) {
    }
    if (!folder) continue;
    for (RemoteStore& e : earlier) {
      if (e.folder == *folder && e.header.origin == k.address) store = std::move(e);
    }
    if (!store) store = LoadStore(files, k.address, nullptr, folder);
    if (!store) continue;
    const StoreHeader& h = store->header;
    if (h.question_count != layout.questions || h.max_answers != layout.answer_width ||
        h.max_preferences != layout.preference_width)
      continue;
    n.stores.push_back(std::move(*store));
  }
}

}  // namespace

bool NetworkConfigured(platform::Files& files) { return files.Exists(kNetConfigName); }

void CollectRemoteMembers(platform::Files& files, const AnswerLayout& layout, NetState& net,
                          MatchState& m, const DirectionScore& match_to_you,
                          const DirectionScore& you_to_them, const std::function<void()>& dot) {
  m.match_remote.clear();
  net.members.assign(1, NetState::Where{0, 0});
  if (!NetworkConfigured(files)) {
    net.stores.clear();
    return;
  }
  LoadStores(files, layout, net);
  const size_t answers_length = static_cast<size_t>(layout.questions) * layout.answer_width;
  long seen = 0;
  // Room for every remote member at once: the lists grow once, not by
  // doubling while the first run of a session fills them.
  size_t remote = 0;
  for (const RemoteStore& store : net.stores) remote += store.size();
  const size_t room = static_cast<size_t>(m.match_count + 1) + remote;
  if (m.match_record.size() < room) {
    m.match_record.resize(room);
    m.match_to_you.resize(room);
    m.you_to_them.resize(room);
  }
  if (remote > 0) m.match_remote.assign(m.match_record.size(), 0);
  net.members.reserve(remote + 1);
  for (size_t st = 0; st < net.stores.size(); ++st) {
    const RemoteStore& store = net.stores[st];
    const std::string_view all(store.answers);
    const size_t length = static_cast<size_t>(store.answer_length);
    for (size_t r = 0; r < store.size(); ++r) {
      if (++seen % kMembersPerDot == 0) dot();
      const int status = store.user_status(r);
      if ((status & kAllowedToEnter) == 0 || (status & kQuestionnaireActive) == 0) continue;
      const std::string_view record = all.substr(r * length, length);
      const auto to_you = match_to_you(record.substr(0, answers_length));
      if (!to_you) continue;
      const int i = ++m.match_count;
      net.members.push_back({static_cast<int32_t>(st), static_cast<int32_t>(r)});
      m.match_record[i] = 0;
      m.match_to_you[i] = *to_you;
      m.you_to_them[i] = you_to_them(record.substr(answers_length)).value_or(-1.0f);
      m.match_remote[i] = static_cast<int32_t>(net.members.size() - 1);
    }
  }
}

std::optional<RemoteMember> RemoteEntry(const MatchState& m, const NetState& net, int entry) {
  const auto& remote = m.match_remote;
  if (entry < 0 || static_cast<size_t>(entry) >= remote.size() || remote[entry] <= 0)
    return std::nullopt;
  const NetState::Where w = net.members.at(static_cast<size_t>(remote[entry]));
  return RemoteMember{&net.stores.at(static_cast<size_t>(w.store)), w.member};
}

std::string RemoteMember::answer_record() const {
  const size_t length = static_cast<size_t>(store->answer_length);
  return std::string(store->answers.substr(static_cast<size_t>(index) * length, length));
}

std::string RemoteMember::ListName() const {
  return user().TrimmedName() + "@" + store->header.name;
}

void ShowRemoteBoard(Terminal& t, const RemoteMember& member) {
  const StoreHeader& h = member.store->header;
  t.Colour(pc::kLightCyan, pc::kBlack);
  t.Line("On " + h.name + ", " + h.origin.Text() + ": write by netmail to " +
         member.user().TrimmedName() + " at " + h.origin.Text());
  ++t.page_lines();
}
