/*
 * Reads environment variables through the session's getenv hook if set, otherwise from the
 * process.
 */
#include "door/session/session.h"

#include <cstdlib>

std::optional<std::string> GetEnv(Session& s, std::string_view name) {
  if (s.getenv) return s.getenv(name);
  const char* v = std::getenv(std::string(name).c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}
