#include "DocumentTestSupport.h"

#include "awOSFileReplacement.h"
#include "awOSQuitSignals.h"
#include "awOSStorage.h"
#include "awOSTemporaryFiles.h"
#include "TpThreadedTaskOpenFile.h"
#include "TpThreadedTaskSaveFile.h"
#include "awTestChildProcess.h"
#include "awTestFiles.h"
#include "awTestScopedEnv.h"
#include "awTestTempFolder.h"
#include "ilSmartImage.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <thread>
#include <unistd.h>

using namespace DocumentTestSupport;
using TaskInfo = awUtil::AsyncTaskProgress::TaskInfo;

namespace {

// As the program does first in main, before any thread is made (a death test's child runs this
// file's set-up again): one thread takes the quit signals the tests below send to the process.
const bool s_quitSignalsOnOneThread = awOS::QuitSignals::sTakeOnOneThread();

// A job that reports a size (when given one), optionally waits to be cancelled, and notes what
// it saw of the paged images' mode and the canvas's busy flag while it ran. Once it has reported
// it runs on until the runner has polled again, as a real job would while the runner looks:
// without that, how fast the worker ends decides whether the runner ever sees it started.
class ProbeJob final : public TpThreadedTaskWithProgress {
public:
    void run(awUtil::AsyncTaskProgress* progress) override
    {
        multiThreadingWhileRunning = ilSmartImage::startedMultiThreading();
        if (report) {
            progress->start(info);
            polledWhileStarted = ManualRunnerClock::waitForThePoll();
        }
        while (waitForCancel && !progress->cancelled())
            std::this_thread::yield();
        ran = true;
    }
    awString::IString getTitle() const override { return L"Probing..."; }
    bool showUI(const TaskInfo& i) const override { return sAtLeast(i, 100.0); }

    bool report = false;
    TaskInfo info;
    bool waitForCancel = false;
    bool ran = false;
    bool polledWhileStarted = false;
    bool multiThreadingWhileRunning = true;
};

} // namespace

class TpThreadedTaskTest : public DocumentFixture {};

TEST_F(TpThreadedTaskTest, BigJobsAskForTheProgressDialog)
{
    const TpThreadedTaskOpenFile open(L"x.tif", 0, "TIFF", false, nullptr);
    const TpThreadedTaskSaveFile save(nullptr, 0, nullptr, awOS::Filename(L"/t"), L"/x.tif", "TIFF", false);
    struct Case {
        TaskInfo info;
        bool opening, saving;
    };
    const Case cases[] = {
        {TaskInfo(6000, 6000, 1), true, true},
        {TaskInfo(6000, 5999, 1), false, true},
        {TaskInfo(4000, 4000, 1), false, true},
        {TaskInfo(4000, 2000, 2), false, true},
        {TaskInfo(3999, 4000, 1), false, false},
        {TaskInfo(0, 0, 0), false, false},
        {TaskInfo(3000, 3000, 4), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.info.width << "x" << c.info.height << "x" << c.info.layers);
        EXPECT_EQ(open.showUI(c.info), c.opening);
        EXPECT_EQ(save.showUI(c.info), c.saving);
    }
    EXPECT_EQ(open.getTitle(), awString::IString(L"Opening..."));
    EXPECT_EQ(save.getTitle(), awString::IString(L"Saving..."));
}

TEST_F(TpThreadedTaskTest, RunnerShowsTheDialogOnlyForJobsThatStartedBig)
{
    struct Case {
        const char* name;
        bool report;
        TaskInfo info;
        int shows;
    };
    const Case cases[] = {
        {"big", true, TaskInfo(100, 100, 1), 1},
        {"small", true, TaskInfo(100, 99, 1), 0},
        {"never started", false, TaskInfo(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        links.progress.shows = 0;
        ProbeJob job;
        job.report = c.report;
        job.info = c.info;
        EXPECT_EQ(job.start(), awUtil::AsyncTaskProgress::eNotFinished);
        EXPECT_TRUE(job.ran);
        EXPECT_EQ(job.polledWhileStarted, c.report);
        EXPECT_EQ(links.progress.shows, c.shows);
    }
    EXPECT_EQ(links.progress.titles, (std::vector<std::string>{"Probing..."}));
}

TEST_F(TpThreadedTaskTest, RunnerPutsModeAndBusyFlagBack)
{
    for (const bool multiThreading : {true, false})
        for (const bool busy : {false, true}) {
            SCOPED_TRACE(testing::Message() << multiThreading << busy);
            ilSmartImage::startMultiThreading(multiThreading);
            links.canvas.setLayerStackBusy(busy);
            links.canvas.busyChanges.clear();
            ProbeJob job;
            job.start();
            EXPECT_FALSE(job.multiThreadingWhileRunning);
            EXPECT_EQ(ilSmartImage::startedMultiThreading(), multiThreading);
            EXPECT_EQ(links.canvas.isLayerStackBusy(), busy);
            EXPECT_EQ(links.canvas.busyChanges, (std::vector<bool>{true, busy}));
        }
    ilSmartImage::startMultiThreading(false);
    links.canvas.setLayerStackBusy(false);

    // Without a dialog the runner waits for a cancellable job all the same.
    TpProgressDisplay::sInstall(nullptr);
    ProbeJob job;
    job.report = true;
    job.info = TaskInfo(1000, 1000, 1);
    EXPECT_EQ(job.start(), awUtil::AsyncTaskProgress::eNotFinished);
}

TEST_F(TpThreadedTaskTest, CancelledJobsEndWithStatusTwo)
{
    links.progress.cancelOnShow = true;
    ProbeJob job;
    job.report = true;
    job.info = TaskInfo(500, 500, 1);
    job.waitForCancel = true;
    EXPECT_EQ(job.start(), awUtil::AsyncTaskProgress::eCancelled);

    // A cancelled open leaves no canvas image.
    RecordingFormat& tzd = *recordingFormats().tzd;
    tzd.reportTask = tzd.waitForCancel = true;
    tzd.task = TaskInfo(6000, 6000, 1);
    const int slot = makeCanvas(16, 16);
    const std::string file = work / "big.tzd";
    ASSERT_TRUE(awTest::writeFile(file, "x"));
    TpThreadedTaskOpenFile open(wide(file), slot, "TZD", false, nullptr);
    EXPECT_EQ(open.start(), awUtil::AsyncTaskProgress::eCancelled);
    EXPECT_FALSE(open.getCanvasImage());

    // So does a document's open, which then counts as cancelled, not failed.
    TpSketchDocument& doc = newDocument();
    ASSERT_TRUE(doc.open(wide(file)));
    (void)doc.populateLayerStack(slot, 0, 0);
    EXPECT_TRUE(doc.wasCancelled());
    EXPECT_TRUE(doc.path().isEmpty());

    // A cancelled save leaves the target as it was and no temporary file.
    tzd.task = TaskInfo(4000, 4000, 1);
    const std::string target = work / "kept.tzd";
    ASSERT_TRUE(awTest::writeFile(target, "old bytes"));
    TpSketchDocument& saving = newDocument();
    links.canvas.setCanvasImage(filledImage(16, 16, kRed));
    EXPECT_FALSE(saving.saveAs(wide(target)));
    EXPECT_TRUE(saving.wasCancelled());
    EXPECT_EQ(awTest::readFile(target), "old bytes");
    EXPECT_EQ(work.entries(), (std::vector<std::string>{"big.tzd", "kept.tzd"}));
    EXPECT_EQ(links.progress.titles, (std::vector<std::string>{"Probing...", "Opening...", "Opening...", "Saving..."}));
}

TEST_F(TpThreadedTaskTest, SaveJobPutsTheFileInPlaceOnlyWhenComplete)
{
    const int slot = makeCanvas(16, 16);
    addFilledLayer(slot, ilTile(0, 0, 0, 16, 16, 1), kRed);
    aw::Reference<ilSPMemoryImg> composite = filledImage(16, 16, kRed);
    awTest::TempFolder caches;
    awTest::ScopedEnv cacheHome("XDG_CACHE_HOME", caches.path().c_str());

    // Written and renamed over the old file, which keeps its mode.
    const std::string target = work / "drawing.tif";
    ASSERT_TRUE(awTest::writeFile(target, "old"));
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    std::string temporary = awOS::FileReplacement::sMakeTemporary(target);
    ASSERT_FALSE(temporary.empty());
    {
        TpThreadedTaskSaveFile job(composite, slot, nullptr, awOS::Filename(wide(temporary)), wide(target), "TIFF", true);
        EXPECT_EQ(job.start(), awUtil::AsyncTaskProgress::eSucceeded);
        EXPECT_TRUE(job.isSucceeded());
    }
    EXPECT_EQ(awTest::readFile(target).substr(0, 2), "II");
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(work.entries(), (std::vector<std::string>{"drawing.tif"}));

    // A target in another, missing folder cannot take the file (status 1); a folder in the
    // target's place is refused before anything is written. Neither leaves its temporary file.
    ASSERT_EQ(::mkdir((work / "folder.tif").c_str(), 0755), 0);
    for (const std::string& unreachable : {work / "gone/drawing.tif", work / "folder.tif"}) {
        SCOPED_TRACE(unreachable);
        temporary = awOS::FileReplacement::sMakeTemporary(target);
        TpThreadedTaskSaveFile job(composite, slot, nullptr, awOS::Filename(wide(temporary)), wide(unreachable),
                                   "TIFF", true);
        (void)job.start();
        EXPECT_FALSE(job.isSucceeded());
        EXPECT_FALSE(awTest::exists(temporary));
    }
    ASSERT_EQ(::rmdir((work / "folder.tif").c_str()), 0);
    // Each save that ended took its temporary out of the record of saves in flight, which is gone.
    EXPECT_FALSE(awTest::exists(caches / ("Velloquine Pro/temporaries/" + awOS::temporaryNameStem("").substr(0, 16))));

    // Writing straight to the target (the same name in another case) moves nothing.
    const std::string direct = work / "Direct.tif";
    {
        TpThreadedTaskSaveFile job(composite, slot, nullptr, awOS::Filename(wide(direct)), wide(work / "direct.TIF"),
                                   "TIFF", true);
        EXPECT_EQ(job.start(), awUtil::AsyncTaskProgress::eSucceeded);
    }
    EXPECT_EQ(work.entries(), (std::vector<std::string>{"Direct.tif", "drawing.tif"}));
}

TEST_F(TpThreadedTaskTest, SaveJobFailingAtTheFileSizeLimitKeepsTheOldFile)
{
    const int slot = makeCanvas(64, 64);
    for (int k = 0; k < 3; ++k)
        LayerStackTestSupport::addLayer(PaintCore.GetLayerStack(slot), ilTile(0, 0, 0, 64, 64, 1), [k](int x, int y) {
            return 0xFF000000u | ((static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u ^
                                   static_cast<std::uint32_t>(k)) &
                                  0x00FFFFFFu);
        });
    aw::Reference<ilSPMemoryImg> composite = filledImage(64, 64, kRed);
    const std::string target = work / "kept.tif";
    ASSERT_TRUE(awTest::writeFile(target, "the user's old drawing"));

    // The job runs directly in the child: a forked process has no background worker.
    const awTest::ChildOutcome outcome = awTest::runInChild(
        [&] {
            const std::string temporary = awOS::FileReplacement::sMakeTemporary(target);
            if (temporary.empty())
                return 4;
            TpThreadedTaskSaveFile job(composite, slot, nullptr, awOS::Filename(wide(temporary)), wide(target), "TIFF",
                                       true);
            awUtil::AsyncTaskProgress progress;
            job.run(&progress);
            if (job.isSucceeded())
                return 1;
            if (awTest::readFile(target) != "the user's old drawing")
                return 2;
            return work.entries() == std::vector<std::string>{"kept.tif"} ? 0 : 3;
        },
        awTest::ChildLimits{1024, false});
    ASSERT_TRUE(outcome.ran);
    EXPECT_EQ(outcome.exitCode, 0);
}

// SIGTERM comes while a big save runs on the worker and the main thread waits, idle: the save
// goes on for many more grace periods than a blocked program gets, finishes and puts the file in
// place (the quit then goes on as usual). Run in a fresh process of its own, which the quit
// signals' watchdog may end.
TEST_F(TpThreadedTaskTest, ASaveUnderWayWhenAQuitSignalComesFinishes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string target = work / "big.tif";
    ASSERT_TRUE(awTest::writeFile(target, "old"));
    const auto saveUnderTheSignal = [&] {
        constexpr int kSide = 2560, kLayers = 4, kGraceMilliseconds = 250;
        const int slot = makeCanvas(kSide, kSide);
        for (int k = 0; k < kLayers; ++k)
            LayerStackTestSupport::addLayer(PaintCore.GetLayerStack(slot), ilTile(0, 0, 0, kSide, kSide, 1),
                                            [k](int x, int y) {
                                                return 0xFF000000u | ((static_cast<std::uint32_t>(x) * 2654435761u ^
                                                                       static_cast<std::uint32_t>(y) * 40503u ^
                                                                       static_cast<std::uint32_t>(k)) &
                                                                      0x00FFFFFFu);
                                            });
        aw::Reference<ilSPMemoryImg> composite = filledImage(kSide, kSide, kRed);
        // The main thread waits as in the program, sleeping between polls.
        (void)TpThreadedTaskRunner::sSetSleep(nullptr);
        int wake[2];
        if (::pipe2(wake, O_NONBLOCK) != 0 || !awOS::QuitSignals::sInstall(wake[1], kGraceMilliseconds))
            std::_Exit(1);
        const std::string temporary = awOS::FileReplacement::sMakeTemporary(target);
        TpThreadedTaskSaveFile job(composite, slot, nullptr, awOS::Filename(wide(temporary)), wide(target), "TIFF", true);
        (void)::kill(::getpid(), SIGTERM);
        const auto began = std::chrono::steady_clock::now();
        const int status = job.start();
        const auto took = std::chrono::steady_clock::now() - began;
        awOS::QuitSignals::sUninstall();
        if (status != awUtil::AsyncTaskProgress::eSucceeded || awTest::readFile(target).substr(0, 2) != "II")
            std::_Exit(2);
        // The save outlasted several grace periods, each of which ends a blocked program.
        std::fprintf(stderr, "the save took %lld ms\n",
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
        std::_Exit(took > std::chrono::milliseconds(3 * kGraceMilliseconds) ? 0 : 3);
    };
    EXPECT_EXIT(saveUnderTheSignal(), testing::ExitedWithCode(0), "");
}

// The save's flush to the disk takes longer than the grace period (slow storage: a USB stick, a
// network share), its thread using no processor time meanwhile, and SIGTERM comes during it: the save
// finishes, the new file whole at its name and nothing beside it. A second signal during the
// flush ends the process at once, the old file whole. Each run in a fresh process of its own.
TEST_F(TpThreadedTaskTest, ASaveWhoseFlushOutlastsTheGracePeriodFinishesUnderAQuitSignal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static constexpr int kGraceMilliseconds = 400;
    // Whether the flush sends the second signal too.
    static std::atomic<bool> s_secondSignal{false};
    struct Case {
        bool secondSignal;
    };
    // The child of a death test runs the test again from its start: it finds the parent's folder
    // in the environment, so that both look at the same file.
    constexpr const char* kSharedFolder = "VQ_TEST_SLOW_FLUSH_FOLDER";
    std::optional<awTest::TempFolder> own;
    if (!std::getenv(kSharedFolder)) {
        own.emplace();
        ASSERT_EQ(::setenv(kSharedFolder, own->path().c_str(), 1), 0);
    }
    const std::string folder = std::getenv(kSharedFolder);
    for (const Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.secondSignal ? "a second signal during the flush" : "one signal");
        const std::string target = folder + "/drawing.tif";
        if (own) {
            for (const std::string& entry : own->entries())
                std::filesystem::remove(folder + "/" + entry);
            ASSERT_TRUE(awTest::writeFile(target, "old"));
        }
        const auto saveUnderTheSignal = [&] {
            const int slot = makeCanvas(64, 64);
            aw::Reference<ilSPMemoryImg> composite = filledImage(64, 64, kRed);
            (void)TpThreadedTaskRunner::sSetSleep(nullptr);
            // The signal comes while the save's first flush runs (once the job is surely under way,
            // however loaded the machine), and every flush answers only after five grace periods;
            // a second signal comes two periods into it, before the file is put in place.
            s_secondSignal = c.secondSignal;
            (void)awOS::Storage::sSetSyncFunction([](int fd) {
                static std::atomic<bool> signalled{false};
                if (!signalled.exchange(true)) {
                    (void)::kill(::getpid(), SIGTERM);
                    if (s_secondSignal) {
                        ::usleep(2 * kGraceMilliseconds * 1000);
                        (void)::kill(::getpid(), SIGTERM);
                    }
                }
                ::usleep(5 * kGraceMilliseconds * 1000);
                return ::fsync(fd);
            });
            int wake[2];
            if (::pipe2(wake, O_NONBLOCK) != 0 || !awOS::QuitSignals::sInstall(wake[1], kGraceMilliseconds))
                std::_Exit(1);
            const std::string temporary = awOS::FileReplacement::sMakeTemporary(target);
            TpThreadedTaskSaveFile job(composite, slot, nullptr, awOS::Filename(wide(temporary)), wide(target), "TIFF",
                                       true);
            const int status = job.start();
            awOS::QuitSignals::sUninstall();
            std::_Exit(status == awUtil::AsyncTaskProgress::eSucceeded ? 0 : 2);
        };
        if (c.secondSignal)
            EXPECT_EXIT(saveUnderTheSignal(), testing::KilledBySignal(SIGTERM), "");
        else
            EXPECT_EXIT(saveUnderTheSignal(), testing::ExitedWithCode(0), "");
        if (!own)
            continue;   // the child's run passes over the other cases
        if (c.secondSignal) {
            EXPECT_EQ(awTest::readFile(target), "old") << "the old file whole";
        } else {
            EXPECT_EQ(awTest::readFile(target).substr(0, 4), std::string("II*\0", 4)) << "the new file at its name";
            EXPECT_EQ(own->entries(), std::vector<std::string>{"drawing.tif"}) << "nothing beside it";
        }
    }
    if (own)
        ::unsetenv(kSharedFolder);
}
