/*
 * Reduces charset spellings to two names and puts UTF-8 translation on the line.
 */
#include "door/core/charset.h"

#include <cctype>

#include "platform/charset.h"

std::string NormaliseCharset(std::string_view name) {
  std::string n;
  for (char c : name)
    if (c != '-' && c != '_') n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (n == "utf8") return "utf8";
  if (n == "cp437" || n == "ibm437" || n == "pc") return "cp437";
  return "";
}

void UseCallerCharset(Session& s) {
  std::string charset = NormaliseCharset(s.caller.charset);
  // An unrecognised drop file value also falls back to the variable.
  if (charset.empty()) charset = NormaliseCharset(GetEnv(s, "QPDOOR_CHARSET").value_or(""));
  s.caller.charset = charset;
  // A second wrapper would translate twice.
  if (charset == "utf8" && s.line.device && !platform::IsUtf8Line(*s.line.device))
    s.line.device = platform::MakeUtf8Line(std::move(s.line.device));
}
