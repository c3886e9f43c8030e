// Choosing, opening and compiling the questionnaire source in the setup.
#pragma once

#include "platform/files.h"
#include "setup/setup_io.h"
#include "shared/questionnaire.h"

// Asks for the source until it opens, compiles it into qpquest.qp and shows
// the count. Errors other than opening the source are thrown.
CompiledQuestionnaire ChooseAndLoadQuestionnaire(SetupIo& io, platform::Files& files);

// The message for a failed open of the source, by its error code.
const char* SourceOpenMessage(int code);
