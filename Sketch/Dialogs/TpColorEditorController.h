#pragma once
// The colour editor: a modeless window with the platform's standard colour chooser in which the
// user picks the painting colour. A colour picked there becomes the painting colour through a
// recorded "ChangeColor" action (and the brush or fill tool comes back); a colour chosen
// anywhere else (lagoon, pads, eyedropper, played actions) is shown in it without an action.
// One window for the process, shown and hidden from the Window menu; whether it is open and
// where it stands are kept with the user preferences ("Color Editor Visible", "Color Editor
// Position", screen coordinates with y down).
//
// The window is the platform subclass's; theOne() makes the one the dialogs' Qt library
// installed. sInstallMaker also offers the editor to the menus (TpServiceLink::eColorEditor) and
// to the panel link (TpPanelLink::eColorEditor: visibility, colour and eyedropper notices).
// Main thread only.

#include "PaintColor.h"
#include "awPreferenceResetEventHandler.h"

class awAction;
class TpSketchWindowController;

class TpColorEditorController : public awPreferenceResetEventHandler {
public:
    using Maker = TpColorEditorController* (*)();
    // The maker theOne() uses, and the editor offered to the menus and the panel link; null
    // withdraws them (and destroys the editor).
    static void sInstallMaker(Maker maker);
    // The editor, made on first use; null without a maker.
    static TpColorEditorController* theOne();
    static TpColorEditorController* create();
    // Deletes the editor (a later theOne() makes a new one).
    static void destroyDialog();

    // Each component below 0.0001 becomes 0 and each above 0.9999 becomes 1.
    static PaintColor sSnapComponents(const PaintColor& colour);
    // Where the editor stands first: its vertical centre a third of the canvas view's height
    // above the view's bottom, its centre two thirds across (its right edge a third across for a
    // left-handed user). The view's top-left corner and size, the panel's size; y grows down.
    static void sDefaultPosition(int viewX, int viewY, int viewWidth, int viewHeight, int panelWidth, int panelHeight,
                                 bool leftHanded, int& left, int& top);

    TpColorEditorController();
    ~TpColorEditorController() override;
    TpColorEditorController(const TpColorEditorController&) = delete;
    TpColorEditorController& operator=(const TpColorEditorController&) = delete;

    void OnToResetData(awPersistentData::PrefResetType) override {}
    // A colour or window-layout reset: shown or hidden as now stored (hidden), placed anew.
    void OnToUpdateUI(awPersistentData::PrefResetType kind) override;

    // Shows the editor (stores it as visible).
    virtual void showDialog(TpSketchWindowController* window);
    // Hides it (stores it as not visible).
    virtual void hideDialog();
    // The close box: hidden, not closed.
    void onClose() { hideDialog(); }

    // A colour the user picked in the window: one "ChangeColor" action, then the brush or fill
    // tool; nothing while the editor itself sets its colour.
    virtual void onColorEditorChangedColor(const PaintColor& colour);
    // A colour chosen elsewhere; ignored when source is this editor (its own action's echo).
    void notifyColorChanged(const PaintColor& colour, void* source);
    // The eyedropper's colour while it picks: shown, no action.
    void onEyeDropperChangedColor(const PaintColor& colour);
    void pushEyeDropperButton() {}
    void popEyeDropperButton() {}

    // --- The platform's window.
    virtual bool isVisible() const = 0;
    virtual bool init(TpSketchWindowController*) { return true; }
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void destroy() {}
    // Puts colour into the window; the window reports no pick for it.
    virtual void setWindowColor(const PaintColor& colour) = 0;
    // Places the window as on its first showing.
    virtual void placeAgain() {}

    static TpColorEditorController* sm_theOne;
    static bool sm_Initialized;

protected:
    // Shows colour in the window with the setting flag raised.
    void setCurrentColor(const PaintColor& colour);
    bool isSetting() const { return m_setting; }
    // --- The reach outside; the defaults reach the running application.
    virtual void record(awAction* action);
    virtual void activateBrushOrFillTool();

private:
    bool m_setting = false;
};
