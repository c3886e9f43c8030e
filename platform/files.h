// MS-DOS file services on POSIX. Paths are given as the door's files name
// them (a DOS path such as C:\BBS\DORINFO1.DEF, or a bare name such as
// qpusers.qp in the current directory); the layer maps drives, slashes and
// letter case. Every failure is a DoorError carrying the caller's line.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <source_location>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform {

using Where = std::source_location;

enum class OpenMode {
  kRead,           // existing file, read only
  kReadWrite,      // read and write; created empty when missing
  kCreate,         // read and write; created, or truncated when present
  kAppend,         // append only; created when missing
  kCreatePrivate,  // as kCreate, readable and writable by the owner only (0600)
};

class File {
 public:
  virtual ~File() = default;
  // Reads up to size bytes at offset; returns the bytes read (fewer at the
  // end of the file, none past it).
  virtual std::string ReadAt(uint64_t offset, size_t size, Where where = Where::current()) = 0;
  // The same into buf, for scans that reuse one buffer; returns the count
  // read. The default goes through ReadAt.
  virtual size_t ReadInto(uint64_t offset, char* buf, size_t size, Where where = Where::current());
  // Writes all of data at offset (extending the file as needed).
  virtual void WriteAt(uint64_t offset, std::string_view data, Where where = Where::current()) = 0;
  // Appends data at the end.
  virtual void Append(std::string_view data, Where where = Where::current()) = 0;
  virtual uint64_t Size(Where where = Where::current()) = 0;
  virtual void Truncate(uint64_t size, Where where = Where::current()) = 0;
  // Makes the data and the length durable (fdatasync).
  virtual void Sync(Where where = Where::current()) = 0;
  // Advisory exclusive lock on the whole file, shared between processes and
  // between File objects (open-file-description locks). Blocks until held.
  virtual void Lock(Where where = Where::current()) = 0;
  // Tries to take the lock without waiting; false when another holder has it.
  virtual bool TryLock(Where where = Where::current()) = 0;
  virtual void Unlock() = 0;
  // Device and inode of the open file, to see whether a path was replaced.
  virtual std::pair<uint64_t, uint64_t> Identity() = 0;
};

// A whole file's bytes, read-only, for as long as the object lives.
class ReadOnlyBytes {
 public:
  virtual ~ReadOnlyBytes() = default;
  virtual std::string_view bytes() const = 0;
};

class Files {
 public:
  virtual ~Files() = default;
  virtual std::unique_ptr<File> Open(std::string_view path, OpenMode mode,
                                     Where where = Where::current()) = 0;
  virtual bool Exists(std::string_view path) = 0;
  // Removes a file; a missing file is no error when missing_ok.
  virtual void Remove(std::string_view path, bool missing_ok, Where where = Where::current()) = 0;
  virtual void Rename(std::string_view from, std::string_view to,
                      Where where = Where::current()) = 0;
  // Gives an existing file a second name (a hard link). False, changing
  // nothing, where that cannot be done: the name is taken, or the file
  // system has no such links (a DOS drive's FAT). For callers that can do
  // without.
  virtual bool Link(std::string_view existing, std::string_view second,
                    Where where = Where::current()) = 0;
  // Identity of the file a path names now, or nullopt when there is none.
  virtual std::optional<std::pair<uint64_t, uint64_t>> IdentityOf(std::string_view path) = 0;
  // Makes the directory that holds path durable (its entries: a file
  // created, renamed, linked or removed there survives a machine stop).
  virtual void SyncDirectory(std::string_view path, Where where = Where::current()) = 0;
  // The POSIX path a DOS path stands for (the existing entry found
  // case-insensitively where the exact name does not exist).
  virtual std::string Resolve(std::string_view path) = 0;

  // A whole file, read-only. The default reads it through Open; the real
  // file system maps it, so that a large file read once (another board's
  // store) costs no copy and no fresh memory, its bytes coming from the
  // page cache as they are touched. The file must not shrink while held.
  virtual std::shared_ptr<const ReadOnlyBytes> MapReadOnly(std::string_view path,
                                                           Where where = Where::current());

  // Conveniences built on Open.
  std::string ReadAll(std::string_view path, Where where = Where::current());
  void WriteAll(std::string_view path, std::string_view data, Where where = Where::current());
  void AppendText(std::string_view path, std::string_view data, Where where = Where::current());
};

// The real file system. Relative paths are taken from base_dir (the
// program's current directory when empty). Drive letters map through
// QPDOOR_DRIVE_<letter> (C: defaults to /, other drives to /mnt/<letter>).
class RealFiles : public Files {
 public:
  explicit RealFiles(std::string base_dir = "");
  std::unique_ptr<File> Open(std::string_view path, OpenMode mode,
                             Where where = Where::current()) override;
  bool Exists(std::string_view path) override;
  void Remove(std::string_view path, bool missing_ok, Where where = Where::current()) override;
  void Rename(std::string_view from, std::string_view to, Where where = Where::current()) override;
  bool Link(std::string_view existing, std::string_view second,
            Where where = Where::current()) override;
  std::optional<std::pair<uint64_t, uint64_t>> IdentityOf(std::string_view path) override;
  void SyncDirectory(std::string_view path, Where where = Where::current()) override;
  std::shared_ptr<const ReadOnlyBytes> MapReadOnly(std::string_view path,
                                                   Where where = Where::current()) override;
  std::string Resolve(std::string_view path) override;
  const std::string& base_dir() const { return base_dir_; }

 private:
  // A directory's entries by their lower-cased names (several spellings of
  // one name can exist side by side).
  using Listing = std::map<std::string, std::set<std::string>>;
  struct Spelling {
    std::string path;
    bool differs = false;    // not the path as given
    bool dir_found = false;  // its directory is there (was listed)
    bool named = false;      // its last component was found in the listing
  };
  struct Outcome {
    std::string path;         // the path the last attempt was made on
    int err = 0;              // its errno, 0 when it succeeded
    bool dir_listed = false;  // its directory was listed: it is there
  };
  template <typename Op>
  Outcome Attempt(const std::string& mapped, Where where, Op op);
  const Listing* ListingOf(const std::string& dir, Where where);
  Spelling Spell(std::string path, Where where);
  std::string TargetPath(const std::string& mapped, Where where);
  void Noted(const std::string& path, bool present);

  std::string base_dir_;
  // Directories listed this run, by the path they were read at. Only ever
  // consulted for a name whose exact spelling the disk has just said is
  // missing, so a file another process creates under the exact name is
  // never missed; kept up to date with what this object changes itself.
  std::map<std::string, Listing> listings_;
};

// DOS path to POSIX path, without touching the disk: "\" becomes "/", a
// drive letter is mapped through the environment (see RealFiles).
std::string MapDosPath(std::string_view path, std::string_view base_dir);

}  // namespace platform
