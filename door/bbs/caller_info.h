// The caller as the BBS's drop file describes him, and the line state.
#pragma once

#include <memory>
#include <string>

#include "platform/line.h"

struct CallerInfo {
  std::string caller_first_name;
  std::string caller_last_name;
  std::string caller_city;
  int security_level = 0;
  int time_left = 0;
  bool ansi_caller = false;
  std::string com_port;
  std::string line_settings;
  std::string connection_kind;
};

struct LineState {
  bool console_session = false;
  bool port_open = false;
  int port_number = 0;
  // The descriptor layer under the FOSSIL driver or the UART routines;
  // null while no line is open.
  std::unique_ptr<platform::Line> line;
};
