// Views of the caller's answers-file record buffer. The buffer always holds
// answer_length bytes; a slot outside the questionnaire reads as spaces and
// is never written, so a stray question number cannot touch the other field.
#include <algorithm>

#include "door/datebook/datebook.h"

namespace {

// A stretch of answer_record; while valid is false, width still tells how many spaces Get returns.
struct Span {
  size_t at = 0;
  size_t width = 0;
  bool valid = false;
};

// The answers to all questions come first in the buffer, so this is also where the preferences
// begin.
size_t AnswersWidth(const Session& s) {
  return static_cast<size_t>(std::max(0, s.config.question_count * s.config.max_answers));
}

Span SlotSpan(const Session& s, int q, bool preferences) {
  const int width = preferences ? s.config.max_preferences : s.config.max_answers;
  Span span;
  span.width = static_cast<size_t>(std::max(0, width));
  if (q < 1 || q > s.config.question_count || width <= 0) return span;
  // With 3 questions of 5 answers and 4 preferences each, preference slot 2 starts at 15 + 4 = 19
  // and needs a record of at least 23 bytes.
  span.at = (preferences ? AnswersWidth(s) : 0) + static_cast<size_t>(q - 1) * span.width;
  span.valid = span.at + span.width <= s.entry.answer_record.size();
  return span;
}

std::string Get(const Session& s, Span span) {
  if (!span.valid) return std::string(span.width, ' ');
  return s.entry.answer_record.substr(span.at, span.width);
}

// Cuts or pads the text to the span's width, so that the replacement never shifts the bytes after
// it or changes the record's length.
void Put(Session& s, Span span, std::string_view bytes) {
  if (!span.valid) return;
  std::string slot(bytes.substr(0, span.width));
  slot.resize(span.width, ' ');
  s.entry.answer_record.replace(span.at, span.width, slot);
}

// Both fields are clamped to the buffer's real size; if it is shorter than the answers, the
// preferences become an empty span at its end, so the span is valid in either case.
Span FieldSpan(const Session& s, bool preferences) {
  Span span;
  const size_t answers = AnswersWidth(s);
  const size_t total = s.entry.answer_record.size();
  span.at = preferences ? std::min(answers, total) : 0;
  span.width = preferences ? total - span.at : std::min(answers, total);
  span.valid = true;
  return span;
}

}  // namespace

std::string AnswerSlot(const Session& s, int q) { return Get(s, SlotSpan(s, q, false)); }
std::string PreferenceSlot(const Session& s, int q) { return Get(s, SlotSpan(s, q, true)); }
void SetAnswerSlot(Session& s, int q, std::string_view slot) {
  Put(s, SlotSpan(s, q, false), slot);
}
void SetPreferenceSlot(Session& s, int q, std::string_view slot) {
  Put(s, SlotSpan(s, q, true), slot);
}

std::string AnswersField(const Session& s) { return Get(s, FieldSpan(s, false)); }
std::string PreferencesField(const Session& s) { return Get(s, FieldSpan(s, true)); }
void SetAnswersField(Session& s, std::string_view field) { Put(s, FieldSpan(s, false), field); }
void SetPreferencesField(Session& s, std::string_view field) { Put(s, FieldSpan(s, true), field); }
