// The questionnaire compiler on any source, and the door's record reader on
// what it wrote: the chain from record 1 holds every question, once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/support/mem_files.h"
#include "shared/questionnaire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  const CompiledQuestionnaire q = CompileQuestionnaire(source);
  auto bytes = std::make_shared<std::string>();
  for (const QuestionnaireRecord& r : q.records) {
    const std::string record = r.Encode();
    if (record.size() != static_cast<size_t>(kQuestionRecordLength)) std::abort();
    *bytes += record;
  }
  auto file = qpfuzz::MemFile(bytes);
  const int count = QuestionRecordCount(*file);
  if (count != static_cast<int>(q.records.size())) std::abort();
  for (int n = 1; n <= count + 1; ++n) (void)ReadQuestionRecord(*file, n);
  // Choices ahead of the first question are warned about; otherwise the
  // chain the door walks is the compiler's count of questions.
  if (count > 0 && !ReadQuestionRecord(*file, 1).is_choice()) {
    int questions = 0;
    for (int r = 1; r != 0; r = ReadQuestionRecord(*file, r).next_question) {
      if (r < 1 || r > count || ReadQuestionRecord(*file, r).is_choice() || ++questions > count)
        std::abort();
    }
    if (questions != q.question_count) std::abort();
  }
  return 0;
}
