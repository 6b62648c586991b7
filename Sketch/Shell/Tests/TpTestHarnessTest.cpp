/*
 * Runs the start-up test harness with steps that log their calls, and checks the order of the
 * calls, the final status and the exact text printed. The harness owns the steps it is given and
 * is one object for the whole process, while the logs and streams belong to the tests, so it is
 * reset between runs. A quit signal is imitated by interrupting the harness from inside a step,
 * which is how one would arrive during a real load or playback.
 */
#include "TpTestHarness.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Steps that log each call and answer what the test set.
struct FakeSteps final : TpTestHarness::Steps {
    // Owned by the test, since the harness takes over the steps and the entries are read after the
    // run. It has to outlive the run.
    std::vector<std::string>* log;
    bool loads = true;
    int errors = 0;
    bool saves = true;
    // Where a quit signal arrives (the playback pumps the events that deliver it): "load", "play".
    std::string signalDuring;
    // A file the playback refuses (empty: none).
    std::string refused;
    explicit FakeSteps(std::vector<std::string>* l) : log(l) {}

    void resizeCanvasImage(int w, int h) override { log->push_back("resize " + std::to_string(w) + "x" + std::to_string(h)); }
    void fitToView() override { log->push_back("fit"); }
    bool loadRecording(const awString::IString& path) override
    {
        log->push_back(std::string("load ") + path.asUTF8());
        // The harness calls stopPlayback() from within the interruption, so "stop" follows "load"
        // directly in the log.
        if (signalDuring == "load")
            TpTestHarness::theOne()->interrupt();
        return loads;
    }
    void setPlaybackSpeed(float speed) override { log->push_back("speed " + std::to_string(speed)); }
    int playback() override
    {
        log->push_back("play");
        // Reported from inside the playback, so the line about the file is printed before the
        // count of failed actions.
        if (!refused.empty())
            TpTestHarness::theOne()->reportRefusedFile(awString::IString(refused.c_str(), awString::eUTF8),
                                                       "cannot be read: it is a FIFO");
        if (signalDuring == "play")
            TpTestHarness::theOne()->interrupt();
        return errors;
    }
    void stopPlayback() override { log->push_back("stop"); }
    bool saveAs(const awString::IString& path) override
    {
        log->push_back(std::string("save ") + path.asUTF8());
        return saves;
    }
    void startClock() override { log->push_back("clock"); }
    // A fixed time makes the printed line predictable: "ElipseTime=1.500000".
    double elapsedSeconds() override { return 1.5; }
};

} // namespace

TEST(TpTestHarness, RunsItsStepsInOrderAndEndsWithTheStatusOfWhatFailed)
{
    struct Case {
        const char* what;
        bool loads;
        int errors;
        bool saves;
        const wchar_t* saveImage;
        bool keepRunning;
        TpTestHarness::Status status;
        std::vector<std::string> calls;
        std::string err;
        bool timeLine;
        // Last and with a default, so that rows without a signal can leave it out.
        std::string signalDuring = "";
    };
    const std::vector<std::string> full = {"resize 1680x1050", "fit", "load rec.xml", "clock",
                                           "speed 1.000000", "play", "save out.tif"};
    // Everything but the save, for runs without a save image or with failed actions.
    const std::vector<std::string> noSave(full.begin(), full.end() - 1);
    // The first three calls: a recording that does not load ends the run before the clock starts.
    const std::vector<std::string> noPlay(full.begin(), full.begin() + 3);
    // With a signal during the load the clock is still started, but the speed is not set and
    // nothing plays. A signal during the playback adds "stop" and leaves out the save.
    const Case cases[] = {
        {"clean run saved", true, 0, true, L"out.tif", false, TpTestHarness::eSucceeded, full, "", true},
        {"no save image keeps running", true, 0, true, L"", true, TpTestHarness::eSucceeded, noSave, "", true},
        {"load fails", false, 0, true, L"out.tif", false, TpTestHarness::eLoadFailed, noPlay,
         "velloquine: rec.xml: the recording cannot be loaded\n", false},
        {"playback errors: nothing saved", true, 2, true, L"out.tif", false, TpTestHarness::ePlaybackFailed, noSave,
         "velloquine: rec.xml: 2 action(s) failed during playback\n", true},
        {"save fails", true, 0, false, L"out.tif", false, TpTestHarness::eSaveFailed, full,
         "velloquine: out.tif: the drawing cannot be saved\n", true},
        // A quit signal stops the playback, saves nothing and ends the run, with or without a
        // save image.
        {"signal during playback", true, 0, true, L"out.tif", false, TpTestHarness::eInterrupted, {"resize 1680x1050", "fit", "load rec.xml", "clock", "speed 1.000000", "play", "stop"}, "velloquine: rec.xml: interrupted by a signal; nothing saved\n", false, "play"},
        {"signal during playback, no save image", true, 0, true, L"", false, TpTestHarness::eInterrupted, {"resize 1680x1050", "fit", "load rec.xml", "clock", "speed 1.000000", "play", "stop"}, "velloquine: rec.xml: interrupted by a signal; nothing saved\n", false, "play"},
        {"signal before playback", true, 0, true, L"out.tif", false, TpTestHarness::eInterrupted, {"resize 1680x1050", "fit", "load rec.xml", "stop", "clock"}, "velloquine: rec.xml: interrupted by a signal; nothing saved\n", false, "load"},
    };
    TpTestHarness* harness = TpTestHarness::theOne();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The status, the files and the mark that a test ran stay in the shared object, so each
        // row has to begin without those of the row before.
        harness->reset();
        std::vector<std::string> log;
        // The answers are set before the move, which hands the steps to the harness and leaves
        // this pointer null.
        auto steps = std::make_unique<FakeSteps>(&log);
        steps->loads = c.loads;
        steps->errors = c.errors;
        steps->saves = c.saves;
        steps->signalDuring = c.signalDuring;
        harness->setSteps(std::move(steps));
        std::ostringstream out, err;
        harness->setStreams(&out, &err);
        harness->setRecordingFile(L"rec.xml");
        // An empty name means that nothing is saved.
        harness->setSaveImageFile(c.saveImage);
        ASSERT_TRUE(harness->haveTestToPerformAtStartup());
        // The result says whether the program goes on running, not whether the test passed: a
        // clean saved run and a failed load both return false, and only the status tells them
        // apart.
        EXPECT_EQ(harness->performTestAtStartup(), c.keepRunning);
        EXPECT_EQ(harness->status(), c.status);
        EXPECT_EQ(log, c.calls);
        EXPECT_EQ(err.str(), c.err);
        // The time is printed once the playback has run to its end, even with failed actions or a
        // failed save, but not after a failed load or an interruption.
        EXPECT_EQ(out.str(), c.timeLine ? "\nElipseTime=1.500000\n" : "");
        EXPECT_TRUE(harness->testRan());
        EXPECT_EQ(harness->wasInterrupted(), !c.signalDuring.empty());
    }
    harness->reset();
    EXPECT_FALSE(harness->haveTestToPerformAtStartup());
    EXPECT_FALSE(harness->testRan());
}

TEST(TpTestHarness, AFileThePlaybackRefusedIsNamedBeforeTheFailure)
{
    TpTestHarness* harness = TpTestHarness::theOne();
    std::ostringstream out, err;
    // Outside a test run nothing is printed.
    harness->reset();
    // The streams are set here so that the empty output comes from there being no test run, not
    // from having nowhere to print.
    harness->setStreams(&out, &err);
    harness->reportRefusedFile(L"early.png", "cannot be read: it is a FIFO");
    EXPECT_EQ(err.str(), "");

    std::vector<std::string> log;
    auto steps = std::make_unique<FakeSteps>(&log);
    steps->errors = 1;
    steps->refused = "/tmp/pipe.png";
    harness->setSteps(std::move(steps));
    harness->setStreams(&out, &err);
    harness->setRecordingFile(L"rec.xml");
    harness->setSaveImageFile(L"out.tif");
    EXPECT_FALSE(harness->performTestAtStartup());
    // The failure ends the run before the save, so no third line about out.tif follows.
    EXPECT_EQ(err.str(), "velloquine: /tmp/pipe.png: cannot be read: it is a FIFO\n"
                         "velloquine: rec.xml: 1 action(s) failed during playback\n");
    // Lets go of the log and the streams, which end with this test while the harness lives on.
    harness->reset();
}
