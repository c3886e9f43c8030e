// A whole remote session whose caller types the fuzz input, on a small date
// book in memory: the door ends through its exits, records no fatal error
// (memory files never fail, so any would be the door's own), and leaves a
// date book that qpcheck finds clean.
//
// The first byte picks the caller (new member, member, sysop, refused) and
// whether the day's maintenance runs; the rest is what the caller types, in
// pieces (see ByteLine).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "door/core/session.h"
#include "door/program/run.h"
#include "fuzz/support/byte_line.h"
#include "fuzz/support/mem_files.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "setup/create_files.h"
#include "shared/config.h"
#include "shared/questionnaire.h"
#include "shared/records.h"
#include "tools/qpcheck/check.h"

namespace {

// The levels are tied to the callers below: 5 falls short of access_level 10, 50 passes it, and
// 100 reaches sysop_level.
Configuration Config() {
  Configuration c;
  c.max_users = 8;
  c.max_answers = 3;
  c.max_preferences = 3;
  c.idle_minutes = 3;
  c.sysop_level = 100;
  c.sysop_password = "SECRET";
  c.new_user_level = 10;
  c.access_level = 10;
  c.inactive_days = 30;
  c.bbs_type = 1;
  c.local_display = 1;
  c.profile_lines = 4;
  c.bbs_name = "Fuzz BBS";
  c.sysop_first_name = "SAM";
  c.sysop_last_name = "SYSOP";
  return c;
}

constexpr const char* kQuestionnaire =
    "? What colour are your eyes\r\n1\r\nBlue\r\nGreen\r\nBrown\r\nGrey\r\nHazel\r\n"
    "? Do you smoke\r\n1\r\nNever\r\nSometimes\r\nOften\r\n"
    "? Which music do you like\r\n3\r\nRock\r\nJazz\r\nClassical\r\nFolk\r\n";

// The installation as the setup program makes it, with two members.
const std::map<std::string, std::string>& Installed() {
  // Built once, on the first call, and kept as plain strings: a run that writes to its files
  // cannot change what the next one starts from.
  static const std::map<std::string, std::string> files = [] {
    qpfuzz::MemFiles f;
    Configuration c = Config();
    // The count comes from the compiled text and has to be in c before the files are created from
    // it.
    c.question_count = LoadQuestionnaire(f, kQuestionnaire).question_count;
    CreateInstallationFiles(f, c, [](std::string_view) {});
    const size_t answer_length = 18;
    // These three files must exist by now: for a missing name operator[] would insert a null
    // pointer, dereferenced here.
    std::string& users = *f.contents[kUsersFileName];
    std::string& answers = *f.contents[kAnswersFileName];
    std::string& profiles = *f.contents[kProfileFileName];
    UserRecord al = UserRecord::Make("Al Blue", kNewMemberStatus + 3);
    // Record numbers start at 1, so this points to the profile record written at offset 0 below.
    al.profile_start = 1;
    // Overwrites records in place; the later ones stay aligned as long as Encode gives exactly
    // kUserRecordLength bytes.
    users.replace(0, kUserRecordLength, al.Encode());
    users.replace(kUserRecordLength, kUserRecordLength,
                  UserRecord::Make("Mary Jones", kNewMemberStatus + 40).Encode());
    // Both literals are exactly 18 characters, six groups of three, so the file keeps its length.
    answers.replace(0, answer_length, "A  A  AC B  A  A  ");
    answers.replace(answer_length, answer_length, "B  C  D  \xC1  A  D  ");
    ProfileRecord p;
    p.line_kind = 'B';
    p.lines_left = 1;
    p.line_text = "Plays the cello";
    profiles.replace(0, kProfileRecordLength, p.Encode());
    f.contents["qpprelog.doc"] = std::make_shared<std::string>("Welcome to the date book\r\n");
    f.contents["qpinstr.doc"] = std::make_shared<std::string>(std::string(30 * 6, 'i') + "\r\n");
    std::map<std::string, std::string> out;
    for (const auto& [name, bytes] : f.contents) out[name] = *bytes;
    return out;
  }();
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  qpfuzz::MemFiles files;
  for (const auto& [name, bytes] : Installed())
    files.contents[name] = std::make_shared<std::string>(bytes);
  static const char* const kCallers[] = {"john smith", "mary jones", "sam sysop", "lee low"};
  static const int kLevels[] = {50, 50, 100, 5};
  // Bits 0 and 1 pick the caller, bit 2 the day.qp file: a first byte of 6 gives caller 2, sam
  // sysop at level 100, with day.qp present.
  const int who = data[0] % 4;
  std::string callinfo;
  for (int line = 1; line <= 31; ++line) {
    std::string text = "x";
    if (line == 1) text = kCallers[who];
    if (line == 4) text = std::to_string(kLevels[who]);
    if (line == 5) text = "60";
    if (line == 6) text = "MONO";
    if (line == 27) text = "8";
    if (line == 28) text = "REMOTE";
    if (line == 29) text = "COM1";
    if (line == 31) text = "38400";
    callinfo += text + "\r\n";
  }
  files.contents["CALLINFO.BBS"] = std::make_shared<std::string>(callinfo);
  if (data[0] & 4) files.contents["day.qp"] = std::make_shared<std::string>("01-20-1992\r\n");

  platform::Console console;
  platform::FakeClock clock;
  // Nothing here catches ClockGaveUp, which RunDoor passes on, so a session stopped by this limit
  // of 10800 fails the run.
  clock.give_up_after = 3 * 3600;
  std::unique_ptr<Session> session;
  std::unique_ptr<platform::Line> line = std::make_unique<qpfuzz::ByteLine>(
      std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  RunDoor("", [&]() -> Session& {
    session = std::make_unique<Session>(console, clock, files);
    // An empty answer keeps the host's environment out, so a run does not depend on where it is
    // started.
    session->getenv = [](std::string_view) { return std::optional<std::string>(); };
    session->run_shell = [] { return 0; };
    // True only on the first start; after a restart RunDoor puts the carried line into the new
    // session.
    if (line) session->line.device = std::move(line);
    return *session;
  });
  if (files.Exists("errors.qp")) {
    std::fprintf(stderr, "errors.qp: %s\n", files.contents["errors.qp"]->c_str());
    std::abort();
  }
  // Destroyed first, so the check sees the files as they are after the session's destructor has
  // run.
  session.reset();
  const qpcheck::Result r = qpcheck::CheckInstallation(files);
  if (!r.clean()) {
    std::fprintf(stderr, "%s\n", qpcheck::Summary(r).c_str());
    for (const std::string& f : r.faults) std::fprintf(stderr, "%s\n", f.c_str());
    std::abort();
  }
  return 0;
}
