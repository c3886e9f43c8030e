// Random date-book contents for the match benches: a questionnaire of
// equal questions and answer records of random letters, the same for the
// same seed.
#pragma once

#include <algorithm>
#include <random>
#include <string>

struct RandomBook {
  int questions;
  int choices;
  int answers;
  int preferences;

  std::string Questionnaire() const {
    std::string src;
    for (int q = 1; q <= questions; ++q) {
      src += "? Question " + std::to_string(q) + "\r\n3\r\n";
      for (int c = 1; c <= choices; ++c) src += "Choice " + std::to_string(c) + "\r\n";
    }
    return src;
  }

  // Up to `width` distinct letters of the first `choices`, packed from the
  // left; `blank_chance` of leaving the slot empty, `must_chance` of a
  // MUST MATCH mark on its first letter.
  std::string Slot(std::mt19937& rng, int width, double blank_chance, double must_chance) const {
    std::string slot(width, ' ');
    std::uniform_real_distribution<double> u(0, 1);
    if (u(rng) < blank_chance) return slot;
    const int n = 1 + static_cast<int>(rng() % width);
    std::string letters = std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ").substr(0, choices);
    std::shuffle(letters.begin(), letters.end(), rng);
    for (int i = 0; i < n; ++i) slot[i] = letters[i];
    if (u(rng) < must_chance) slot[0] = static_cast<char>(slot[0] + 128);
    return slot;
  }

  std::string Record(std::mt19937& rng, double must_chance) const {
    std::string r;
    for (int q = 0; q < questions; ++q) r += Slot(rng, answers, 0.1, 0);
    for (int q = 0; q < questions; ++q) r += Slot(rng, preferences, 0.5, must_chance);
    return r;
  }
};
