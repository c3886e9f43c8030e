/*
 * Looks up environment values through a replaceable hook and spreads a new configuration over the
 * session.
 */
#include "door/core/session.h"

#include <cstdlib>
#include <utility>

std::optional<std::string> GetEnv(Session& s, std::string_view name) {
  if (s.getenv) return s.getenv(name);
  const char* v = std::getenv(std::string(name).c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

void Session::SetConfiguration(Configuration c) {
  config_ = std::move(c);
  // Reads config_, not c, which has been moved from.
  board = BoardIdentity{config_.bbs_name, config_.sysop_first_name, config_.sysop_last_name};
  limits = SessionLimits{config_.session_limit, IdleSeconds(config_)};
}
