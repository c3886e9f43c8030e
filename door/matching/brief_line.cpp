/*
 * Lays out one match as a single line, padding or cutting the name to 30 characters.
 */
#include "door/matching/brief_line.h"

#include "door/matching/scoring.h"
#include "shared/config.h"

namespace {

std::string Fit(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

}  // namespace

std::string BriefLine(int entry, std::string_view user_name, float match_to_you,
                      float you_to_them) {
  // Four spaces and at least one digit give the five characters kept below: entry 12 becomes "
  // 12".
  const std::string number = "    " + NumberText(entry);
  std::string line = number.substr(number.size() - 5) + ". ";
  line += Fit(std::string(user_name), 30);
  line += " Match to you:";
  line += Fit(PercentText(match_to_you), 6);
  if (you_to_them != -1) line += "  You to them:" + PercentText(you_to_them);
  return line;
}
