// A board of a test network: an installation made by the real setup code,
// qpnet's context on it with a clock the test sets, and members written
// straight into the date-book files.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shared/net/listed.h"
#include "shared/net/net_config.h"
#include "shared/net/store.h"
#include "shared/records.h"
#include "tests/support/harness.h"
#include "tools/qpnet/board.h"

namespace qptest {

// Builds a complete installation in a test harness and runs qpnet's own operations on it, so that
// several boards can exchange listings through real files. NetBoard's constructor installs the
// date book and ties a context to its files; Init then gives the board its network identity and
// links, Add and SetListed write members straight into the record files, and Queued reads back
// what an export left for a link. The context's callbacks read the fixture's own clock and log, so
// a test that changes now affects the next operation. Trust needs both boards' setup in order: the
// other board must have run Init first.
inline Configuration NetBoardConfig() {
  Configuration c = SmallConfig();
  c.max_users = 20;
  c.questionnaire_required = true;
  return c;
}

struct NetBoard {
  Harness h;
  int64_t now = 1'800'000'000;  // a fixed Unix time, moved on by the tests
  std::vector<std::string> log;
  std::unique_ptr<qpnet::Context> ctx;
  // Not owned: a layer given to UseFiles must outlive its use here, and the member helpers write
  // through it too.
  platform::Files* files = nullptr;
  int next_record = 1;

  explicit NetBoard(Configuration c = NetBoardConfig(),
                    std::string_view questionnaire = SmallQuestionnaire()) {
    h.Install(c, questionnaire);
    UseFiles(h.files());
  }

  // qpnet's operations go through these files from now on (a fault layer).
  void UseFiles(platform::Files& f) {
    files = &f;
    ctx = std::make_unique<qpnet::Context>(
        qpnet::Context{f, h.dir(), [this] { return now; },
                       [this](const std::string& line) { log.push_back(line); }});
  }

  // The folder binkd sends the link's files from.
  std::string Outbox(std::string_view link) const {
    return h.dir() + "/qpnet/out/" + ParseAddress(link)->PathName();
  }

  // qpnet init.
  std::string Init(std::string address, std::string name, const std::vector<std::string>& links,
                   std::string network = "Test Net") {
    NetConfig cfg;
    cfg.network = network;
    cfg.address = *ParseAddress(address);
    cfg.name = name;
    for (const std::string& l : links) cfg.links.push_back({*ParseAddress(l)});
    return qpnet::Init(*ctx, cfg);
  }
  // Every export a full listing, never a delta.
  void EveryListingFull() {
    h.WriteFile(kNetConfigName, h.ReadFile(kNetConfigName) + "full-every 0\n");
  }
  std::string PublicLine() { return h.ReadFile(kNetPublicKeyName); }
  void Trust(NetBoard& other) { h.WriteFile(kNetKeysName, KeysText() + other.PublicLine()); }
  std::string KeysText() { return h.FileExists(kNetKeysName) ? h.ReadFile(kNetKeysName) : ""; }

  // A member in the next slot; answers and preferences 9 bytes each.
  int Add(std::string name, std::string answers, std::string preferences, bool listed,
          int status = kNewMemberStatus, std::vector<std::string> profile = {}) {
    const int r = next_record++;
    UserRecord u = UserRecord::Make(name, status);
    if (!profile.empty()) {
      auto pf = files->Open(kProfileFileName, platform::OpenMode::kReadWrite);
      // Profile records are numbered from 1, so with three records in the file the new profile
      // starts at 4.
      const int start = static_cast<int>(pf->Size() / kProfileRecordLength) + 1;
      u.profile_start = static_cast<int16_t>(start);
      for (size_t i = 0; i < profile.size(); ++i) {
        ProfileRecord p;
        p.line_kind = i == 0 ? 'B' : 'L';
        // The count includes the line itself: three lines carry 3, 2 and 1.
        p.lines_left = static_cast<uint8_t>(profile.size() - i);
        p.line_text = profile[i];
        p.line_text.resize(kProfileTextLength, ' ');
        pf->WriteAt(static_cast<uint64_t>(start - 1 + i) * kProfileRecordLength, p.Encode());
      }
    }
    files->Open(kUsersFileName, platform::OpenMode::kReadWrite)
        ->WriteAt((r - 1) * 48ull, u.Encode());
    // Answers and preferences share one 18-byte record, so together they must fill it exactly.
    files->Open(kAnswersFileName, platform::OpenMode::kReadWrite)
        ->WriteAt((r - 1) * 18ull, answers + preferences);
    // Comes after the user record is written, since SetListed copies the name from there.
    SetListed(r, listed);
    return r;
  }
  void SetListed(int r, bool listed) {
    auto f = files->Open(kListedFileName, platform::OpenMode::kReadWrite);
    ListedRecord l = ListedRecord::Decode(f->ReadAt((r - 1) * 48ull, 48));
    l.user_name =
        UserRecord::Decode(
            files->Open(kUsersFileName, platform::OpenMode::kRead)->ReadAt((r - 1) * 48ull, 48))
            .user_name;
    l.listed = listed;
    // An id is given once and then kept through later changes of the flag; record 1 gets
    // "id1-----" after the cut to 8 bytes.
    if (l.member_id == std::string(8, '\0'))
      l.member_id = "id" + std::to_string(r) + std::string(8, '-');
    l.member_id.resize(8);
    f->WriteAt((r - 1) * 48ull, l.Encode());
  }
  // Only the name changes; the listed flag and answers stay behind, so an export has to notice the
  // deletion itself.
  void Delete(int r) {
    UserRecord u = UserRecord::Decode(
        files->Open(kUsersFileName, platform::OpenMode::kRead)->ReadAt((r - 1) * 48ull, 48));
    u.user_name = UserRecord::DeletedName();
    files->Open(kUsersFileName, platform::OpenMode::kReadWrite)
        ->WriteAt((r - 1) * 48ull, u.Encode());
  }

  // The files waiting in a link's outbox, by sequence (the last queued
  // last).
  std::vector<std::string> Queued(std::string_view link) {
    std::vector<std::pair<uint64_t, std::string>> files;
    const std::string box = Outbox(link);
    if (!std::filesystem::exists(box)) return {};
    for (const auto& e : std::filesystem::directory_iterator(box)) {
      const std::string name = e.path().filename();
      const size_t dash = name.rfind('-');
      files.emplace_back(dash == std::string::npos ? 0 : std::stoull(name.substr(dash + 1)),
                         e.path().string());
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(f.second);
    return out;
  }
  // The latest of them whose name begins with `prefix` ("qpk-", "qpn-").
  std::string LatestQueued(std::string_view link, const std::string& prefix) {
    std::string latest;
    for (const std::string& q : Queued(link))
      if (std::filesystem::path(q).filename().string().rfind(prefix, 0) == 0) latest = q;
    return latest;
  }

  // Generation folders of the store of 21:1/101.
  size_t ListGenerations() {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(h.dir() + "/qpnet/21.1.101"))
      n += e.is_directory() ? 1 : 0;
    return n;
  }

  bool Import(const std::string& path, std::optional<NetAddress> from = std::nullopt) {
    return qpnet::Import(*ctx, path, from);
  }
  qpnet::Imported ImportListing(const std::string& path,
                                std::optional<NetAddress> from = std::nullopt) {
    return qpnet::ImportListing(*ctx, path, from);
  }

  // Every file under qpnet/, by path: what "the stores are unchanged" means.
  std::map<std::string, std::string> StoreFiles() {
    std::map<std::string, std::string> out;
    const std::string root = h.dir() + "/qpnet";
    if (!std::filesystem::exists(root)) return out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
      if (!e.is_regular_file()) continue;
      const std::string rel = e.path().string().substr(h.dir().size() + 1);
      // These are left out so that a change in them does not count as a changed store.
      if (rel.rfind("qpnet/out/", 0) == 0 || rel == "qpnet/export.seq") continue;
      out[rel] = h.ReadFile(rel);
    }
    return out;
  }
};

}  // namespace qptest
