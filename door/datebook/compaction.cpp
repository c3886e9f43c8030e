#include "door/datebook/compaction.h"

#include <algorithm>
#include <cstdint>

#include "door/core/report.h"
#include "door/datebook/datebook.h"
#include "door/datebook/maintenance.h"
#include "door/datebook/maintenance_lock.h"
#include "door/datebook/record_file.h"
#include "door/datebook/users_lock.h"
#include "shared/int16.h"
#include "shared/profile_file.h"

namespace {

constexpr std::string_view kJournalMagic = "QPJ1";
constexpr std::string_view kJournalEnd = "END.";
constexpr size_t kEntryLength = 2 + 2 + 2 + kUserNameLength;
// The new file is written in pieces of about this size.
constexpr size_t kWriteChunk = 64 * 1024;

// Users records read and rewritten at once by ApplyJournal, read at once by
// the compaction's scan.
constexpr int kJournalBlock = 1024;
constexpr int kUsersBlock = 1024;

// Sets each listed member's profile_start unless the slot changed hands or
// was changed since (so applying a journal twice does no harm). The users
// file is read a block at a time and only the changed records written.
void ApplyJournal(platform::File& users, const std::vector<StartChange>& changes) {
  std::vector<const StartChange*> order;
  for (const StartChange& c : changes) order.push_back(&c);
  std::stable_sort(order.begin(), order.end(), [](const StartChange* a, const StartChange* b) {
    return a->record < b->record;
  });
  std::string block;
  std::vector<bool> changed;
  for (size_t k = 0; k < order.size();) {
    const int first = order[k]->record;
    block.assign(static_cast<size_t>(kJournalBlock) * kUserRecordLength, '\0');
    block.resize(users.ReadInto(static_cast<uint64_t>(first - 1) * kUserRecordLength, block.data(),
                                block.size()) /
                 kUserRecordLength * kUserRecordLength);
    const int held = static_cast<int>(block.size() / kUserRecordLength);
    changed.assign(static_cast<size_t>(held), false);
    for (; k < order.size() && order[k]->record < first + kJournalBlock; ++k) {
      const StartChange& c = *order[k];
      const int i = c.record - first;
      // A record the file does not hold reads as a never-used slot, whose
      // name no journal entry has.
      if (i >= held) continue;
      const size_t at = static_cast<size_t>(i) * kUserRecordLength;
      const std::string_view record = std::string_view(block).substr(at, kUserRecordLength);
      if (record.substr(0, kUserNameLength) != c.name() || ProfileStartIn(record) != c.old_start)
        continue;
      SetProfileStartIn(block.data() + at, static_cast<int16_t>(c.new_start));
      changed[static_cast<size_t>(i)] = true;
    }
    WriteChangedRecords(users, first, kUserRecordLength, block, changed);
  }
  users.Sync();
}

// Whether the spare is a file of its own: after a kill between giving the
// old profile file its second name and replacing it, both names stand for
// the live file, which must never be written over.
bool SpareApart(platform::Files& files) {
  const auto spare = files.IdentityOf(kSpareProfileName);
  return spare && spare != files.IdentityOf(kProfileFileName);
}

// Collects the new profile file in pieces, so that a large one never sits
// in memory whole. It is written over the spare when there is one: on a
// disk that already holds its blocks, writing and syncing cost a fraction
// of a new file's. Nothing is written while the new file is the same as
// the old one record for record: a book already compact costs no write,
// rename or sync. At the first difference (Differs) the new file is begun
// with the old one's records so far, which are the same.
class NewProfileFile {
 public:
  NewProfileFile(platform::Files& files, platform::File& old) : files_(files), old_(old) {}
  void Add(std::string_view record) {
    if (!file_) {
      same_ += record.size();
      return;
    }
    pending_.append(record);
    if (pending_.size() >= kWriteChunk) Flush();
  }
  bool differs() const { return file_ != nullptr; }
  // From here on the new file is not the old one.
  void Differs() {
    if (file_) return;
    reused_ = TakeSpare(files_);
    file_ = files_.Open(kNewProfileName,
                        reused_ ? platform::OpenMode::kReadWrite : platform::OpenMode::kCreate);
    for (uint64_t at = 0; at < same_;) {
      const std::string chunk =
          old_.ReadAt(at, static_cast<size_t>(std::min<uint64_t>(kWriteChunk, same_ - at)));
      if (chunk.empty()) break;
      pending_.append(chunk);
      at += chunk.size();
      Flush();
    }
  }
  // Whether there is a new file (false: the old one is it already).
  bool Finish() {
    if (!file_ && old_.Size() != same_) Differs();
    if (!file_) return false;
    Flush();
    if (reused_) file_->Truncate(written_);
    file_->Sync();
    file_.reset();
    return true;
  }

 private:
  void Flush() {
    if (pending_.empty()) return;
    file_->WriteAt(written_, pending_);
    written_ += pending_.size();
    pending_.clear();
  }
  static bool TakeSpare(platform::Files& files) {
    if (!files.Exists(kSpareProfileName)) return false;
    if (!SpareApart(files)) {
      files.Remove(kSpareProfileName, true);
      return false;
    }
    files.Rename(kSpareProfileName, kNewProfileName);
    return true;
  }

  platform::Files& files_;
  platform::File& old_;
  bool reused_ = false;
  std::unique_ptr<platform::File> file_;
  std::string pending_;
  uint64_t written_ = 0;
  uint64_t same_ = 0;  // bytes added while the new file was the old one
};

// Before qpprof.new replaces qpprof.qp: the old file gets the spare's
// name, so that replacing it frees no disk space (which costs as much as
// writing it) and the next compaction has room to write into. Where the
// file system has no second names the old file simply goes.
void KeepOldAsSpare(platform::Files& files) { files.Link(kProfileFileName, kSpareProfileName); }

// Renames qpprof.new over qpprof.qp, durably: the users records pointed at
// the new runs and the spare blanked after this must never meet the old
// file under the live name after a machine stop.
void ReplaceProfileFile(platform::Files& files) {
  files.Rename(kNewProfileName, kProfileFileName);
  files.SyncDirectory(kProfileFileName);
}

// The spare still holds the replaced file's profiles, deleted members'
// among them: they are blanked (not synced: the disk's copy goes the way a
// freed file's does).
void BlankSpare(platform::Files& files) {
  if (!SpareApart(files)) return;
  auto spare = files.Open(kSpareProfileName, platform::OpenMode::kReadWrite);
  const uint64_t size = spare->Size();
  const std::string zeros(kWriteChunk, '\0');
  for (uint64_t at = 0; at < size; at += kWriteChunk)
    spare->WriteAt(at,
                   std::string_view(zeros).substr(0, std::min<uint64_t>(kWriteChunk, size - at)));
}

}  // namespace

std::string EncodeJournal(const std::vector<StartChange>& changes) {
  std::string out(kJournalMagic);
  const auto n = static_cast<uint32_t>(changes.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  for (const StartChange& c : changes) {
    PutInt16(out, c.record);
    PutInt16(out, c.old_start);
    PutInt16(out, c.new_start);
    out += PaddedUserName(c.name());
  }
  out += kJournalEnd;
  return out;
}

bool DecodeJournal(std::string_view bytes, std::vector<StartChange>& changes) {
  changes.clear();
  if (bytes.size() < 12 || bytes.substr(0, 4) != kJournalMagic) return false;
  uint32_t n = 0;
  for (int i = 0; i < 4; ++i)
    n |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[4 + i])) << (8 * i);
  if (bytes.size() != 8 + n * kEntryLength + kJournalEnd.size()) return false;
  if (bytes.substr(bytes.size() - kJournalEnd.size()) != kJournalEnd) return false;
  for (uint32_t i = 0; i < n; ++i) {
    const size_t at = 8 + i * kEntryLength;
    StartChange c;
    c.record = GetInt16(bytes, at);
    c.old_start = GetInt16(bytes, at + 2);
    c.new_start = GetInt16(bytes, at + 4);
    bytes.substr(at + 6, kUserNameLength).copy(c.stored_name.data(), kUserNameLength);
    if (c.record < 1) return false;
    changes.push_back(std::move(c));
  }
  return true;
}

void RecoverCompaction(DateBook book) {
  if (!book.files.Exists(kCompactionJournalName) && !book.files.Exists(kNewProfileName)) return;
  MaintenanceLock lock(book.files);
  RecoverCompactionLocked(book);
}

void RecoverCompactionLocked(DateBook book) {
  platform::Files& files = book.files;
  const bool journal = files.Exists(kCompactionJournalName);
  const bool new_file = files.Exists(kNewProfileName);
  if (journal) {
    std::vector<StartChange> changes;
    if (DecodeJournal(files.ReadAll(kCompactionJournalName), changes)) {
      // The journal is written only once qpprof.new is complete.
      if (new_file) ReplaceProfileFile(files);
      ApplyJournal(*book.state.users, changes);
      BlankSpare(files);
    } else if (new_file) {
      files.Remove(kNewProfileName, true);
    }
    files.Remove(kCompactionJournalName, true);
  } else if (new_file) {
    files.Remove(kNewProfileName, true);
  }
}

void CompactProfiles(DateBook book, Report& report) {
  platform::Files& files = book.files;
  const int lines = book.shape.profile_lines;
  if (lines <= 0) return;
  report.Send("Compressing User Profiles...", SendMode::kPrompt);
  RecoverCompactionLocked(book);
  // A profile save on another node runs under this lock too: it must not
  // write into the file this replaces, nor point a member at a run of it.
  UsersLock saves(book);
  ReopenProfiles(book);
  platform::File& old_file = *book.state.profiles;
  const uint64_t old_count = old_file.Size() / kProfileRecordLength;
  // Profiles lie mostly in the order of the users file: the old file is
  // read in large blocks, each profile taken from the block that holds it.
  RecordBlocks old_records(old_file, kProfileRecordLength,
                           static_cast<int>(kWriteChunk / kProfileRecordLength) * 4);

  NewProfileFile out(files, old_file);
  const std::unique_ptr<ProgressSink> dots_sink = report.StartDots();
  ProgressSink& dots = *dots_sink;
  std::vector<StartChange> changes;
  int next = 1;
  RecordBlocks users(*book.state.users, kUserRecordLength, kUsersBlock);
  for (int r = 1; r <= book.state.slot_count; ++r) {
    // A record the file does not hold whole is a never-used slot.
    const std::string_view record = users.Records(r, 1);
    const bool whole = record.size() == static_cast<size_t>(kUserRecordLength);
    const std::string_view name = whole ? TrimmedNameIn(record) : std::string_view();
    const int start = whole ? ProfileStartIn(record) : 0;
    if (!name.empty() && name != kDeletedMark && start > 0) {
      const int first = next;
      int count = 0;
      // A run that moves leaves the old file's order.
      if (start != first) out.Differs();
      // A profile is one "B" record and the "L" records after it; a run
      // that reaches the end of the old file ends there.
      const std::string_view run = old_records.Records(start, lines);
      for (uint64_t p = static_cast<uint64_t>(start); p <= old_count && count < lines; ++p) {
        const size_t at = static_cast<size_t>(count) * kProfileRecordLength;
        if (at + kProfileRecordLength > run.size()) break;
        const char kind = run[at];
        if (!ContinuesProfile(kind, count)) break;
        out.Add(run.substr(at, kProfileRecordLength));
        ++next;
        ++count;
      }
      const int new_start = count > 0 ? first : 0;
      if (new_start != start) {
        out.Differs();  // a start that goes
        StartChange& c = changes.emplace_back();
        c.record = r;
        record.substr(0, kUserNameLength).copy(c.stored_name.data(), kUserNameLength);
        c.old_start = start;
        c.new_start = new_start;
      }
    }
    if ((r + 1) % 50 == 0) dots.Add();
    if (name.empty()) break;
  }
  if (book.shape.max_users != 0) {
    const int slots = book.state.slot_count;
    const long total = ExpectedProfileRecords(slots, lines);
    const std::string never = ProfileRecord::Never().Encode();
    for (long rec = next; rec <= total; ++rec) {
      if (!out.differs() && old_records.Records(static_cast<int>(rec), 1) != never) out.Differs();
      out.Add(never);
      if (rec % 50 == 0) dots.Add();
    }
  }
  dots.Finish();
  if (!out.Finish()) {
    // Already compact: the file stays as it is.
    report.Send("", SendMode::kLine);
    return;
  }

  // With no member's start to change the rename alone is the step: no
  // users record needs the journal, and a start that finds qpprof.new
  // without one removes it, so the old file stays. That saves the
  // journal's write, its fdatasync and the users file's.
  if (changes.empty()) {
    KeepOldAsSpare(files);
    ReplaceProfileFile(files);
    BlankSpare(files);
    ReopenProfiles(book);
    report.Send("", SendMode::kLine);
    return;
  }
  {
    auto journal = files.Open(kCompactionJournalName, platform::OpenMode::kCreate);
    journal->WriteAt(0, EncodeJournal(changes));
    journal->Sync();
  }
  // The journal and qpprof.new by name, before anything relies on them.
  files.SyncDirectory(kCompactionJournalName);
  // rename(2) replaces qpprof.qp in one step: there is no moment without a
  // profile file.
  KeepOldAsSpare(files);
  ReplaceProfileFile(files);
  ApplyJournal(*book.state.users, changes);
  // Blanked while the journal is there: a kill in the middle leaves the
  // journal, and the next start blanks it again.
  BlankSpare(files);
  files.Remove(kCompactionJournalName, true);
  ReopenProfiles(book);
  report.Send("", SendMode::kLine);
}
