// A member logged on to a small installation, in local mode, for driving the
// editors directly: keys typed at the console, output read from the
// transcript, the screen model and the date-book files.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "door/datebook/entry_points.h"
#include "shared/config.h"
#include "shared/questionnaire.h"
#include "tests/support/harness.h"

namespace qptest {

// The harness's three questions (records 1, 7, 11) and a fourth with six
// choices and a limit of 2 (record 16, choices 17-22).
inline std::string EditorQuestionnaire() {
  return SmallQuestionnaire() +
         "? Which pets do you keep\r\n2\r\nCat\r\nDog\r\nBird\r\nFish\r\nHorse\r\nFerret\r\n";
}

struct Member {
  Harness h;
  Session* s = nullptr;
  size_t mark = 0;  // transcript position of the last Output()

  // remote: an ANSI caller on the harness's socket pair instead of local mode.
  explicit Member(Configuration c = SmallConfig(),
                  std::string_view questionnaire = EditorQuestionnaire(), bool remote = false) {
    h.Install(c, questionnaire);
    if (remote) h.ConnectCaller();
    s = &h.NewSession();
    s->SetConfiguration(ReadConfiguration(h.files()));
    s->options.local_mode = !remote;
    s->line.port_open = remote;
    s->caller.ansi_caller = remote;
    s->caller.first_name = "Ann";
    s->caller.last_name = "Lee";
    OpenDateBook(BookOf(*s), s->entry, s->matches);
    if (!FindUser(BookOf(*s), s->entry, MemberName(s->caller)))
      AddUser(BookOf(*s), s->entry, MemberName(s->caller), s->matches);
  }

  // Runs one door operation with the keys typed ahead at the console.
  Harness::End Run(std::string_view keys, const std::function<void(Session&)>& step) {
    h.SysopTypes(keys);
    return h.RunStep(step);
  }
  // What the console showed since the last call.
  std::string Output() {
    const std::string& t = h.LocalTranscript();
    std::string out = t.substr(mark);
    mark = t.size();
    return out;
  }

  // Slot q of the caller's stored answers or preferences, as on disk.
  std::string StoredSlot(bool preferences, int q) {
    const auto& c = s->config;
    const std::string record = h.ReadFile(kAnswersFileName)
                                   .substr((s->entry.current_record - 1) * c.question_count *
                                           (c.max_answers + c.max_preferences));
    const int width = preferences ? c.max_preferences : c.max_answers;
    const int base = preferences ? c.question_count * c.max_answers : 0;
    return record.substr(base + (q - 1) * width, width);
  }
  void StoreSlot(bool preferences, int q, std::string_view slot) {
    ReadAnswers(BookOf(*s), s->entry);
    if (preferences) {
      SetPreferenceSlot(LayoutOf(*s), s->entry, q, slot);
    } else {
      SetAnswerSlot(LayoutOf(*s), s->entry, q, slot);
    }
    WriteAnswers(BookOf(*s), s->entry);
  }

  // Replaces record r of qpquest.qp.
  void PatchQuestion(int r, int prev, int next) {
    QuestionnaireRecord q = ReadQuestionRecord(*s->book.quest, r);
    q.prev_question = static_cast<int16_t>(prev);
    q.next_question = static_cast<int16_t>(next);
    std::string bytes = h.ReadFile(kQuestionnaireFileName);
    bytes.replace((r - 1) * kQuestionRecordLength, kQuestionRecordLength, q.Encode());
    h.WriteFile(kQuestionnaireFileName, bytes);
    s->book.quest = h.files().Open(kQuestionnaireFileName, platform::OpenMode::kRead);
  }

  // The first screen row that holds the text, 0 when none does.
  int RowOf(std::string_view text) const {
    for (int row = 1; row <= 24; ++row) {
      if (s->console.screen().RowText(row).find(text) != std::string::npos) return row;
    }
    return 0;
  }
  // Attribute of the cell where the text starts on its row.
  int AttrOf(std::string_view text) const {
    const int row = RowOf(text);
    if (row == 0) return -1;
    const int col = static_cast<int>(s->console.screen().RowText(row).find(text)) + 1;
    return s->console.screen().At(row, col).attr;
  }
};

}  // namespace qptest
