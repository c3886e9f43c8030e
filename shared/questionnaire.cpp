/*
 * Turns the sysop's question text into linked fixed-size records, writes them as one file, and
 * reads single records back. Compilation happens wholly in memory before the file is replaced, and
 * the readers find a record from its number alone. Questions are chained both ways by record
 * number, while the choices of a question are simply the records that follow it.
 */
#include "shared/questionnaire.h"

#include "shared/config.h"
#include "shared/int16.h"
#include "shared/text_file.h"
#include "shared/text_items.h"

namespace {

// Also the largest value the one-byte answer_limit can hold, so "no limit" needs no flag of its
// own.
constexpr int kNoLimit = 255;
constexpr int kMostChoices = 26;

std::string Stripped(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return "";
  size_t e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

std::string Padded(std::string_view text) {
  std::string out(text.substr(0, kItemTextLength));
  out.resize(kItemTextLength, ' ');
  return out;
}

std::string Shown(std::string_view text) {
  return "\"" + std::string(text.substr(0, 30)) + (text.size() > 30 ? "...\"" : "\"");
}

}  // namespace

// The fields take 2 + 2 + 59 + 1 = 64 bytes; Decode reads them at offsets 0, 2, 4 and 63, so both
// must change together.
std::string QuestionnaireRecord::Encode() const {
  std::string out;
  out.reserve(kQuestionRecordLength);
  PutInt16(out, prev_question);
  PutInt16(out, next_question);
  std::string text = item_text.substr(0, kItemTextLength);
  text.resize(kItemTextLength, ' ');
  out += text;
  out += static_cast<char>(answer_limit);
  return out;
}

QuestionnaireRecord QuestionnaireRecord::Decode(std::string_view bytes) {
  QuestionnaireRecord r;
  r.prev_question = GetInt16(bytes, 0);
  r.next_question = GetInt16(bytes, 2);
  r.item_text = Padded(bytes.size() > 4 ? bytes.substr(4, kItemTextLength) : "");
  r.answer_limit = bytes.size() > 63 ? static_cast<uint8_t>(bytes[63]) : 0;
  return r;
}

CompiledQuestionnaire CompileQuestionnaire(std::string_view source) {
  CompiledQuestionnaire q;
  ItemReader in(TextFileBody(source));
  int previous_question = 0;  // record number, 0 = none yet
  int choices = 0;            // of the current question
  std::string question;       // its text, for warnings
  while (!in.at_end()) {
    // Taken before WholeLine moves the reader on, so that warnings name the line the item stands
    // on.
    int line = in.line();
    std::string item = Stripped(*in.WholeLine());
    if (item.empty() || item[0] == ';') continue;
    QuestionnaireRecord r;
    if (item[0] == '?') {
      question = Stripped(std::string_view(item).substr(1));
      r.item_text = Padded(question);
      // The limit must stand alone on the very next line.
      std::optional<long> limit = in.Integer();
      // Integer gives nothing only when the text has ended; a line without digits reads as 0 and
      // becomes 255 below, with no warning.
      if (!limit)
        q.warnings.push_back("Line " + std::to_string(line) + ": question " + Shown(question) +
                             " has no answer limit line; it gets no limit.");
      if (!limit || *limit < 1 || *limit > kNoLimit) limit = kNoLimit;
      // The largest real limit wins and 255 is left out: limits 3, 255 and 7 give 7.
      if (*limit<kNoLimit&& * limit> q.recommended_answers) q.recommended_answers = *limit;
      r.prev_question = static_cast<int16_t>(previous_question);
      r.next_question = 0;
      r.answer_limit = static_cast<uint8_t>(*limit);
      q.records.push_back(r);
      int number = static_cast<int>(q.records.size());
      // The earlier question learns its successor only now: with two choices after question record
      // 1, the next question is record 4, so records[0] gets 4. The last question keeps 0.
      if (previous_question > 0) q.records[previous_question - 1].next_question = number;
      previous_question = number;
      choices = 0;
      ++q.question_count;
    } else {
      if (previous_question == 0)
        q.warnings.push_back("Line " + std::to_string(line) + ": choice " + Shown(item) +
                             " comes before the first question.");
      else if (++choices == kMostChoices + 1)
        q.warnings.push_back("Line " + std::to_string(line) + ": question " + Shown(question) +
                             " has more than 26 choices; only A-Z can be picked.");
      // is_choice() tests for this -1, which no question's link takes.
      r.prev_question = -1;
      r.next_question = -1;
      r.item_text = Padded(item);
      r.answer_limit = 0;
      q.records.push_back(r);
    }
  }
  return q;
}

CompiledQuestionnaire LoadQuestionnaire(platform::Files& files, std::string_view source,
                                        platform::Where where) {
  CompiledQuestionnaire q = CompileQuestionnaire(source);
  std::string bytes;
  bytes.reserve(q.records.size() * kQuestionRecordLength);
  for (const QuestionnaireRecord& r : q.records) bytes += r.Encode();
  // Never removed first: a node starting meanwhile would find no
  // questionnaire at all.
  ReplaceFile(files, kQuestionnaireFileName, "qpquest.new", bytes, platform::OpenMode::kCreate,
              where);
  return q;
}

QuestionnaireRecord ReadQuestionRecord(platform::File& file, int record, platform::Where where) {
  // Record 0 would otherwise wrap to a huge unsigned offset.
  if (record < 1)
    throw platform::DoorError(
        platform::kBadRecordNumber, where,
        std::string(kQuestionnaireFileName) + ": bad record number " + std::to_string(record));
  return QuestionnaireRecord::Decode(file.ReadAt(
      static_cast<uint64_t>(record - 1) * kQuestionRecordLength, kQuestionRecordLength, where));
}

int QuestionRecordCount(platform::File& file) {
  // Division drops an incomplete last record: 200 bytes count as 3.
  return static_cast<int>(file.Size() / kQuestionRecordLength);
}
