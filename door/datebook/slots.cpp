// Views of the caller's answers-file record buffer. The buffer always holds
// answer_length bytes; a slot outside the questionnaire reads as spaces and
// is never written, so a stray question number cannot touch the other field.
#include <algorithm>

#include "door/datebook/datebook.h"

namespace {

// A byte range of answer_record; while valid is false, Get and Put leave the record alone.
struct Span {
  size_t at = 0;
  size_t width = 0;
  bool valid = false;
};

size_t AnswersWidth(const AnswerLayout& layout) {
  return static_cast<size_t>(std::max(0, layout.questions * layout.answer_width));
}

// The record holds the answers to all questions first, then the preferences. With 10 questions,
// answers 3 wide and preferences 2 wide, preference 4 starts at 30 + 3 * 2 = 36.
Span SlotSpan(const AnswerLayout& layout, const CallerEntry& entry, int q, bool preferences) {
  const int width = preferences ? layout.preference_width : layout.answer_width;
  Span span;
  span.width = static_cast<size_t>(std::max(0, width));
  if (q < 1 || q > layout.questions || width <= 0) return span;
  span.at = (preferences ? AnswersWidth(layout) : 0) + static_cast<size_t>(q - 1) * span.width;
  // A record shorter than the layout needs makes the slot invalid, so no slot is read or written
  // in part.
  span.valid = span.at + span.width <= entry.answer_record.size();
  return span;
}

std::string Get(const CallerEntry& entry, Span span) {
  if (!span.valid) return std::string(span.width, ' ');
  return entry.answer_record.substr(span.at, span.width);
}

// The bytes are cut or padded with spaces to exactly the span's width, so the record keeps its
// length and the slots behind stay in place.
void Put(CallerEntry& entry, Span span, std::string_view bytes) {
  if (!span.valid) return;
  std::string slot(bytes.substr(0, span.width));
  slot.resize(span.width, ' ');
  entry.answer_record.replace(span.at, span.width, slot);
}

// Both fields are clamped to the record's real size: where the layout gives 30 answer bytes and
// the record has 20, the answers are those 20 and the preferences an empty span at 20. Preferences
// run to the end of the record, whatever preference_width says.
Span FieldSpan(const AnswerLayout& layout, const CallerEntry& entry, bool preferences) {
  Span span;
  const size_t answers = AnswersWidth(layout);
  const size_t total = entry.answer_record.size();
  span.at = preferences ? std::min(answers, total) : 0;
  span.width = preferences ? total - span.at : std::min(answers, total);
  span.valid = true;
  return span;
}

}  // namespace

std::string AnswerSlot(const AnswerLayout& layout, const CallerEntry& entry, int q) {
  return Get(entry, SlotSpan(layout, entry, q, false));
}
std::string PreferenceSlot(const AnswerLayout& layout, const CallerEntry& entry, int q) {
  return Get(entry, SlotSpan(layout, entry, q, true));
}
void SetAnswerSlot(const AnswerLayout& layout, CallerEntry& entry, int q, std::string_view slot) {
  Put(entry, SlotSpan(layout, entry, q, false), slot);
}
void SetPreferenceSlot(const AnswerLayout& layout, CallerEntry& entry, int q,
                       std::string_view slot) {
  Put(entry, SlotSpan(layout, entry, q, true), slot);
}

std::string AnswersField(const AnswerLayout& layout, const CallerEntry& entry) {
  return Get(entry, FieldSpan(layout, entry, false));
}
std::string PreferencesField(const AnswerLayout& layout, const CallerEntry& entry) {
  return Get(entry, FieldSpan(layout, entry, true));
}
// A field shorter than the answers blanks the rest of them, as Put pads to the whole span.
void SetAnswersField(const AnswerLayout& layout, CallerEntry& entry, std::string_view field) {
  Put(entry, FieldSpan(layout, entry, false), field);
}
void SetPreferencesField(const AnswerLayout& layout, CallerEntry& entry, std::string_view field) {
  Put(entry, FieldSpan(layout, entry, true), field);
}
