#include "door/matching/match_entries.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "shared/records.h"

namespace {

// Bytes read at once from each file: large enough that the reads cost
// little beside the scoring, small enough to stay in the cache.
constexpr size_t kBlockBytes = 256 * 1024;

// A window of consecutive records of one file, read a block at a time.
// Bytes the file does not hold read as fill; with whole_only, so do the
// bytes of a record the file holds only in part.
class RecordWindow {
 public:
  RecordWindow(platform::File& f, size_t length, char fill, bool whole_only, int last)
      : f_(f),
        length_(length),
        fill_(fill),
        whole_only_(whole_only),
        last_(last),
        per_block_(
            static_cast<int>(std::max<size_t>(1, kBlockBytes / std::max<size_t>(1, length)))),
        // The scoring may read a few bytes past a record's end.
        bytes_(static_cast<size_t>(per_block_) * length + CallerScores::kReadSlack) {}

  // Record r (first <= r <= last), its block read when r lies outside the
  // one held.
  const unsigned char* At(int r) {
    if (r < first_ || r >= first_ + count_) Load(r);
    return reinterpret_cast<const unsigned char*>(bytes_.data()) +
           static_cast<size_t>(r - first_) * length_;
  }

 private:
  void Load(int r) {
    first_ = r;
    count_ = std::min(per_block_, last_ - r + 1);
    const size_t want = static_cast<size_t>(count_) * length_;
    size_t got = f_.ReadInto(static_cast<uint64_t>(r - 1) * length_, bytes_.data(), want);
    if (whole_only_ && length_ > 0) got = got / length_ * length_;
    std::fill(bytes_.begin() + static_cast<std::ptrdiff_t>(got),
              bytes_.begin() + static_cast<std::ptrdiff_t>(want), fill_);
  }

  platform::File& f_;
  size_t length_;
  char fill_;
  bool whole_only_;
  int last_;
  int per_block_;
  std::vector<char> bytes_;
  int first_ = 0, count_ = 0;
};

}  // namespace

void CollectEntries(MatchState& m, const DateBookFiles& book, const CallerScores& caller,
                    std::string_view own_name, ProgressSink& dots) {
  const int last = book.slot_count;
  if (last < 1) return;
  const size_t length = static_cast<size_t>(std::max(0, book.answer_length));
  // A configuration whose widths do not add up to the record length (a
  // negative width) splits the record as the fields' widths say.
  const bool whole = length == caller.record_length();
  // A record the users file does not hold whole reads as a never-used slot
  // (spaces end the scan); the bytes the answers file lacks read as spaces.
  RecordWindow users(book.users, kUserRecordLength, ' ', true, last);
  RecordWindow answers(book.answers, length, ' ', false, last);
  for (int r = 1; r <= last; ++r) {
    const std::string_view record(reinterpret_cast<const char*>(users.At(r)), kUserRecordLength);
    const std::string_view name = TrimmedNameIn(record);
    const int status = StatusIn(record);
    const bool eligible = (status & kAllowedToEnter) && (status & kQuestionnaireActive);
    if (!name.empty() && eligible && name != kDeletedMark && name != own_name) {
      const unsigned char* bytes = answers.At(r);
      std::optional<std::pair<float, float>> scores;
      if (whole) {
        scores = caller.Score(bytes);
      } else {
        const std::string_view all(reinterpret_cast<const char*>(bytes), length);
        const size_t split = std::min(length, caller.answers_length());
        if (const auto to_you = caller.MatchToYou(all.substr(0, split))) {
          scores = std::pair{*to_you, caller.YouToThem(all.substr(split)).value_or(-1.0f)};
        }
      }
      if (scores) {
        const size_t i = static_cast<size_t>(++m.match_count);
        if (m.match_record.size() <= i) {
          m.match_record.resize(i + 1);
          m.match_to_you.resize(i + 1);
          m.you_to_them.resize(i + 1);
        }
        m.match_record[i] = static_cast<int16_t>(r);
        m.match_to_you[i] = scores->first;
        m.you_to_them[i] = scores->second;
      }
    }
    if ((r + 1) % 10 == 0) dots.Add();
    if (name.empty()) return;
  }
}
