// DOOR32.SYS and DOOR.SYS over their bytes, and the newer forms of the
// classic files that the packages of today write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/bbs/dropfile_parse.h"

namespace {

using platform::DoorError;
using Kind = HandedLine::Kind;

// The line end follows the last line too, and an empty vector gives an empty string, which is how
// the "DOOR32 empty" case gets its file.
std::string Join(const std::vector<std::string>& lines, const char* end = "\r\n") {
  std::string out;
  for (const std::string& l : lines) out += l + end;
  return out;
}

// A valid file of eleven lines that each test alters in one or two places. Index n holds line n +
// 1, so the emulation is at index 9 and the node at index 10.
std::vector<std::string> Door32Lines() {
  return {"2", "7", "115200", "Mystic BBS 1.12", "42", "mary jones", "Marz", "50", "45", "1", "3"};
}

TEST(Door32, CommTypesAndHandles) {
  // An empty handed line means the file passed no open handle and only the port name counts. As
  // soon as a handle or standard I/O is handed over, the port is called COM1.
  struct Case {
    const char* what;
    std::string type, handle;
    std::string com_port;
    HandedLine line;
  } cases[] = {
      {"local", "0", "0", "COM0", {}},
      {"local with any handle", "0", "junk", "COM0", {}},
      {"serial descriptor", "1", "5", "COM1", {Kind::kDescriptor, 5}},
      {"telnet socket", "2", "7", "COM1", {Kind::kSocket, 7}},
      {"telnet on standard I/O", "2", "-1", "COM1", {Kind::kStdio, -1}},
      {"serial on standard I/O", "1", " -1 ", "COM1", {Kind::kStdio, -1}},
  };
  // Type 0 never looks at the handle, so "junk" passes there, though letters are an error for type
  // 2. A handle of -1 selects standard I/O for both serial and telnet, and blanks around it are
  // ignored.
  for (const Case& c : cases) {
    std::vector<std::string> lines = Door32Lines();
    lines[0] = c.type;
    lines[1] = c.handle;
    const GenericDropFile f = ParseDoor32(Join(lines));
    EXPECT_EQ(f.caller.com_port, c.com_port) << c.what;
    EXPECT_EQ(f.caller.handed_line, c.line) << c.what;
  }
}

TEST(Door32, CallerFields) {
  const GenericDropFile f = ParseDoor32(Join(Door32Lines(), "\n"));
  // The file gives only the number; the parser adds the framing, turning "115200" into the form
  // the classic drop files use.
  EXPECT_EQ(f.caller.line_settings, "115200 BAUD,N,8,1");
  EXPECT_EQ(f.caller.first_name, "MARY");
  EXPECT_EQ(f.caller.last_name, "JONES");
  EXPECT_EQ(f.caller.security_level, 50);
  EXPECT_EQ(f.caller.time_left, 45);
  EXPECT_TRUE(f.caller.ansi_caller);
  EXPECT_EQ(f.node, "3");

  // Of these four values only 0 turns ANSI off; the higher emulations count as ANSI callers as
  // well.
  struct Case {
    std::string emulation;
    bool ansi;
  } emulations[] = {{"0", false}, {"1", true}, {"2", true}, {"3", true}};
  for (const Case& c : emulations) {
    std::vector<std::string> lines = Door32Lines();
    lines[9] = c.emulation;
    // Two digits show that the node is the whole line and not just its first character.
    lines[10] = "12";
    const GenericDropFile g = ParseDoor32(Join(lines));
    EXPECT_EQ(g.caller.ansi_caller, c.ansi) << c.emulation;
    EXPECT_EQ(g.node, "12");
  }
}

// A DOOR.SYS of 52 lines; the lines the door does not read hold filler.
std::vector<std::string> DoorSysLines() {
  std::vector<std::string> l(52, "Y");
  l[0] = "COM1:";
  l[1] = "38400";
  l[3] = "2";
  l[9] = "john q public";
  l[10] = "Springfield, IL";
  l[14] = "30";
  l[18] = "25";
  l[19] = "GR";
  return l;
}

TEST(DoorSys, PortsAndDescriptors) {
  // The colon after a plain port name is optional and case does not matter. COM0 alone is a local
  // session, but COM0 followed by a device is a remote one: "COM0:SOCKET9" becomes COM1 with
  // socket 9.
  struct Case {
    std::string line1;
    std::string com_port;
    HandedLine line;
  } cases[] = {
      {"COM1:", "COM1", {}},
      {"COM2", "COM2", {}},
      {"com0:", "COM0", {}},
      {"COM0:STDIO", "COM1", {Kind::kStdio, -1}},
      {"COM0:SOCKET9", "COM1", {Kind::kSocket, 9}},
      {"COM0:handle4", "COM1", {Kind::kDescriptor, 4}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = DoorSysLines();
    lines[0] = c.line1;
    const GenericDropFile f = ParseDoorSys(Join(lines));
    EXPECT_EQ(f.caller.com_port, c.com_port) << c.line1;
    EXPECT_EQ(f.caller.handed_line, c.line) << c.line1;
  }
}

TEST(DoorSys, CallerFieldsInBothForms) {
  // Both lengths must give the same caller, because every field checked here lies within the first
  // 20 lines. Cutting the long form to 31 lines loses only filler.
  for (size_t length : {52, 31}) {
    std::vector<std::string> lines = DoorSysLines();
    lines.resize(length);
    const GenericDropFile f = ParseDoorSys(Join(lines, "\n"));
    EXPECT_EQ(f.caller.line_settings, "38400 BAUD,N,8,1");
    EXPECT_EQ(f.node, "2");
    EXPECT_EQ(f.caller.first_name, "JOHN");
    // Only the first word is the first name; everything after it, middle initial included, is the
    // last name. Unlike the names, the city keeps its case.
    EXPECT_EQ(f.caller.last_name, "Q PUBLIC");
    EXPECT_EQ(f.caller.city, "Springfield, IL");
    EXPECT_EQ(f.caller.security_level, 30);
    EXPECT_EQ(f.caller.time_left, 25);
    EXPECT_TRUE(f.caller.ansi_caller);
  }
  // GR and RIP mean ANSI, NG and 7E do not. Blanks and lower case are tolerated, as " gr " shows.
  struct Case {
    std::string graphics;
    bool ansi;
  } modes[] = {{"GR", true}, {"NG", false}, {"7E", false}, {"RIP", true}, {" gr ", true}};
  for (const Case& c : modes) {
    std::vector<std::string> lines = DoorSysLines();
    lines[19] = c.graphics;
    EXPECT_EQ(ParseDoorSys(Join(lines)).caller.ansi_caller, c.ansi) << c.graphics;
  }
}

TEST(GenericDropFiles, BadInputIsAnErrorWithItsCode) {
  // Each case spoils a single thing in an otherwise valid file, so the code can only come from
  // that fault. The cut field counts only when line is 0; elsewhere its 0 is ignored.
  struct Case {
    const char* what;
    bool door32;
    size_t line;  // 1-based; 0 cuts the file to `cut` lines
    std::string text;
    size_t cut;
    int code;
  } cases[] = {
      {"DOOR32 cut short", true, 0, "", 10, platform::kInputPastEnd},
      {"DOOR32 empty", true, 0, "", 0, platform::kInputPastEnd},
      {"comm type 3", true, 1, "3", 0, kIllegalFunctionCall},
      {"comm type -1", true, 1, "-1", 0, kIllegalFunctionCall},
      {"comm type in letters", true, 1, "telnet", 0, kTypeMismatch},
      {"handle in letters", true, 2, "sock", 0, kTypeMismatch},
      {"handle -2", true, 2, "-2", 0, platform::kBadFileName},
      {"rate with letters", true, 3, "38400bps", 0, kTypeMismatch},
      {"security level empty", true, 8, "", 0, kTypeMismatch},
      {"minutes in words", true, 9, "ten", 0, kTypeMismatch},
      {"DOOR.SYS cut before line 20", false, 0, "", 19, platform::kInputPastEnd},
      {"port that is no port", false, 1, "LPT1:", 0, platform::kBadFileName},
      {"unknown device", false, 1, "COM0:PIPE3", 0, platform::kBadFileName},
      {"socket without number", false, 1, "COM0:SOCKET", 0, platform::kBadFileName},
      {"socket number with letters", false, 1, "COM0:SOCKETx", 0, platform::kBadFileName},
      {"DOOR.SYS rate in letters", false, 2, "fast", 0, kTypeMismatch},
      {"DOOR.SYS node in letters", false, 4, "one", 0, kTypeMismatch},
      {"DOOR.SYS minutes in letters", false, 19, "lots", 0, kTypeMismatch},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = c.door32 ? Door32Lines() : DoorSysLines();
    // The cuts stop just one line short of what is needed: 10 lines leave DOOR32.SYS without its
    // node, and 19 leave DOOR.SYS without its graphics mode.
    if (c.line == 0)
      lines.resize(c.cut);
    else
      lines[c.line - 1] = c.text;
    try {
      if (c.door32)
        ParseDoor32(Join(lines));
      else
        ParseDoorSys(Join(lines));
      // Without this a parser that accepted the bad file would pass the case, since the code is
      // compared only in the catch block.
      ADD_FAILURE() << c.what << ": no error";
    } catch (const DoorError& e) {
      EXPECT_EQ(e.code(), c.code) << c.what << ": " << e.what();
    }
  }
}

TEST(ClassicDropFiles, FormsThePackagesOfTodayWrite) {
  // DORINFO with LF line ends and a bare rate on line 5: taken as it comes
  // (OpenLine decides what the rate means on the line).
  const DorinfoFile d = ParseDorinfo(
      Join({"BBS", "SAM", "SYSOP", "COM1", "57600", "0", "MARY", "JONES", "PARIS", "1", "50", "45"},
           "\n"));
  // The bare rate stays bare here, whereas ParseDoor32 and ParseDoorSys add " BAUD,N,8,1" to
  // theirs.
  EXPECT_EQ(d.caller.line_settings, "57600");
  EXPECT_EQ(d.caller.time_left, 45);

  // PCBOARD.SYS of 144 bytes: the first 128 read as always.
  std::string pcb(144, ' ');
  // The name starts at offset 84 and is padded with blanks, which must not end up in the last
  // name. The character at offset 125 gives the port, so '1' becomes COM1.
  pcb.replace(84, 10, "ANNA LOPEZ");
  pcb[125] = '1';
  // The 16 extra bytes are filled with a value that is neither blank nor a digit, so that reading
  // past offset 127 would be more likely to show.
  pcb.replace(128, 16, std::string(16, '\xEE'));
  const PcboardFile p = ParsePcboardSys(pcb, 0);
  EXPECT_EQ(p.caller.first_name, "ANNA");
  EXPECT_EQ(p.caller.last_name, "LOPEZ");
  EXPECT_EQ(p.caller.com_port, "COM1");
}

}  // namespace
