/*
 * Turns a questionnaire source named at the prompt into its compiled form. The source is read
 * whole, converted to CP437 and only then compiled, with problems shown through SetupIo on the
 * way. A DoorError from opening or reading leads back to the prompt, or out to the caller when the
 * setup is unattended. The caller gets both the compiled result and the converted text.
 */
#include "setup/questionnaire_step.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/charset.h"
#include "platform/pc_colours.h"
#include "shared/config.h"

// Several codes share a message because the remedy is the same: type another name. A code not
// listed gets the general message, so the result is never null.
const char* SourceOpenMessage(int code) {
  switch (code) {
    case platform::kFileNotFound:
      return "File not found - try again";
    case platform::kPathNotFound:
      return "Path not found - try again";
    case platform::kBadFileName:
    case platform::kDeviceUnavailable:
    case platform::kPermissionDenied:
    case platform::kPathFileAccess:
      return "Illegal path or file name - try again";
    case platform::kDeviceIoError:
    case platform::kDiskNotReady:
      return "Device error - try again";
    default:
      return "File access error - try again";
  }
}

CompiledQuestionnaire ChooseQuestionnaire(SetupIo& io, platform::Files& files,
                                          std::string* source_text) {
  std::optional<std::string> text;
  while (!text) {
    io.Section(pc::kMagenta);
    io.PrintLine();
    io.PrintLine("Enter the name of the ASCII file containing the questionnaire to be loaded.");
    io.Print("Default:  QPQUEST.ASC: ");
    // Asked outside the try block, so InputEnded and SetupInterrupted go straight to the caller.
    // The name arrives stripped and in upper case: " my.asc " becomes "MY.ASC".
    std::string name = io.SetupInputLine();
    if (name.empty()) name = "QPQUEST.ASC";
    io.PrintLine("Loading " + name + "...");
    try {
      // A source that opens but cannot be read (a directory) is refused the
      // same way as one that does not open.
      std::unique_ptr<platform::File> source = files.Open(name, platform::OpenMode::kRead);
      // The loop ends only when this assignment completes. If Open, Size or ReadAt throws a
      // DoorError, text stays empty and the name is asked for again.
      text = source->ReadAt(0, source->Size());
    } catch (const platform::DoorError& e) {
      // The next answers of a script are not file names.
      if (io.unattended()) throw;
      io.Beep();
      io.PrintLine(SourceOpenMessage(e.code()));
      io.PrintLine("Sample questionnaire: /usr/share/doc/qupido/examples/QPQUEST.ASC (package),");
      io.PrintLine("/usr/local/share/doc/qupido/examples/ (make install), demo/ (source tree).");
    }
  }

  // A source saved by a UTF-8 editor is stored as the door's CP437.
  std::vector<platform::MissingCharacter> missing;
  text = platform::TextFileToCp437(*text, &missing);
  for (const platform::MissingCharacter& m : missing)
    io.Error("Line" + NumberItem(m.line) + "has " + platform::CodePointText(m.code) +
             ", which code page 437 lacks: stored as ?");
  io.Colour(pc::kGreen);
  io.PrintLine("Creating QPQUEST.QP...");
  CompiledQuestionnaire q = CompileQuestionnaire(*text);
  for (const std::string& warning : q.warnings) io.Error(warning);
  // Error goes back to the section colour, magenta, so green must be set again after the warnings.
  io.Colour(pc::kGreen);
  io.PrintLine();
  // NumberItem brings its own spaces: 12 gives "= 12 ".
  io.PrintLine("Number of questions in questionnaire =" + NumberItem(q.question_count));
  *source_text = std::move(*text);
  return q;
}
