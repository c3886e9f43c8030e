// N: show the caller on the network's other boards, or stop it. Off until
// the member turns it on; the flag lives in qplisted.qp, the door's own
// file, record for record beside qpusers.qp.
#include <random>
#include <string>

#include "door/commands/commands.h"
#include "door/commands/title.h"
#include "door/core/log.h"
#include "door/core/terminal.h"
#include "door/datebook/entry_points.h"
#include "door/datebook/record_file.h"
#include "door/net/remote_members.h"
#include "shared/net/listed.h"
#include "shared/net/net_config.h"

namespace {

std::string NetworkName(platform::Files& files) {
  try {
    if (const auto c = ParseNetConfig(files.ReadAll(kNetConfigName), nullptr)) return c->network;
  } catch (const platform::DoorError&) {
  }
  return "the network";
}

// A member id that stays the member's while he is listed on and off.
std::string NewMemberId() {
  std::random_device random;
  std::string id;
  while (id.size() < static_cast<size_t>(kMemberIdLength))
    id.push_back(static_cast<char>(random() & 0xFF));
  return id;
}

}  // namespace

// entry point: unpacks the session
void NetworkCommand(Session& s) {
  if (!NetworkConfigured(s.files)) return;
  Terminal t(s);
  ShowCommandTitle(t, "<Network>");
  if (s.entry.guest || s.entry.current_record <= 0) {
    t.Line("Guests can't be shown on other BBSes.");
    return;
  }
  const std::string network = NetworkName(s.files);
  const UserRecord user = ReadUser(BookOf(s), s.entry.current_record);
  auto file = s.files.Open(kListedFileName, platform::OpenMode::kReadWrite);
  ListedRecord listed =
      ListedRecord::Decode(ReadRecordAt(*file, s.entry.current_record, kListedRecordLength));
  const bool shown = listed.ListsMember(user.user_name);

  const char answer = TypedAhead(t, 2);
  if (answer == 'N' || answer == 'n') return;
  if (answer != 'Y' && answer != 'y') {
    t.Line(std::string("You are currently ") + (shown ? "" : "not ") +
           "shown on the other BBSes of " + network + ".");
    if (!shown) {
      t.Line("When you are, your name, questionnaire, preferences, profile and the day you");
      t.Line("were last on go to every BBS of " + network + " with the next listing, until you");
      t.Line("turn it off again.");
    }
    if (!t.AskYesNo("Do you wish to change it ([Y],N)", "Y")) return;
  }
  {
    // The record as it is after the prompt, under the file's lock: another
    // node may have written this one or added others since (a gap filled
    // outside the lock would cover them).
    FileLockGuard lock(s.files, kListedFileName);
    listed = ListedRecord::Decode(ReadRecordAt(*file, s.entry.current_record, kListedRecordLength));
    // A record of someone who had this slot before is not this member's.
    if (listed.user_name != user.user_name ||
        listed.member_id == std::string(kMemberIdLength, '\0'))
      listed.member_id = NewMemberId();
    listed.user_name = user.user_name;
    listed.listed = !shown;
    WriteRecordAt(*file, s.entry.current_record, listed.Encode(), ListedRecord{}.Encode(), {});
  }
  if (listed.listed) {
    t.Line("You will be shown on the other BBSes from the next listing on.");
    WriteLog(s, "Network listing on");
  } else {
    t.Line("You will be taken off the other BBSes with the next listing.");
    WriteLog(s, "Network listing off");
  }
}
