#pragma once
// What the application shell and the documents need of the panels, pads, editors and the
// lagoon: whether each is shown, showing and hiding it, remembering its visibility for the next
// start, and refreshing the undo and redo buttons. The user interface installs its link at
// start-up; without one nothing is visible and every request does nothing. Every operation has an
// inert default (nothing visible, nothing done), so a part that serves one group of calls
// overrides only those (see TpPanelLinkRouter). Main thread only.

#include "awReference.h"
#include "awStringCString.h"
#include "awStringIString.h"

class LayerTextObj;
class ilSPMemoryImg;
struct PaintColor;
class TpPenEvent;

class TpPanelLink {
public:
    // The panels that hiding the user interface concerns. In the pane interface the brush
    // palette, layers editor and tool palette are the brush, layer and tool panes.
    enum Panel {
        eBrushPalette = 0,
        eBrushEditor,
        eBrushResizePad,
        eColorPad,
        eColorEditor,
        eLayersEditor,
        eToolPalette,
        eMarkerColorLibrary,
        ePanelCount
    };

    virtual ~TpPanelLink();

    virtual bool isVisible(Panel) { return false; }
    // The two pads toggle: showing or hiding a pad toggles it when it is not already so.
    virtual void show(Panel) {}
    virtual void hide(Panel) {}
    // Records panel as visible for the next start (the dialog manager's stored visibility).
    virtual void persistVisible(Panel) {}
    // The lagoon's nub mode (the lagoon folded to its handle).
    virtual bool isLagoonNub() { return false; }
    virtual void setLagoonNub(bool) {}
    // The lagoon's side: left-handed at the view's lower-right corner, else the lower-left.
    virtual void setLagoonHandedness(bool) {}
    // The lagoon's undo control, the tool palette or the tool pane refresh their undo and redo
    // buttons.
    virtual void updateUndoConnection() {}

    // --- The layer panel in use (the floating editor or the docked pane) and the text editor.
    // Reads the layer list again.
    virtual void refreshLayerPanel() {}
    // Holds the panel's updates back while blocked (a count: each block is undone by one
    // unblock, within one call).
    virtual void setUpdatesBlocked(bool /*blocked*/, bool) {}
    // The hold a tool puts on the panel for the time its work is in progress (a selection's
    // floating pixels): on or off, not counted, so an undo that puts back the hold as it was
    // leaves it exactly as it was. The panel is read again when the hold is released.
    virtual void setUpdatesHeld(bool) {}
    virtual bool updatesHeld() { return false; }
    virtual void onActiveLayerChanged(int /*layer*/) {}
    // Gives the current text layer the text object.
    virtual void setText(LayerTextObj*) {}

    // --- The lagoon and the two pads as the canvas controller offers them the pen.
    enum PenTarget {
        eLagoon = 0,
        eBrushResizePadTarget,
        eColorPadTarget,
    };
    enum PenPhase {
        ePenDown = 0,
        ePenDrag,
        ePenMoveInAir,
        ePenUp,
        // Whether the target would take a pen-down there, without taking it (the fill and
        // eyedropper tools leave such a pen-down to the pad).
        eHitTest,
    };
    // True when the target took the sample; nothing is taken without a lagoon or pads.
    virtual bool offerPen(PenTarget, PenPhase, const TpPenEvent&) { return false; }
    // The lagoon's size in pixels and its side (left-handed: at the right edge); false without
    // a lagoon. showing: it is shown (not folded away).
    virtual bool lagoonGeometry(int& width, int& height, bool& leftHanded, bool& showing)
    {
        width = height = 0;
        leftHanded = showing = false;
        return false;
    }
    // The view was resized: the lagoon and the pads take their places again.
    virtual void onCanvasViewResized() {}
    // The brush-resize pad and the colour pad take the pen only while enabled: the brush tool
    // enables them while it is current.
    virtual void setPadsEnabled(bool) {}
    // The colour pad alone on or off (the eyedropper and flood-fill tools switch it on while
    // they are current).
    virtual void setColorPadEnabled(bool) {}
    // The colour editor's eyedropper button pressed and released (nothing without the editor).
    virtual void pushEyeDropperButton() {}
    virtual void popEyeDropperButton() {}
    // One sample of a running eyedropper pick: the colour editor, the colour pad and the lagoon
    // show it; nothing is recorded and no other part hears of it. source is the eyedropper.
    virtual void notifyEyedropperSample(const PaintColor&, void* /*source*/) {}

    // --- The canvas tools' notifications.
    // Whether the lagoon lies under the screen position (pixels); false without a lagoon.
    virtual bool isPenOverLagoon(int, int) { return false; }
    // Whether the tool pane is shown with its frame (y rounded, window coordinates y up) above
    // the middle of the main window, so that heads-up boxes move to the bottom of the view;
    // palette: the floating tool palette counts too. False without panes.
    virtual bool isToolPaneInUpperHalf(bool /*palette*/) { return false; }
    // The lagoon shows the named icon as the current tool's.
    virtual void setCurrentToolIcon(const awString::IString&) {}
    // The lagoon shows these pictures as the current tool's icon, at normal and double
    // resolution (either may be null).
    virtual void setCurrentToolIcon(ilSPMemoryImg* /*normal*/, ilSPMemoryImg* /*doubled*/) {}
    // The tool palette or the tool pane, whichever is in use, marks the tool with the id on or off.
    virtual void onToolChanged(int, bool) {}
    // The brush chosen changed: the brush pane or palette and the brush editor show the new one.
    virtual void notifyBrushChanged() {}
    // The paint colour changed: the colour pad, the lagoon, the colour and brush editors, the
    // brush pane or palette and the marker-colour library show it. source is the control that
    // made the change (null for none), so that it can tell its own change.
    virtual void notifyColorChanged(const PaintColor&, void* /*source*/) {}
    // The brush pane or palette gives up a flood-fill brush it has chosen (a shape tool starts).
    virtual void deactivateFillBrush() {}
    // The brush editor's own notice of a change of the current brush: refreshItem reloads the
    // brush's icon record in the brush pane (its name or icons changed); fromEditor tells that the
    // editor is the caller, so that the editor is not told again. Nothing without a brush pane.
    virtual void notifyBrushChanged(bool /*refreshItem*/, bool /*fromEditor*/) {}
    // The brush-resize pad was shown or hidden: the floating brush palette (the palette
    // interface) shows the pad's new state. Nothing without a brush palette.
    virtual void notifyPadToggled() {}
    // The brush pane folds its brush library away (a pen-down on the canvas).
    virtual void hideBrushLibrary() {}
    // The marker-colour library's colourless mode follows the brush being edited (on for a
    // marker-colour tip that blends colourless). Nothing until the library answers it.
    virtual void setMarkerColorlessMode(bool) {}

    // --- The brush editor's textures: the paper textures and tip shapes that presets name.
    // The four-channel image kept under name; null when there is none (and without an editor).
    virtual aw::Reference<ilSPMemoryImg> loadBrushTexture(const awString::IString& name);
    // Keeps image (four channels) under name, as a tip shape when type is "shape" in any case,
    // else as a paper texture; nothing without an editor.
    virtual void saveBrushTexture(ilSPMemoryImg* image, const awString::IString& name, const awString::IString& type);
    // How a capture of the brush tool ended: a new shape or texture is in the engine, the current
    // layer is locked or hidden (nothing picked), or the pick was empty (the old tip put back).
    // The brush editor finishes the capture or warns; nothing without an editor.
    enum CaptureOutcome { eCaptured = 0,
                          eCaptureLayerLocked,
                          eCaptureEmpty };
    virtual void brushCaptured(int /*outcome*/) {}

    // --- Text layers in their rich-text form, as recordings keep them (the layer logic's
    // converter). Without a converter texts come out empty and no object comes back.
    virtual bool convertsText() { return false; }
    virtual awString::CString textToRTF(const LayerTextObj& text);
    // A new text object read from rtf; null when it cannot be read.
    virtual aw::Reference<LayerTextObj> textFromRTF(const awString::CString& rtf);

    // --- The layer panel's commands as the menus reach them; false without a layer panel.
    enum LayerTest { eCanDeleteLayer = 0,
                     eCanMergeLayerWithBelow,
                     eCanMergeAll,
                     eCanEditTextLayer };
    virtual bool layerTest(LayerTest) { return false; }
    // Adds a new layer as the panel's own New Layer command does; false when it could not.
    virtual bool addNewLayer() { return false; }
    // The layer above or below the current one becomes current; the current layer is merged
    // into the one below it. Nothing without a layer panel.
    virtual void selectUpperLayer() {}
    virtual void selectLowerLayer() {}
    virtual void mergeLayerWithBelow() {}
    // A marking-menu command the layer panel carries out (layer commands, blend modes, colour
    // labels); it ignores the others. Nothing without a layer panel.
    virtual void handleLayerMenuSelection(int /*command*/) {}
    // A new or opened drawing: the numbers of new layers start again after the drawing's layer
    // count. Nothing without a layer panel.
    virtual void resetLayerCounter() {}
    // An opacity drag left unfinished by a new or opened drawing ends: its caption goes.
    // Nothing without a layer panel.
    virtual void stopChangeTransparency() {}

    // The lagoon's current painting colour; false (colour untouched) without a lagoon.
    virtual bool lagoonColor(PaintColor&) { return false; }

    // The layers introduction: whether it is still to be shown, and asking for it once more.
    // False and nothing until there is an introduction to show.
    virtual bool shouldShowLayersIntro() { return false; }
    virtual void setShouldShowLayersIntroAgain(bool) {}

    // Not owned; null removes the link.
    static void sInstall(TpPanelLink* link);
    static TpPanelLink* sInstalled();
    // The installed link's calls; nothing without one.
    static void sRefreshLayerPanel();
    static void sSetUpdatesBlocked(bool blocked, bool flag);
    static void sSetUpdatesHeld(bool held);
    static bool sUpdatesHeld();
    static void sOnActiveLayerChanged(int layer);
    static void sSetText(LayerTextObj* text);
    static void sNotifyBrushChanged();
    static void sNotifyColorChanged(const PaintColor& color, void* source);
};
