#pragma once
// Shared by the document and file-task tests: a canvas in a paint manager slot on the engine's
// fake host, the application's links as fakes (the canvas controller over that slot), a data,
// cache and work folder of the test's own, a runner on a manual clock, and
// recording formats that the test registers with the image file manager.

#include "FakeLinks.h"
#include "LayerStackTestSupport.h"
#include "PaintManager.h"
#include "TpDocumentManager.h"
#include "TpSketchDocument.h"
#include "TpThreadedTaskRunner.h"
#include "ViewerParms.h"
#include "awFileMetadata.h"
#include "awImageFileIO.h"
#include "awImageFileManager.h"
#include "awOSFilename.h"
#include "awTestScopedEnv.h"
#include "awTestTempFolder.h"
#include "awUtilAsyncTaskProgress.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace DocumentTestSupport {

inline awString::IString wide(const std::string& text) { return awString::IString(text.c_str(), awString::eUTF8); }

// The runner's clock in the tests: a pause moves it on by the pause at once and only lets the
// worker run. A job that must be seen by the runner while it runs waits for the next pause.
class ManualRunnerClock {
public:
    // Milliseconds the runner has paused since the process started.
    static long long now() { return elapsed().load(); }
    static void pause(int milliseconds)
    {
        elapsed() += milliseconds;
        std::this_thread::yield();
    }
    // On the worker: returns once the runner has paused after the call (bounded, so that a
    // runner that stopped polling fails the test instead of hanging it).
    static bool waitForThePoll()
    {
        const long long start = now();
        for (int i = 0; i < 200000 && now() == start; ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        return now() != start;
    }

private:
    static std::atomic<long long>& elapsed()
    {
        static std::atomic<long long> ms{0};
        return ms;
    }
};

// What a recording format was handed by its last save.
struct SavedDocument {
    int saves = 0;
    std::string file;
    int width = 0, height = 0;
    std::vector<std::uint32_t> composite; // rows bottom first
    struct LayerRecord {
        std::string name;
        float opacity = 0.0f;
        bool visible = false, locked = false;
        int blendMode = 0;
        std::vector<std::uint32_t> pixels; // the composite's size, from the layer's origin
    };
    std::vector<LayerRecord> layers; // bottom first; none for a flattened save
    std::uint32_t compositeAt(int x, int y) const { return composite[static_cast<std::size_t>(y) * width + x]; }
};

// A layered format of one type that records what it is given and writes a few bytes. Before writing
// (or reading) it can report a task size and then wait until the job is cancelled.
class RecordingFormat : public awImageFileIO {
public:
    explicit RecordingFormat(const wchar_t* suffix)
    {
        readExtensions.emplace_back(suffix);
        writeExtensions.emplace_back(suffix);
    }
    bool canRead() const override { return true; }
    bool canWrite() const override { return true; }
    bool willLoseData(int) const override { return false; }
    bool supportMultiLayers() const override { return true; }

    aw::Reference<ilSPMemoryImg> open(const awOS::Filename& file, int stack, bool& layersLoaded, ilSize& size,
                                      awFileMetadata* metadata, awUtil::AsyncTaskProgress* progress) override
    {
        if (passTo)
            return passTo->open(file, stack, layersLoaded, size, metadata, progress);
        if (!reportAndWait(progress))
            return nullptr;
        PaintCore.AddLayer(nullptr, nullptr, false, true, false, stack, false, 0, 0, -2, true, false, true);
        layersLoaded = true;
        size = ilSize(16, 16, 1, 4);
        return aw::Reference<ilSPMemoryImg>(new ilSPMemoryImg(size, ilUChar, ilInterleaved));
    }
    bool save(ilSPMemoryImg& composite, const awOS::Filename& file, int stack, awFileMetadata* metadata, bool option,
              awUtil::AsyncTaskProgress* progress) override
    {
        if (!reportAndWait(progress))
            return false;
        SavedDocument& out = saved;
        ++out.saves;
        out.file = file.path().asUTF8();
        out.width = composite.getWidth();
        out.height = composite.getHeight();
        out.composite.assign(static_cast<std::size_t>(out.width) * out.height, 0);
        (void)composite.getTile3D(0, 0, 0, out.width, out.height, 1, out.composite.data());
        out.layers.clear();
        for (int n = 1; stack >= 0 && n <= PaintCore.GetLayerCount(stack); ++n) {
            SavedDocument::LayerRecord layer;
            void* handle = PaintCore.GetLayerHandle(n, stack);
            const char* name = PaintCore.GetLayerName(n, stack);
            layer.name = name ? name : "";
            layer.opacity = PaintCore.GetLayerOpacity(n, stack);
            layer.visible = PaintCore.isLayerActive(n, stack);
            layer.locked = PaintCore.isLayerLocked(n, stack);
            layer.blendMode = static_cast<int>(PaintCore.GetLayerBlendMode(handle, stack));
            layer.pixels.assign(out.composite.size(), 0);
            int x = 0, y = 0;
            if (ilSmartImage* raw = PaintCore.GetRawLayerImage(x, y, handle))
                (void)raw->getTile3D(0, 0, 0, out.width, out.height, 1, layer.pixels.data());
            out.layers.push_back(std::move(layer));
        }
        if (passTo)
            return passTo->save(composite, file, stack, metadata, option, progress);
        std::ofstream(out.file, std::ios::binary | std::ios::trunc) << "recorded";
        return !failWrites;
    }
    bool getFlattenedImageSize(const awOS::Filename&, int&, int&) override { return false; }
    aw::Reference<ilSPMemoryImg> readFlattenedImage(const awOS::Filename&, awString::CString&, awFileMetadata*) override
    {
        return nullptr;
    }
    // It stands in front of the registry's own format of its suffix, and answers as that one does.
    awImageFileAbilities abilities(const awString::CString& suffix) const override
    {
        for (const aw::Reference<awImageFileIO>& f : awImageFileManager::makeMeTheOne()->formats())
            if (!dynamic_cast<const RecordingFormat*>(f.get()) && f->matchWriteExtension(suffix))
                return f->abilities(suffix);
        return awImageFileIO::abilities(suffix);
    }

    SavedDocument saved;
    // The size the work reports when it starts (none: it never starts the record).
    bool reportTask = false;
    awUtil::AsyncTaskProgress::TaskInfo task;
    // Waits, after starting the record, until the job is cancelled.
    bool waitForCancel = false;
    bool failWrites = false;
    // When set, open and save go on to this real format after recording, so the file is real.
    aw::Reference<awImageFileIO> passTo;

private:
    // False when the job was cancelled while waiting.
    bool reportAndWait(awUtil::AsyncTaskProgress* progress)
    {
        if (!progress || !reportTask)
            return true;
        progress->start(task);
        if (!waitForCancel)
            return true;
        // Bounded, so that a runner that never cancels fails the test instead of hanging it.
        for (int i = 0; i < 200000 && !progress->cancelled(); ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        return !progress->cancelled();
    }
};

// The recording formats of the process, registered once: layered QVX and TZD, at the first rank so
// that they come before the registry's real QVX and TZD formats. (Single pictures go to the
// registry's own picture formats.)
struct RecordingFormats {
    RecordingFormat* qvx;
    RecordingFormat* tzd;
    void resetAll()
    {
        for (RecordingFormat* f : {qvx, tzd}) {
            f->saved = SavedDocument();
            f->reportTask = f->waitForCancel = f->failWrites = false;
            f->passTo = nullptr;
        }
    }
};

inline RecordingFormats& recordingFormats()
{
    static RecordingFormats formats = [] {
        awImageFileManager* manager = awImageFileManager::makeMeTheOne();
        RecordingFormats f{new RecordingFormat(L".qvx"), new RecordingFormat(L".tzd")};
        manager->addFormat(awImageFileManager::eRankLayeredTiff, f.qvx);
        manager->addFormat(awImageFileManager::eRankLayeredTiff, f.tzd);
        return f;
    }();
    return formats;
}

// Premultiplied opaque colours and a half-transparent one, red in the low byte.
constexpr std::uint32_t kRed = 0xFF0000FFu;
constexpr std::uint32_t kBlue = 0xFFFF0000u;
constexpr std::uint32_t kHalfGreen = 0x80008000u;

// A canvas of the given size in a paint manager slot, the fakes installed over it, and the
// folders of the test. The document made with newDocument() is released with the test.
class DocumentFixture : public LayerStackTestSupport::LayerStackFixture {
protected:
    void SetUp() override
    {
        LayerStackFixture::SetUp();
        m_previousSleep = TpThreadedTaskRunner::sSetSleep(&ManualRunnerClock::pause);
        recordingFormats().resetAll();
    }
    void TearDown() override
    {
        if (document)
            TpDocumentManager::theOne()->releaseSketchDocument(document);
        document = nullptr;
        LayerStackFixture::TearDown();
        TpThreadedTaskRunner::sSetSleep(m_previousSleep);
    }
    void releaseStacks() override
    {
        for (int slot : m_slots)
            PaintCore.DeleteLayerStack(slot);
        m_slots.clear();
    }

    // A new current stack of width by height, which the fake canvas controller shows.
    int makeCanvas(int width, int height)
    {
        FakePaintHost::sGet().setDefaultViewerSize(width, height);
        ViewerParms parms;
        const int slot = PaintCore.AddLayerStack(parms);
        EXPECT_GE(slot, 0);
        LayerStackTestSupport::viewersMade().push_back(PaintCore.GetViewer(slot));
        m_slots.push_back(slot);
        links.canvas.setStack(slot);
        return slot;
    }
    TpSketchDocument& newDocument()
    {
        if (document)
            TpDocumentManager::theOne()->releaseSketchDocument(document);
        document = TpDocumentManager::theOne()->createNewSketchDocument();
        return *document;
    }
    // A new document over a side by side canvas of one red layer, shown as red.
    TpSketchDocument& redDrawing(int side)
    {
        const int slot = makeCanvas(side, side);
        TpSketchDocument& doc = newDocument();
        addFilledLayer(slot, ilTile(0, 0, 0, side, side, 1), kRed);
        links.canvas.setCanvasImage(filledImage(side, side, kRed));
        return doc;
    }
    // A layer of the current stack filled with pixel over tile.
    void addFilledLayer(int slot, const ilTile& tile, std::uint32_t pixel)
    {
        LayerStackTestSupport::addLayer(PaintCore.GetLayerStack(slot), tile, [pixel](int, int) { return pixel; });
    }
    // A canvas image of width by height filled with pixel.
    static aw::Reference<ilSPMemoryImg> filledImage(int width, int height, std::uint32_t pixel)
    {
        aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved));
        auto* p = static_cast<std::uint32_t*>(image->getDataPtr());
        for (int i = 0; i < width * height; ++i)
            p[i] = pixel;
        return image;
    }

    awTest::TempFolder work;
    awTest::TempFolder data;
    awTest::TempFolder caches;
    awTest::ScopedEnv dataHome{"XDG_DATA_HOME", data.path().c_str()};
    awTest::ScopedEnv cacheHome{"XDG_CACHE_HOME", caches.path().c_str()};
    ScopedFakeLinks links;
    TpSketchDocument* document = nullptr;

private:
    std::vector<int> m_slots;
    TpThreadedTaskRunner::SleepFunction m_previousSleep = nullptr;
};

} // namespace DocumentTestSupport
