// A recording file's cost: one stroke of 100000 samples (full points and deltas, as the brush
// tool records them) written through awActionIO and read back, as plain XML and as a zip
// package. The files go to a fresh temporary folder, removed afterwards.
#include "TpEventFactory.h"
#include "TpStrokeDeltaEvent.h"
#include "TpStrokePointEvent.h"
#include "awActionFactory.h"
#include "awActionIO.h"
#include "awPersistentAction.h"
#include "awPlaybackManager.h"
#include "awVector.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Executing its events does nothing, so no painting enters the timings. Keep the text from
// stringName equal to the name installStroke registers with the factory.
class BenchRecordedStroke final : public awPersistentAction {
public:
    BenchRecordedStroke() : awPersistentAction(false) {}
    void executeEvent(awActionEvent*) override {}
    awPersistentAction* newInstance() override { return new BenchRecordedStroke; }
    awString::CString stringName() const override { return "BenchRecordedStroke"; }
};

awAction* createBenchStroke(awDictionary*, const aw::vector<awActionEvent*>& events)
{
    auto* action = new BenchRecordedStroke;
    if (!events.empty())
        action->setEvents(events);
    return action;
}

constexpr int kRecordedSamples = 100000;

// Installs a recording of one stroke with kRecordedSamples events: every eighth a full point, the rest
// deltas.
void installStroke()
{
    // Loading rebuilds events and actions through these factories, so both are set up before
    // anything is read.
    TpEventFactory::sInstall();
    awActionFactory::instance()->registerAction("BenchRecordedStroke", &createBenchStroke);
    aw::vector<awActionEvent*> events;
    for (int i = 0; i < kRecordedSamples; ++i) {
        // Starts with a full point at i = 0; the 100000 samples come to 12500 points and 87500
        // deltas.
        if (i % 8 == 0) {
            auto* point = new TpStrokePointEvent;
            point->init(100.0f + i * 0.25f, 200.0f + (i % 300) * 0.5f, 0.5f, i * 0.004);
            events.push_back(point);
        } else {
            events.push_back(new TpStrokeDeltaEvent);
        }
    }
    auto* stroke = new BenchRecordedStroke;
    stroke->setEvents(events);
    stroke->setStartTime(0.5f);
    awActionList list;
    list.addAction(stroke);
    awPlaybackManager* manager = awPlaybackManager::instance();
    manager->startLoadFromFile();
    manager->setActions(list);
    // Covers the stroke's times: the last full point, i = 99992, is stamped 99992 * 0.004 =
    // 399.968.
    manager->setRecordedDuration(400.0f);
    manager->stopLoadFromFile();
}

std::string scratchFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp overwrites the six X characters in the string's own
    // buffer, so folder then holds the real name; an empty result means failure.
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/recording_bench.XXXXXX";
    return ::mkdtemp(folder.data()) ? folder : std::string();
}

void writeAndRead(benchmark::State& state, const char* name, bool read)
{
    installStroke();
    const std::string folder = scratchFolder();
    const awString::IString path((folder + "/" + name).c_str(), awString::eUTF8);
    awActionIO* io = awActionIO::instance();
    // The folder test must come first: with an empty folder the path would be "/stroke.xml", in
    // the root directory. This untimed save also gives the read runs their file.
    if (folder.empty() || !io->saveActionsToFile(path)) {
        state.SkipWithError("the recording could not be written");
        return;
    }
    for (auto _ : state) {
        const bool ok = read ? io->loadActionsFromFile(path) : io->saveActionsToFile(path);
        if (!ok) {
            state.SkipWithError(read ? "read failed" : "write failed");
            // Leaves the loop without returning, so the folder is still removed below.
            break;
        }
    }
    // Counts samples, not files, so the reported rate is samples per second.
    state.SetItemsProcessed(state.iterations() * kRecordedSamples);
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(folder + "/" + name));
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing.
    std::filesystem::remove_all(folder, ignored);
}

// Plain and zipped runs differ only in the file name they pass.
void BM_WritePlainRecording(benchmark::State& state) { writeAndRead(state, "stroke.xml", false); }
void BM_ReadPlainRecording(benchmark::State& state) { writeAndRead(state, "stroke.xml", true); }
void BM_WriteZippedRecording(benchmark::State& state) { writeAndRead(state, "stroke.zip", false); }
void BM_ReadZippedRecording(benchmark::State& state) { writeAndRead(state, "stroke.zip", true); }

} // namespace

// No iteration count is fixed, so the library may call each function several times; every call
// installs the stroke again and makes its own folder.
BENCHMARK(BM_WritePlainRecording)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPlainRecording)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteZippedRecording)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadZippedRecording)->Unit(benchmark::kMillisecond);
