#include "door/bbs/dropfile.h"

#include <optional>

#include "door/bbs/dropfile_parse.h"
#include "door/core/log.h"
#include "door/core/session_end.h"
#include "door/core/terminal.h"
#include "shared/config.h"

namespace {

void LocalLine(Session& s, std::string_view text) {
  s.console.Write(text);
  s.console.Write("\r");
}

std::string DropFileDirectory(const Session& s) {
  // A door path among the options wins over the configured one. ReadPcboard appends "USERS"
  // directly, so the directory must end with its own separator.
  return s.options.door_path.empty() ? s.config.drop_file_path : s.options.door_path;
}

void ReadDorinfo(Session& s) {
  const DorinfoFile f = ParseDorinfo(s.files.ReadAll(s.options.dorinfo_name));
  if (f.fossil_off) s.line.fossil_turned_off = true;
  s.board = BoardIdentity{f.bbs_name, f.sysop_first_name, f.sysop_last_name};
  s.caller = f.caller;
}

void ReadCallinfo(Session& s) {
  const CallinfoFile f =
      ParseCallinfo(s.files.ReadAll(s.options.callinfo_name), s.options.caller_rate_only);
  s.caller = f.caller;
  // Written back because the parser may have switched it on when the file held no locked rate;
  // later readers of the option then see the rule really applied.
  s.options.caller_rate_only = f.caller_rate_only;
  if (f.rate_lock_missing)
    LocalLine(s, "Warning:  Cannot lock baud rate - rate not found in CALLINFO.BBS");
  if (f.invalid_rate_code) {
    LocalLine(s, "Invalid baud rate code" + NumberItem(*f.invalid_rate_code) + "in CALLINFO.BBS\a");
    LeaveDoorAtOnce(s);
  }
}

// Without PCBoard's USERS file (a BBS that writes PCBOARD.SYS alone) the
// caller's level is one the sysop names or the new members' level: never
// more than a caller who joins today would have, and never the sysop's
// functions for whoever calls.
int LevelWithoutUsersFile(Session& s, const std::string& users_name) {
  const int new_member = s.config.new_user_level;
  const std::optional<std::string> named = GetEnv(s, "QPDOOR_PCBOARD_LEVEL");
  std::string why;
  int level = new_member;
  if (named) {
    const std::string text = Trimmed(*named);
    const bool digits = !text.empty() && text.size() <= 3 &&
                        text.find_first_not_of("0123456789") == std::string::npos;
    const int value = digits ? std::stoi(text) : -1;
    if (digits && value <= 255 && (s.config.sysop_level <= 0 || value < s.config.sysop_level)) {
      level = value;
      why = "QPDOOR_PCBOARD_LEVEL";
    } else {
      why = "the new members' level; QPDOOR_PCBOARD_LEVEL=" + *named +
            " is not a level below the sysop's";
    }
  } else {
    why = "the new members' level";
  }
  WriteLog(s, "No PCBoard USERS file (" + users_name + "): security level" + NumberText(level) +
                  " taken (" + why + ")");
  return level;
}

void ReadPcboard(Session& s) {
  const PcboardFile f =
      ParsePcboardSys(s.files.ReadAll(s.options.pcboard_name), s.clock.SecondsSinceMidnight());
  const std::string users_name = DropFileDirectory(s) + "USERS";
  if (!s.files.Exists(users_name)) {
    s.caller = f.caller;
    s.caller.security_level = LevelWithoutUsersFile(s, users_name);
    return;
  }
  if (f.user_record < 1)
    throw platform::DoorError(platform::kBadRecordNumber, platform::Where::current(),
                              "PCBOARD.SYS names USERS record " + std::to_string(f.user_record));
  const std::unique_ptr<platform::File> users = s.files.Open(users_name, platform::OpenMode::kRead);
  const std::string record =
      users->ReadAt(static_cast<uint64_t>(f.user_record - 1) * kPcboardUserSize, kPcboardUserSize);
  s.caller = f.caller;
  s.caller.security_level = PcboardSecurityLevel(record);
}

// DOOR.SYS and DOOR32.SYS: the node they name is the one the status line
// shows, whole (the packages of today run more than nine nodes).
void ReadGeneric(Session& s, const GenericDropFile& f) {
  s.caller = f.caller;
  s.options.node_text = f.node;
}

}  // namespace

std::string DropFileName(const Session& s) {
  // These cases must match those in ReadDropFile, or the name given would not be that of the file
  // read. Any type outside 1 to 4 means DORINFO.
  switch (s.config.bbs_type) {
    case 1:
      return s.options.callinfo_name;
    case 2:
      return s.options.pcboard_name;
    case 3:
      return s.options.doorsys_name;
    case 4:
      return s.options.door32_name;
    default:
      return s.options.dorinfo_name;
  }
}

void ReadDropFile(Session& s) {
  switch (s.config.bbs_type) {
    case 1:
      ReadCallinfo(s);
      break;
    case 2:
      ReadPcboard(s);
      break;
    case 3:
      ReadGeneric(s, ParseDoorSys(s.files.ReadAll(s.options.doorsys_name)));
      break;
    case 4: {
      GenericDropFile f = ParseDoor32(s.files.ReadAll(s.options.door32_name));
      // A host that writes line 9 in seconds (WWIV 5 does) would give the
      // caller sixty times his time: the sysop says so.
      if (GetEnv(s, "QPDOOR_DOOR32_TIME").value_or("") == "seconds")
        f.caller.time_left = MinutesLeft(f.time_given / 60);
      ReadGeneric(s, f);
      break;
    }
    default:
      ReadDorinfo(s);
      break;
  }
}
