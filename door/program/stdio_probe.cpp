#include "door/program/stdio_probe.h"

#include <exception>

#include "door/bbs/dropfile_parse.h"
#include "door/core/terminal.h"
#include "door/program/startup.h"

bool CallerOnStandardIo(Session& s, const std::string& command_line) {
  // A port mapped to standard I/O, by name or by its descriptor number: the
  // caller's bytes must never be read as the sysop's keys.
  for (int n = 0; n <= 9; ++n) {
    const std::string v = GetEnv(s, "QPDOOR_COM" + std::to_string(n)).value_or("");
    if (v == "stdio" || v == "fd:0" || v == "fd:1" || v == "fd:2") return true;
  }
  try {
    // The command line first: a local or maintenance start needs no look
    // at qpdoor.qp here, which start-up reads anyway.
    if (ParseCommandLine(s, Upper(Trimmed(command_line)), Trimmed(command_line))) return false;
    if (s.options.local_mode || s.options.maintenance_option == 1) return false;
    s.SetConfiguration(ReadConfiguration(s.files));
    if (s.config.bbs_type != 3 && s.config.bbs_type != 4) return false;
    // The directory and names as start-up builds them.
    const std::string dir =
        s.options.door_path.empty() ? s.config.drop_file_path : s.options.door_path;
    const GenericDropFile f = s.config.bbs_type == 3
                                  ? ParseDoorSys(s.files.ReadAll(dir + "DOOR.SYS"))
                                  : ParseDoor32(s.files.ReadAll(dir + "DOOR32.SYS"));
    return HandsOverStandardIo(f.caller.handed_line);
  } catch (const std::exception&) {
    return false;
  }
}

StandardIoOwner OwnerOfStandardIo(Session& s, const std::string& command_line) {
  const std::string given = Trimmed(command_line);
  const std::string line = Upper(given);
  if (line == "?" || line.find("/?") != std::string::npos) return StandardIoOwner::kSysopByOption;
  ParseCommandLine(s, line, given);
  if (s.options.local_mode || s.options.maintenance_option == 1)
    return StandardIoOwner::kSysopByOption;
  const std::optional<std::string> console = GetEnv(s, "QPDOOR_CONSOLE");
  if (console) return *console == "1" ? StandardIoOwner::kSysopBySetting : StandardIoOwner::kNobody;
  // A caller on a device the sysop named (a modem line): standard I/O is
  // the sysop's terminal, where the BBS itself runs.
  for (int n = 0; n <= 9; ++n) {
    const std::string v = GetEnv(s, "QPDOOR_COM" + std::to_string(n)).value_or("");
    if (!v.empty() && v[0] == '/') return StandardIoOwner::kSysopBySetting;
  }
  return StandardIoOwner::kNobody;
}
