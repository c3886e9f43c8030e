// Choosing, opening and compiling the questionnaire source in the setup.
#pragma once

#include <string>

#include "platform/files.h"
#include "setup/setup_io.h"
#include "shared/questionnaire.h"

// Asks for the source until it opens, compiles it and shows the count; its
// text, in CP437, goes to *source_text. qpquest.qp is written only at the end, with
// the other files, so that a setup left half-way changes nothing. An
// unattended setup (answers from a file) does not ask again: a source that
// does not open is thrown as the open error. Other errors are thrown too.
CompiledQuestionnaire ChooseQuestionnaire(SetupIo& io, platform::Files& files,
                                          std::string* source_text);

// The message for a failed open of the source, by its error code.
const char* SourceOpenMessage(int code);
