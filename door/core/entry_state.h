// The open date book and the caller's entry in it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/files.h"

// The date book's files and their shape, as OpenDateBook finds them.
struct DateBookState {
  std::unique_ptr<platform::File> users;     // qpusers.qp
  std::unique_ptr<platform::File> answers;   // qpanswer.qp
  std::unique_ptr<platform::File> quest;     // qpquest.qp, read only
  std::unique_ptr<platform::File> profiles;  // qpprof.qp, when profile_lines > 0
  // Device and inode of the open qpprof.qp: another node's compaction
  // replaces the file, and this one is then reopened.
  std::pair<uint64_t, uint64_t> profiles_identity{};
  bool grow_mode = false;
  int slot_count = 0;
  int answer_length = 0;  // question_count x (max_answers + max_preferences)
  // UsersLock guards of this session now alive (the outermost holds the
  // lock on qpusers.qp; door/datebook/users_lock.*).
  int users_lock_depth = 0;
  // Records the daily aging takes at once (under one lock and one progress
  // record); 0 for the usual block (kAgingBlock, door/datebook/). Tests
  // take smaller ones to see many blocks in a small book.
  int aging_block = 0;

  bool is_open() const { return users && answers; }
  void Close() {
    users.reset();
    answers.reset();
    quest.reset();
    profiles.reset();
  }
};

// The caller's entry: his record number, status and record buffer.
struct CallerEntry {
  bool guest = false;
  int current_record = 0;
  int session_status = -1;
  bool session_only_preferences = false;
  // The browser shows another board's member: the buffer holds his record,
  // which is in no file of this date book.
  bool remote_in_buffer = false;
  // The caller's answers-file record buffer: answers field, then preferences.
  std::string answer_record;
};
