/*
 * Turns typed words into letters in the current question's slot of the answers record.
 * EnterAnswers checks each letter against the question's choices, reads the record, changes a copy
 * of the slot and hands it to Store, which writes it back. The display's selected_count has to
 * change along with the slot, since it decides when the question is full. ClearQuestion blanks the
 * slot and passes the rest of the line to EnterAnswers.
 */
#include "door/editor/answer_entry.h"

#include <string>

#include "door/core/terminal.h"
#include "door/editor/question_display.h"
#include "door/editor/slots.h"
#include "platform/pc_colours.h"
#include "shared/records.h"

namespace {

// What a word's prefix asks of the MUST MATCH bit: '/' sets it, '.' clears it. The bit sits on the
// slot's first byte and counts for the whole question.
enum class Request { kNone, kSet, kClear };

// First position whose byte, without the MUST MATCH bit, is a space.
size_t FirstFree(const std::string& slot) {
  for (size_t p = 0; p < slot.size(); ++p) {
    if ((slot[p] & 0x7F) == ' ') return p;
  }
  return std::string::npos;
}

// Puts the letter at the first free position, keeping a MUST MATCH bit that
// stands on an empty first byte.
void PutLetter(std::string& slot, size_t at, char letter) {
  slot[at] = static_cast<char>(letter | (slot[at] & kMustMatchBit));
}

void Store(const DisplayState& d, DateBook book, CallerEntry& entry, MatchState& matches,
           const std::string& slot) {
  StoreFieldSlot(book.shape.answers, d, entry, d.current_question_number, slot);
  matches.Invalidate();
  WriteAnswers(book, entry);
}

void SlotFull(Terminal& t) {
  t.Colour(pc::kLightRed, pc::kBlack);
  t.Line("You can't put any more answers here.");
}

}  // namespace

void EnterAnswers(Terminal& t, DisplayState& d, DateBook book, CallerEntry& entry,
                  MatchState& matches, int first_word) {
  const int q = d.current_question_number;
  for (int i = first_word; i >= 1 && i <= 20; ++i) {
    Request request = Request::kNone;
    std::string word = Upper(Trimmed(t.words()[i - 1]));
    if (d.preference_mode) {
      if (!word.empty() && word[0] == '/') {
        request = Request::kSet;
        word.erase(0, 1);
      }
      if (!word.empty() && word[0] == '.') {
        request = Request::kClear;
        word.erase(0, 1);
      }
    }
    if (word.empty()) {
      ShowQuestionBrief(t, d, book, entry, d.current_question_record, q);
      return;
    }

    // 'A' is 65 and gives 1, 'Z' gives 26. A refused letter does not stop the words after it.
    const int n = static_cast<unsigned char>(word[0]) - 64;
    if (n < 1 || n > 26 || d.choice_texts[n - 1].empty()) {
      t.Colour(pc::kLightRed, pc::kBlack);
      t.Line(std::string(1, word[0]) + " is not a correct choice.");
      continue;
    }
    const char letter = static_cast<char>('A' + n - 1);

    ReadAnswers(book, entry);
    std::string slot = FieldSlot(book.shape.answers, d, entry, q);

    if (!d.preference_mode) {
      if (slot.find(letter) != std::string::npos) continue;
      const size_t free = FirstFree(slot);
      if (d.selected_count >= d.slot_limit || free == std::string::npos) {
        SlotFull(t);
        return;
      }
      PutLetter(slot, free, letter);
      ++d.selected_count;
      Store(d, book, entry, matches, slot);
      continue;
    }

    size_t found = slot.find(letter);
    // With the bit on, a first letter C (0x43) is stored as 0xC3, so the plain search misses it.
    if (found == std::string::npos && !slot.empty() &&
        static_cast<unsigned char>(slot[0]) ==
            (static_cast<unsigned char>(letter) | kMustMatchBit)) {
      found = 0;
    }
    const bool has_prefix = request != Request::kNone;
    // Read before slot[0] may be blanked below, which would lose the bit: a chosen letter typed
    // again without a prefix keeps the question's present state.
    if (!has_prefix) request = HasMustMatch(slot) ? Request::kSet : Request::kClear;
    bool apply = has_prefix;
    if (found != std::string::npos) {
      slot[found] = ' ';
      --d.selected_count;
      apply = true;
    }
    const size_t free = FirstFree(slot);
    // A letter taken out above has freed its place, so /C on a chosen C passes even in a full
    // slot: 3 of 3 goes to 2 and back to 3.
    if (d.selected_count >= d.slot_limit || free == std::string::npos) {
      SlotFull(t);
      return;
    }
    PutLetter(slot, free, letter);
    ++d.selected_count;
    if (apply) {
      if (request == Request::kSet) {
        slot[0] = static_cast<char>(slot[0] | kMustMatchBit);
      } else {
        slot[0] = static_cast<char>(slot[0] & ~kMustMatchBit);
      }
    }
    Store(d, book, entry, matches, slot);
  }
}

// The blank slot is written before EnterAnswers runs, because that reads the record again for each
// letter and would bring the old answers back.
void ClearQuestion(Terminal& t, DisplayState& d, DateBook book, CallerEntry& entry,
                   MatchState& matches) {
  ReadAnswers(book, entry);
  StoreFieldSlot(book.shape.answers, d, entry, d.current_question_number,
                 std::string(SlotWidth(d, book.shape.answers), ' '));
  d.selected_count = 0;
  matches.Invalidate();
  WriteAnswers(book, entry);
  EnterAnswers(t, d, book, entry, matches, 2);
}
