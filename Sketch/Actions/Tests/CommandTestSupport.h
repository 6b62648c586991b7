#pragma once
// The fixture of the command tests: the real paint engine (fake host), the paint undo list
// reporting to TpPaintCoreCommand's callback, a sketch document with its installed undo
// manager, and the fake links. Canvases come from PaintManagerTestSupport.

#include "FakeLinks.h"
#include "FakeToolLink.h"
#include "PaintManagerTestSupport.h"
#include "TpDocumentManager.h"
#include "TpPaintCoreCommand.h"
#include "TpSketchDocument.h"
#include "awUndoGroup.h"
#include "awUndoManager.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

class CommandFixture : public PaintManagerTestSupport::PaintManagerFixture {
protected:
    void SetUp() override
    {
        PaintManagerFixture::SetUp();
        // The engine fixture installs its counting list; the commands need the application's
        // callback, in a list of their own that is put in its place for the test.
        m_engineList = PntUndoDB();
        SetPntUndoDatabase(&commandsList());
        callbackThreads().clear();
        links = std::make_unique<ScopedFakeLinks>();
        tools = std::make_unique<ScopedFakeToolLink>();
        document = TpDocumentManager::theOne()->createNewSketchDocument();
        manager = awUndo::getInstalledManager();
        ASSERT_NE(manager, nullptr);
        manager->setUndoGroupLimit(0);
        manager->setUndoMemoryLimit(0);
    }
    void TearDown() override
    {
        TpPaintCoreCommand::setUndoGroupNoUpdate(nullptr);
        (void)TpDocumentManager::theOne()->releaseSketchDocument(document);
        commandsList().FlushUndoDatabase();
        SetPntUndoDatabase(m_engineList);
        tools.reset();
        links.reset();
        PaintManagerFixture::TearDown();
    }

    // The group names of the history, oldest first.
    std::vector<std::string> groupNames() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < manager->getNumGroups(false); ++i)
            names.emplace_back(manager->getGroup(i)->getName());
        return names;
    }

    // Every pixel of every layer of the current canvas over tile (canvas coordinates, wherever the
    // layer's image lies), bottom layer first.
    static std::vector<std::uint32_t> allLayerPixels(const ilTile& tile)
    {
        std::vector<std::uint32_t> out;
        for (int i = 1; i <= PaintCore.GetLayerCount(PaintManager::kCurrentSlot); ++i) {
            int x = 0, y = 0;
            ilSmartImage* image = PaintCore.GetRawLayerImage(x, y, PaintCore.GetLayerHandle(i, PaintManager::kCurrentSlot));
            if (image) {
                const ilTile local(tile.x - x, tile.y - y, 0, tile.nx, tile.ny, 1);
                std::vector<std::uint32_t> px = PaintManagerTestSupport::readPixels(image, local);
                out.insert(out.end(), px.begin(), px.end());
            }
        }
        return out;
    }

    static ilTile canvasTile()
    {
        int x = 0, y = 0, w = 0, h = 0;
        PaintCore.GetCanvasBounds(x, y, w, h, PaintManager::kCurrentSlot);
        return ilTile(x, y, 0, w, h, 1);
    }

    static PntUndoList& commandsList()
    {
        static PntUndoList* const list = new PntUndoList(&recordingCallback);
        return *list;
    }
    // The threads on which the engine reported records, in order.
    static std::vector<std::thread::id>& callbackThreads()
    {
        static std::vector<std::thread::id> threads;
        return threads;
    }
    // The application's callback, noting the thread first.
    static bool recordingCallback(unsigned serial)
    {
        callbackThreads().push_back(std::this_thread::get_id());
        return TpPaintCoreCommand::addUndoOperCallback(serial);
    }

    std::unique_ptr<ScopedFakeLinks> links;
    std::unique_ptr<ScopedFakeToolLink> tools;
    TpSketchDocument* document = nullptr;
    awUndo::Manager* manager = nullptr;

private:
    PntUndoDatabase* m_engineList = nullptr;
};
