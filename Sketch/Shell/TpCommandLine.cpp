/*
 * Turns the raw argument array into an Outcome that tells the caller whether to go on. The
 * arguments are first copied without the platform's debug pair, then getopt_long runs over the
 * copy: help and version only set local flags, while the test options go straight into the
 * TpTestHarness singleton. Only after the whole line is read is one ending chosen, help before
 * version before the check for a missing recording. The parser's position is process-wide state,
 * so parse must not run on two threads at once.
 */
#include "TpCommandLine.h"

#include "TpTestHarness.h"
#include "TpVersionManager.h"
#include "awHVQEndProcess.h"

#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <ostream>
#include <vector>

namespace {

const char* const kRevisionsDebugMode = "-NSDocumentRevisionsDebugMode";

// The flag words of the two long-only options.
enum TestOption { eTestRecording = 0,
                  eTestSaveImage = 1 };

} // namespace

std::string TpCommandLine::usage(const char* argv0)
{
    // For "/opt/bin/app" the last slash precedes "app", which becomes the program name; a path
    // without a slash is used whole, and null gives an empty name.
    const char* slash = argv0 ? std::strrchr(argv0, '/') : nullptr;
    const std::string program = slash ? slash + 1 : (argv0 ? argv0 : "");
    return "Usage: " + program +
           " [options] [filename]\nOptions:\n"
           "  -h, --help              Print this message and exit.\n"
           "  -v, --version           Print the version information and exit.\n"
           "  --testrecording=FILE    Perform a test with the actions in FILE.\n"
           "  --testsaveimage=FILE    Save the results of the above test to FILE.\n\n";
}

TpCommandLine::Outcome TpCommandLine::parse(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    // A copy without the first revisions-debug pair; getopt may reorder the copy, never argv.
    std::vector<char*> args;
    bool dropped = false;
    for (int i = 0; i < argc; ++i) {
        // Left in, the pair would be read as a cluster of short options, and the "v" inside
        // "Revisions" would count as -v: the process would print its version and end. Index 0 is
        // exempt because it is the program path.
        if (!dropped && i > 0 && std::strcmp(argv[i], kRevisionsDebugMode) == 0) {
            dropped = true;
            ++i; // and its value, when there is one
            continue;
        }
        args.push_back(argv[i]);
    }
    // The null ends the array as argv itself ends; it is not an argument, hence the size() - 1
    // below.
    args.push_back(nullptr);

    // For an entry with a flag pointer getopt_long stores the entry's last value here and returns
    // 0, so c == 0 together with flag tells the two test options apart.
    int flag = -1;
    const option options[] = {
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'v'},
        {"testrecording", required_argument, &flag, eTestRecording},
        {"testsaveimage", required_argument, &flag, eTestSaveImage},
        {nullptr, 0, nullptr, 0},
    };
    bool help = false, version = false;
    optind = 0; // a full restart of the parser, so that it can run again
    for (;;) {
        const int c = getopt_long(static_cast<int>(args.size()) - 1, args.data(), "vh", options, nullptr);
        if (c == -1)
            break;
        if (c == 'h')
            help = true;
        else if (c == 'v')
            version = true;
        else if (c == 0 && flag == eTestRecording)
            TpTestHarness::theOne()->setRecordingFile(awString::IString(optarg, awString::eUTF8));
        else if (c == 0 && flag == eTestSaveImage)
            TpTestHarness::theOne()->setSaveImageFile(awString::IString(optarg, awString::eUTF8));
    }

    Outcome outcome;
    // By default getopt_long moves the other arguments behind the options: "app a.tif -h b.tif"
    // becomes "app -h a.tif b.tif" with optind 2, so the files are read from there to the end.
    for (int i = optind; i < static_cast<int>(args.size()) - 1; ++i)
        outcome.files.push_back(args[static_cast<size_t>(i)]);
    if (help) {
        out << usage(argc > 0 ? argv[0] : "");
        outcome.exitNow = true;
    } else if (version) {
        // Must come before the next line, which dereferences _theOne without a check.
        TpVersionManager::makeMeTheOne();
        out << TpVersionManager::_theOne->consoleVersionString().asUTF8();
        outcome.exitNow = true;
    } else if (TpTestHarness* harness = TpTestHarness::theOne();
               harness->recordingFile().isEmpty() && !harness->saveImageFile().isEmpty()) {
        // Nothing would ever be played or saved, and without a display nobody could end the wait.
        err << "velloquine: " << harness->saveImageFile().asUTF8()
            << ": no recording to play (--testrecording FILE is missing); nothing saved" << std::endl;
        outcome.exitNow = true;
        outcome.status = TpTestHarness::eLoadFailed;
    }
    out.flush();
    return outcome;
}

void TpCommandLine::cleanup()
{
    // This call must not return: the statement after it promises the compiler that the point is
    // never reached, so returning would be undefined behaviour.
    awHVQ::endProcess(255);
    __builtin_unreachable();
}
