// The questionnaire: the sysop's plain-text source and the compiled file
// qpquest.qp of 64-byte records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

inline constexpr const char* kQuestionnaireFileName = "qpquest.qp";
inline constexpr int kQuestionRecordLength = 64;
inline constexpr int kItemTextLength = 59;

struct QuestionnaireRecord {
  int16_t prev_question = 0;  // -1 in a choice record
  int16_t next_question = 0;  // -1 in a choice record
  std::string item_text;      // up to 59 characters, as stored (space-padded)
  uint8_t answer_limit = 0;   // 1-255 in a question record

  bool is_choice() const { return next_question == -1; }
  // The 64 bytes on disk.
  std::string Encode() const;
  static QuestionnaireRecord Decode(
      std::string_view bytes);  // short input: padded with spaces/zeroes
};

struct CompiledQuestionnaire {
  std::vector<QuestionnaireRecord> records;  // record n is records[n - 1]
  int question_count = 0;
  int recommended_answers = 0;
  std::vector<std::string>
      warnings;  // e.g. choices before the first question, more than 26 choices
};

// Compiles source text (CR LF or LF lines) by the loader's rules.
CompiledQuestionnaire CompileQuestionnaire(std::string_view source);

// Compiles and writes qpquest.qp (a new file renamed over the old one, see
// ReplaceFile); returns the compiled form. The setup program prints its
// messages around it.
CompiledQuestionnaire LoadQuestionnaire(platform::Files& files, std::string_view source,
                                        platform::Where where = platform::Where::current());

// Reader for the door: record r (from 1) of an open qpquest.qp; a record
// past the end reads as an all-zero record (prev/next 0, empty text).
QuestionnaireRecord ReadQuestionRecord(platform::File& file, int record,
                                       platform::Where where = platform::Where::current());
// Number of whole 64-byte records in the file.
int QuestionRecordCount(platform::File& file);
