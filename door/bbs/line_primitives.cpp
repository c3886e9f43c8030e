#include "door/bbs/line_primitives.h"

// Placeholder line primitives on the descriptor layer; the FOSSIL driver
// and the UART routines come with the BBS link.
bool OpenLine(Session& s) {
  if (s.caller.com_port == "0" || s.caller.com_port == "COM0" || s.caller.connection_kind == "L" ||
      !s.line.line) {
    s.options.local_mode = true;
    s.line.console_session = true;
    return false;
  }
  s.line.port_open = true;
  return false;
}
bool CarrierPresent(Session& s) { return s.line.line && s.line.line->Carrier(); }
void LowerDTR(Session& s) {
  if (s.line.line) s.line.line->SetDtr(false);
}
void PurgeInput(Session& s) {
  if (s.line.line) s.line.line->PurgeInput();
}
void PurgeOutput(Session& s) {
  if (s.line.line) s.line.line->PurgeOutput();
}
void CloseFossil(Session& s) { s.line.port_open = false; }
void ClosePort(Session& s) {
  s.line.port_open = false;
  if (s.line.line) s.line.line->Close();
}
void RemoteWrite(Session& s, std::string_view bytes) {
  if (!s.line.port_open || !s.line.line) return;
  while (!bytes.empty()) {
    size_t n = s.line.line->Write(bytes);
    if (n == 0) return;  // the line is gone; carrier watch ends the session
    bytes.remove_prefix(n);
  }
}
std::string RemoteRead(Session& s, size_t max) {
  if (!s.line.port_open || !s.line.line) return "";
  return s.line.line->Read(max);
}
int LineFd(Session& s) { return s.line.port_open && s.line.line ? s.line.line->Fd() : -1; }
