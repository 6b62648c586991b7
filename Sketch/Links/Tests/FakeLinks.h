#pragma once
// Fakes of the links, for the tests of the application's libraries. Each counts its calls and
// answers what the test set; ScopedFakeLinks installs them for one test and removes them after.

#include "PaintColor.h"
#include "TpBrushLink.h"
#include "TpCanvasLink.h"
#include "TpPaintEngineLink.h"
#include "TpPanelLink.h"
#include "ilSPMemoryImg.h"
#include "TpProgressDisplay.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class FakeBrushLink final : public TpBrushLink {
public:
    // The preset stays the test's; it must be set before the link is asked.
    void setPreset(const awBrushPreset* preset) { m_preset = preset; }
    const awBrushPreset& GetBrushPreset() override;
    int calls() const { return m_calls; }
    // The eraser-end turns in order: true for DoFlip, false for DoUnflip.
    bool DoFlip() override
    {
        flips.push_back(true);
        return true;
    }
    bool DoUnflip() override
    {
        flips.push_back(false);
        return true;
    }
    std::vector<bool> flips;

    // The colour and brush choices, each call in order; the brush calls answer brushAnswer.
    void setColor(const PaintColor& colour) override { choices.push_back("setColor " + describe(colour)); }
    void setLastNonEraser() override { choices.emplace_back("setLastNonEraser"); }
    bool SetAndEnqueueBrush(std::uint32_t id) override
    {
        choices.push_back("SetAndEnqueueBrush " + std::to_string(id));
        return brushAnswer;
    }
    bool ToggleBrush() override
    {
        choices.emplace_back("ToggleBrush");
        return brushAnswer;
    }
    int getCaptureMode() override { return captureMode; }
    std::vector<std::string> choices;
    bool brushAnswer = true;
    int captureMode = 0;
    // "r g b a" with %g.
    static std::string describe(const PaintColor& colour);

private:
    const awBrushPreset* m_preset = nullptr;
    int m_calls = 0;
};

class FakePaintEngineLink final : public TpPaintEngineLink {
public:
    void setColor(const PaintColor& color) { m_color = color; }
    PaintColor GetPaintColor() override
    {
        ++m_calls;
        return m_color;
    }
    int calls() const { return m_calls; }

private:
    PaintColor m_color{0.0f, 0.0f, 0.0f, 1.0f};
    int m_calls = 0;
};

// A canvas controller over the paint engine: its stack is the slot the test set (else the
// engine's current one), its cached canvas image the test's (else the engine's composite of that
// stack). Records the busy flag's changes and the edited marks in order.
class FakeCanvasLink final : public TpCanvasLink {
public:
    bool setDocument(TpSketchDocument* document, bool, bool) override
    {
        documents.push_back(document);
        return onSetDocument ? onSetDocument(document) : true;
    }
    bool setLayerStackBusy(bool busy) override
    {
        const bool previous = m_busy;
        m_busy = busy;
        busyChanges.push_back(busy);
        return previous;
    }
    bool isLayerStackBusy() const override { return m_busy; }
    void setDocumentIsDirty(bool dirty) override { dirtyMarks.push_back(dirty); }
    int GetLayerStackHandle() override;
    aw::Reference<ilSPMemoryImg> CacheCanvasImage() override;
    void RestoreCanvasImage() override { ++restores; }
    void ShrinkCanvasImage() override { ++shrinks; }
    bool blockRedraw(bool block) override
    {
        const bool previous = redrawBlocked;
        redrawBlocked = block;
        return previous;
    }
    bool isRedrawBlocked() override { return redrawBlocked; }
    // A redraw while blocked is counted apart: the real view draws nothing then.
    void redrawAll() override { ++(redrawBlocked ? blockedRedraws : redraws); }
    void requestRenewCanvasTextures() override { ++textureRenewals; }
    void onActualSize(bool) override { ++actualSizes; }
    // Counted under both names the tests read.
    void onFitToView() override { ++fitsToView; }
    void setLagoonState(bool isNub, bool isFullScreen, bool isLeftHanded) override
    {
        lagoonStates.push_back({isNub, isFullScreen, isLeftHanded});
    }
    void redrawAllNoDamage() override { ++undamagedRedraws; }
    void cullDragMessages() override { ++dragCulls; }
    ilTile GetVFBBounds() override { return vfbBounds; }
    void onResetCanvasRotation() override { ++rotationResets; }
    // The bounds of the stack shown.
    void getCanvasSize(int& width, int& height) override;
    // The frame buffer's size.
    void getViewSizeNoScrollBars(int& width, int& height) override
    {
        width = vfbBounds.nx;
        height = vfbBounds.ny;
    }
    bool RenderText(void*) override
    {
        ++textRenders;
        return true;
    }
    int height() override { return viewHeight; }

    void setStack(int slot) { m_slot = slot; }
    void setCanvasImage(aw::Reference<ilSPMemoryImg> image);

    std::vector<TpSketchDocument*> documents;
    std::vector<bool> busyChanges;
    std::vector<bool> dirtyMarks;
    int caches = 0;
    int restores = 0;
    int shrinks = 0;
    bool redrawBlocked = false;
    int redraws = 0;
    int blockedRedraws = 0;
    int textureRenewals = 0;
    int actualSizes = 0;
    int fitsToView = 0;
    std::vector<std::vector<bool>> lagoonStates; // nub, full screen, left-handed
    int undamagedRedraws = 0;
    int dragCulls = 0;
    int textRenders = 0;
    int rotationResets = 0;
    ilTile vfbBounds{0, 0, 0, 800, 600, 1};
    int viewHeight = 600; // points
    // What setDocument does besides recording the document (a real controller fills the stack);
    // its answer is setDocument's. None: true.
    std::function<bool(TpSketchDocument*)> onSetDocument;

private:
    bool m_busy = false;
    int m_slot = -1;
    aw::Reference<ilSPMemoryImg> m_image;
};

// Panels that remember what they were told: visibility per panel, the lagoon's nub mode, the
// panels recorded as visible for the next start and the undo-button refreshes.
class FakePanelLink final : public TpPanelLink {
public:
    bool isVisible(Panel panel) override { return visible[panel]; }
    void show(Panel panel) override { visible[panel] = true; }
    void hide(Panel panel) override { visible[panel] = false; }
    void persistVisible(Panel panel) override { persisted.push_back(panel); }
    bool isLagoonNub() override { return nub; }
    void setLagoonNub(bool on) override { nub = on; }
    void updateUndoConnection() override { ++undoRefreshes; }
    void refreshLayerPanel() override { ++layerPanelRefreshes; }
    void resetLayerCounter() override { ++layerCounterResets; }
    void stopChangeTransparency() override { ++transparencyStops; }
    void setUpdatesBlocked(bool blocked, bool) override { updatesBlocked.push_back(blocked); }
    void setUpdatesHeld(bool on) override
    {
        held = on;
        holds.push_back(on);
    }
    bool updatesHeld() override { return held; }
    void onActiveLayerChanged(int layer) override { activeLayers.push_back(layer); }
    void setText(LayerTextObj* text) override { texts.push_back(text); }
    // The targets in takesPen take every sample offered to them; each offer is kept.
    bool offerPen(PenTarget target, PenPhase phase, const TpPenEvent&) override
    {
        offers.push_back({target, phase});
        return takesPen[target];
    }
    void setPadsEnabled(bool enabled) override { padsEnabled.push_back(enabled); }
    bool isPenOverLagoon(int, int) override { return penOverLagoon; }
    bool isToolPaneInUpperHalf(bool palette) override { return palette ? toolPaletteInUpperHalf : toolPaneInUpperHalf; }
    // No lagoon unless lagoonShown: then a shown 40 x 40 one.
    bool lagoonGeometry(int& width, int& height, bool& leftHanded, bool& showing) override
    {
        if (!lagoonShown)
            return TpPanelLink::lagoonGeometry(width, height, leftHanded, showing);
        width = height = 40;
        leftHanded = false;
        showing = true;
        return true;
    }
    void setCurrentToolIcon(const awString::IString& name) override { toolIcons.push_back(name.asUTF8()); }
    // A composed icon is logged by the pictures' sizes: "composed 40x40 80x80" (0x0 for none).
    void setCurrentToolIcon(ilSPMemoryImg* normal, ilSPMemoryImg* doubled) override
    {
        const auto size = [](ilSPMemoryImg* image) {
            return image ? std::to_string(image->getWidth()) + "x" + std::to_string(image->getHeight()) : std::string("0x0");
        };
        toolIcons.push_back("composed " + size(normal) + " " + size(doubled));
        composedIcon = aw::Reference<ilSPMemoryImg>(normal);
    }
    bool layerTest(LayerTest test) override { return allowedLayerTests.count(test) != 0; }
    void notifyBrushChanged() override { ++brushChanges; }
    aw::Reference<ilSPMemoryImg> loadBrushTexture(const awString::IString& name) override
    {
        const auto found = textures.find(name.asUTF8());
        return found != textures.end() ? found->second : aw::Reference<ilSPMemoryImg>();
    }
    void saveBrushTexture(ilSPMemoryImg* image, const awString::IString& name, const awString::IString& type) override
    {
        savedTextures.push_back(std::string(name.asUTF8()) + " " + type.asUTF8());
        textures[name.asUTF8()] = aw::Reference<ilSPMemoryImg>(image);
    }
    void notifyColorChanged(const PaintColor& color, void* source) override { colorChanges.push_back({color, source}); }
    // A stand-in for the RTF converter, only while textConverter is set: a text's runs joined
    // as "{\\rtf1 " + runs + "}", read back as one run (null for anything else).
    bool convertsText() override { return textConverter; }
    awString::CString textToRTF(const LayerTextObj& text) override;
    aw::Reference<LayerTextObj> textFromRTF(const awString::CString& rtf) override;
    bool textConverter = false;

    bool visible[ePanelCount] = {};
    bool takesPen[3] = {};
    std::vector<std::pair<PenTarget, PenPhase>> offers;
    std::vector<bool> padsEnabled;
    std::vector<std::string> toolIcons;
    aw::Reference<ilSPMemoryImg> composedIcon; // the last composed normal-size icon
    std::set<LayerTest> allowedLayerTests; // the layer panel's tests that answer true
    int brushChanges = 0;
    std::map<std::string, aw::Reference<ilSPMemoryImg>> textures; // the brush editor's library
    std::vector<std::string> savedTextures;                       // "name type" of each save
    std::vector<std::pair<PaintColor, void*>> colorChanges;
    bool nub = false;
    bool penOverLagoon = false;
    bool toolPaneInUpperHalf = false;
    bool toolPaletteInUpperHalf = false;
    bool lagoonShown = false;
    std::vector<Panel> persisted;
    int undoRefreshes = 0;
    int layerPanelRefreshes = 0;
    int layerCounterResets = 0;
    int transparencyStops = 0;
    std::vector<bool> updatesBlocked;
    bool held = false;
    std::vector<bool> holds; // each setUpdatesHeld
    std::vector<int> activeLayers;
    std::vector<LayerTextObj*> texts;
};

// A progress dialog that ticks its source until it is finished, without a window. With
// cancelOnShow it presses Cancel at once (when the button is offered).
class FakeProgressDisplay final : public TpProgressDisplay {
public:
    void showDialog(TpProgressSource& source) override;

    bool cancelOnShow = false;
    int shows = 0;
    std::vector<std::string> titles;
};

class ScopedFakeLinks {
public:
    ScopedFakeLinks();
    ~ScopedFakeLinks();
    ScopedFakeLinks(const ScopedFakeLinks&) = delete;
    ScopedFakeLinks& operator=(const ScopedFakeLinks&) = delete;
    FakeBrushLink brush;
    FakePaintEngineLink engine;
    FakeCanvasLink canvas;
    FakePanelLink panels;
    FakeProgressDisplay progress;
};
