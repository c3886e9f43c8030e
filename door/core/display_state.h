// Display state of the question routines and the editor.
#pragma once

#include <array>
#include <string>

struct DisplayState {
  bool preference_mode = false;
  bool show_unanswered = false;
  int choice_count = 0;
  int slot_limit = 0;
  int selected_count = 0;
  std::array<std::string, 26> choice_texts;

  // Editor position and mode.
  int current_question_record = 1;
  int current_question_number = 1;
  bool full_display = false;
  bool first_pass = false;
  std::string brief_option;
  std::string profile_option;
  std::string mode_name;
};
