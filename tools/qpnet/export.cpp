#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "shared/config.h"
#include "shared/net/listed.h"
#include "shared/profile_file.h"
#include "shared/questionnaire.h"
#include "shared/records.h"
#include "tools/qpnet/board.h"
#include "tools/qpnet/crypto.h"
#include "tools/qpnet/folders.h"

namespace qpnet {
namespace {

constexpr const char* kSequenceName = "qpnet/export.seq";

std::string Trimmed(std::string t) {
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == ' ')) t.pop_back();
  return t;
}

std::string_view Record(const std::string& file, size_t r, size_t length) {
  if ((r + 1) * length > file.size()) return {};
  return std::string_view(file).substr(r * length, length);
}

// The member's profile: the run from profile_start, "B" then "L" records.
std::vector<std::string> ProfileLines(const std::string& profiles, int start, int limit) {
  std::vector<std::string> lines;
  ProfileBytes file(profiles);
  for (std::string text : ReadProfileRun(file, start, limit)) {
    text.erase(text.find_last_not_of(' ') + 1);
    // Only what a listing may carry; a damaged byte is left out, not sent.
    std::erase_if(text, [](char ch) {
      const unsigned char u = static_cast<unsigned char>(ch);
      return u < 32 || u == 127 || u == 255;
    });
    lines.push_back(text);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

bool Blank(std::string_view t) { return t.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

ExportResult Export(Context& c) {
  StartCrypto();
  const NetConfig cfg = ReadNetConfig(c);
  const Configuration config = ParseConfiguration(c.files.ReadAll(kConfigFileName));
  const auto secret = FromHex(Trimmed(c.files.ReadAll(kNetSecretKeyName)));
  if (!secret || secret->size() != 64)
    throw std::runtime_error(std::string(kNetSecretKeyName) + " is damaged");

  Listing l;
  l.origin = cfg.address;
  l.origin_name = cfg.name;
  l.network = cfg.network;
  l.created = c.now();
  l.question_count = config.question_count;
  l.max_answers = config.max_answers;
  l.max_preferences = config.max_preferences;
  l.profile_lines = std::clamp(config.profile_lines, 0, kMaxProfileLines);
  l.digest = QuestionnaireDigest(c.files.ReadAll(kQuestionnaireFileName), config.question_count,
                                 config.max_answers, config.max_preferences);

  const std::string users = c.files.ReadAll(kUsersFileName);
  const std::string answers = c.files.ReadAll(kAnswersFileName);
  const std::string listed =
      c.files.Exists(kListedFileName) ? c.files.ReadAll(kListedFileName) : "";
  const std::string profiles = config.profile_lines > 0 && c.files.Exists(kProfileFileName)
                                   ? c.files.ReadAll(kProfileFileName)
                                   : "";
  const size_t answer_length = static_cast<size_t>(
      AnswerLayout{config.question_count, config.max_answers, config.max_preferences}.Length());
  const size_t answers_part = static_cast<size_t>(config.question_count) * config.max_answers;
  const int64_t today = l.created / 86400;

  for (size_t r = 0;
       r < users.size() / kUserRecordLength && r < static_cast<size_t>(kMaxListingMembers); ++r) {
    const UserRecord u = UserRecord::Decode(Record(users, r, kUserRecordLength));
    if (u.IsEmpty()) break;  // the end of the used part, as every scan of the book
    if (u.IsDeleted()) continue;
    if ((u.user_status & kAllowedToEnter) == 0 || (u.user_status & kQuestionnaireActive) == 0)
      continue;
    const ListedRecord opt = ListedRecord::Decode(Record(listed, r, kListedRecordLength));
    if (!opt.ListsMember(u.user_name)) continue;
    const std::string_view record = Record(answers, r, answer_length);
    if (record.empty() || Blank(record.substr(0, answers_part))) continue;
    ListingMember m;
    m.member_id = opt.member_id;
    m.name = u.TrimmedName();
    if (!PrintableText(m.name, kUserNameLength)) continue;
    m.last_on_day =
        static_cast<uint32_t>(std::max<int64_t>(0, today - (u.user_status & kDaysMask)));
    m.answers = record.substr(0, answers_part);
    m.preferences = record.substr(answers_part);
    if (!ValidAnswers(m.answers) || !ValidPreferences(m.preferences, config.max_preferences))
      continue;
    if (l.profile_lines > 0) m.profile = ProfileLines(profiles, u.profile_start, l.profile_lines);
    l.members.push_back(std::move(m));
  }

  // Later than any listing before, and later than the clock, so that a
  // board whose state file was lost still counts upwards.
  uint64_t last = 0;
  if (c.files.Exists(kSequenceName)) {
    const std::string t = Trimmed(c.files.ReadAll(kSequenceName));
    std::from_chars(t.data(), t.data() + t.size(), last);
  }
  l.sequence = std::max<uint64_t>(last + 1, static_cast<uint64_t>(std::max<int64_t>(l.created, 0)));

  const std::string body = EncodeListingBody(l);
  const std::string file = body + Sign(body, *secret);
  MakeFolder(c, std::string(kNetFolder) + "/out");
  const std::string name = ListingFileName(cfg.address, l.sequence);
  const std::string path = std::string(kNetFolder) + "/out/" + name;
  c.files.WriteAll(path, file);  // made durable with the queues, in one sync
  c.files.WriteAll(kSequenceName, std::to_string(l.sequence) + "\n");
  const auto failed = QueueListing(c, cfg.links, cfg.links, path, cfg.address, l.sequence);
  c.files.Remove(path, true);
  const std::string what = "listing " + std::to_string(l.sequence) + " with " +
                           Counted(static_cast<long>(l.members.size()), "member", "members");
  if (!failed.empty()) {
    std::string why;
    for (const auto& [link, reason] : failed)
      why += (why.empty() ? "" : "; ") + link.Text() + ": " + reason;
    throw std::runtime_error("export: " + what + " could not be queued for " + why);
  }
  Log(c, "export: " + what + " queued for " +
             Counted(static_cast<long>(cfg.links.size()), "link", "links"));
  return {name, l.sequence, static_cast<int>(l.members.size())};
}

}  // namespace qpnet
