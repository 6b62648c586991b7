/*
 * Stands in for the brush and the panels around the paint tools, so a test can set what they
 * answer and read back what the tools asked of them. The fixture installs both links before it
 * registers any tool, and its teardown destroys the tool manager before it takes the links away.
 * Tests set inputs through public members such as meta and takes, and read the calls from vectors
 * in the order they came. The undo helper stands apart: the fixture makes none, so a test that
 * wants undo groups creates its own.
 */
#pragma once
// A memory canvas on the real engine with the paint tools in a tool manager over the fake brush,
// marking-menu and hotkey tools (HotkeyTestTools.h); a brush link whose meta parameters the test
// sets; a panel link that records what the tools tell the pads and editors.

#include "HotkeyTestTools.h"
#include "ToolsTestSupport.h"

#include "TpBrushLink.h"
#include "awBrushPreset.h"
#include "TpPanelLink.h"
#include "TpPenEvent.h"
#include "TpSketchToolManager.h"

#include "ActionTestSupport.h"
#include "PaintColor.h"
#include "PaintManager.h"
#include "PntUndoList.h"
#include "PntUndoOper.h"
#include "TpDocumentManager.h"
#include "TpPaintCoreCommand.h"
#include "TpSketchDocument.h"
#include "awUndoManager.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace painttools {

// Meta parameters by index: value, min, max; an update clamps and stores.
class MetaBrushLink final : public TpBrushLink {
public:
    // Filled in brace order: {50, 0, 100} reads 50 with a range of 100, and an update to 130
    // stores 100. min must not exceed max, or std::clamp is undefined.
    struct Meta {
        float value, min, max;
    };
    const awBrushPreset& GetBrushPreset() override { return preset; }
    awBrushPreset preset = awBrushPreset::pencil2B;
    // The count check comes before the lookup because operator[] on a map would insert a zeroed
    // entry, and updates to an index the test never set would then be accepted.
    float getMetaParameter(int index) override { return meta.count(index) ? meta[index].value : 0.0f; }
    float getMetaParameterRange(int index) override
    {
        // The width of the range, not its upper end: {50, 10, 100} gives 90.
        return meta.count(index) ? meta[index].max - meta[index].min : 0.0f;
    }
    void updateMetaParameter(int index, float value, bool) override
    {
        // An index the test never set is dropped without a record, so updates lists only indexes
        // that were stored, repeats and clamped values included.
        if (!meta.count(index))
            return;
        meta[index].value = std::clamp(value, meta[index].min, meta[index].max);
        updates.push_back(index);
    }
    // The resize brackets share one log with the brush switches, so a test can check their order
    // against each other.
    void beginPadResize() override { log.push_back("beginPadResize"); }
    void endPadResize() override { log.push_back("endPadResize"); }
    float brushSizeRangMax() override { return sizeMax; }
    // Reports success but leaves preset as it is; a test that needs another preset sets the member
    // itself.
    bool SetAndEnqueueBrush(std::uint32_t id) override
    {
        log.push_back("SetAndEnqueueBrush " + std::to_string(id));
        return true;
    }
    bool ToggleBrush() override
    {
        log.emplace_back("ToggleBrush");
        return true;
    }
    void setColor(const PaintColor& c) override { colours.push_back(c); }
    unsigned getQueueHead() override { return head; }
    unsigned head = 0;

    std::map<int, Meta> meta;
    std::vector<int> updates;
    std::vector<std::string> log;
    std::vector<PaintColor> colours;
    float sizeMax = 255.0f;
};

// Each kind of call has its own vector, so order is kept within a kind but not between kinds.
class RecordingPanelLink final : public TpPanelLink {
public:
    bool offerPen(PenTarget target, PenPhase phase, const TpPenEvent&) override
    {
        // Recorded before it is answered, so refused offers are listed too. The answer depends on
        // the target alone, whatever the phase, and a target missing from takes is refused.
        offers.emplace_back(target, phase);
        return takes[target];
    }
    void setColorPadEnabled(bool on) override { colorPad.push_back(on); }
    void setPadsEnabled(bool on) override { pads.push_back(on); }
    void pushEyeDropperButton() override { log.emplace_back("push"); }
    void popEyeDropperButton() override { log.emplace_back("pop"); }
    void notifyEyedropperSample(const PaintColor& c, void*) override { samples.push_back(c); }
    void notifyColorChanged(const PaintColor& c, void*) override { changes.push_back(c); }

    std::map<PenTarget, bool> takes;
    std::vector<std::pair<PenTarget, PenPhase>> offers;
    std::vector<bool> colorPad, pads;
    std::vector<std::string> log;
    std::vector<PaintColor> samples, changes;
};

// The engine's undo records go into the undo groups of a new document, as start-up arranges.
class DocumentUndo {
public:
    DocumentUndo()
    {
        // The undo list outlives this object, so only the first instance in a process sets it up.
        if (PntUndoDB() == nullptr)
            (void)SetupPntUndoList(&TpPaintCoreCommand::addUndoOperCallback);
        m_document = TpDocumentManager::theOne()->createNewSketchDocument();
    }
    // The document is released first, then the list is flushed; the list itself stays set up for
    // the next instance.
    ~DocumentUndo()
    {
        (void)TpDocumentManager::theOne()->releaseSketchDocument(m_document);
        PaintUndoList()->FlushUndoDatabase();
    }
    // Comes from the document released in the destructor, so don't keep it longer than this
    // object.
    awUndo::Manager* manager() const { return m_document->undoManager(); }

private:
    TpSketchDocument* m_document = nullptr;
};

} // namespace painttools

class PaintToolsFixture : public ToolCanvasFixture {
protected:
    // paintTwoRegions and layerBytes use this size even when canvasSize asks for a larger view;
    // they then cover only the 64 by 64 corner at the origin.
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 64;

    void SetUp() override
    {
        int width = kWidth, height = kHeight;
        canvasSize(width, height);
        makeCanvas(width, height);
        TpBrushLink::sInstall(&brush);
        TpPanelLink::sInstall(&panels);
        hotkeytools::registerHotkeyTools();
        registerTools();
        tools = TpSketchToolManager::instance();
    }
    void TearDown() override
    {
        // The tools go while the links are still installed. The tools pointer is stale from here
        // on, so a derived TearDown must drop what uses it before calling this one.
        TpSketchToolManager::sDestroyInstance();
        TpSketchToolManager::sUnregisterAll();
        TpBrushLink::sInstall(nullptr);
        TpPanelLink::sInstall(nullptr);
        ToolCanvasFixture::TearDown();
    }
    virtual void registerTools() = 0;
    // The canvas view's size; kWidth by kHeight unless a fixture needs more room.
    virtual void canvasSize(int&, int&) {}

    template <class Tool>
    Tool* tool(int id)
    {
        // Null when the tool is missing or of another type, so a caller that dereferences it
        // relies on registerTools.
        return dynamic_cast<Tool*>(tools->getTool(id));
    }
    // Takes scale before modifiers, the reverse of the TpPenEvent constructor.
    static TpPenEvent pen(float x, float y, float scale = 1.0f, unsigned modifiers = 0)
    {
        return TpPenEvent(x, y, 1.0f, modifiers, TpPenEvent::eDeviceTablet, scale);
    }

    // Left half of the current layer opaque red, right half clear.
    static std::vector<unsigned char> paintTwoRegions()
    {
        std::vector<unsigned char> bytes(static_cast<std::size_t>(kWidth) * kHeight * 4u, 0);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth / 2; ++x) {
                unsigned char* p = &bytes[(static_cast<std::size_t>(y) * kWidth + x) * 4u];
                p[0] = 255, p[3] = 255;
            }
        ilImage* image = PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot);
        // Empty means failure. Check for that before comparing two results, since two failed calls
        // would compare equal.
        if (image == nullptr || image->setTile3D(0, 0, 0, kWidth, kHeight, 1, bytes.data()) != ilStatusOK)
            return {};
        return bytes;
    }

    // The current layer's pixels, four bytes each, row 0 at canvas y 0.
    static std::vector<unsigned char> layerBytes()
    {
        std::vector<unsigned char> bytes(static_cast<std::size_t>(kWidth) * kHeight * 4u);
        ilImage* image = PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot);
        if (image == nullptr || image->getTile3D(0, 0, 0, kWidth, kHeight, 1, bytes.data()) != ilStatusOK)
            return {};
        return bytes;
    }

    actiontest::ScopedActionSeams seams;
    painttools::MetaBrushLink brush;
    painttools::RecordingPanelLink panels;
    TpSketchToolManager* tools = nullptr;
};
