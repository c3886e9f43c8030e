#include "door/datebook/datebook.h"

void NormaliseName(std::string&) {}
void OpenDateBook(Session&) {}
void CloseDateBook(Session& s) {
  s.entry.users.reset();
  s.entry.answers.reset();
  s.entry.quest.reset();
  s.entry.profiles.reset();
}
bool FindUser(Session&, int) { return false; }
bool AddUser(Session&) { return true; }
void ReadAnswers(Session&) {}
void WriteAnswers(Session&) {}
std::string MemberName(const Session& s) {
  return s.caller.caller_first_name + " " + s.caller.caller_last_name;
}
