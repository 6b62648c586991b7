#pragma once
// The process's command line: "-h"/"--help" and "-v"/"--version" answered on standard output,
// the two test options recorded with the start-up test (TpTestHarness). The platform's pair
// "-NSDocumentRevisionsDebugMode VALUE" is hidden from the parser the first time it appears;
// other unknown options are reported by the parser on standard error and skipped. Arguments
// that are not options are the files to open; they are not read here.

#include <iosfwd>
#include <string>
#include <vector>

namespace TpCommandLine {

struct Outcome {
    // True when the process ends now (usage or version printed, or a test option without its
    // recording) with status.
    bool exitNow = false;
    int status = 0;
    // The arguments that are not options, in order: the files to open.
    std::vector<std::string> files;
};

// Parses argv (left unchanged) and prints usage or version to out. A save-image file without a
// recording ends the process too: one line on err and status 2 (TpTestHarness::eLoadFailed).
Outcome parse(int argc, char** argv, std::ostream& out, std::ostream& err);

// The usage text for the program path argv0 (its part after the last '/').
std::string usage(const char* argv0);

// Called by the crash reporter after a crash: ends the process at once with status 255. It shows
// nothing and saves nothing, since neither can be done safely from inside crash handling.
[[noreturn]] void cleanup();

} // namespace TpCommandLine
