/*
 * Keeps one colour editor for the process and connects it to the menus, the panel link and the
 * recorded actions. The file-local panel part and toggle forward to it and are on offer while a
 * maker is installed, so sInstallMaker has to run before theOne can yield an editor. A user's pick
 * leaves through onColorEditorChangedColor as an action naming this editor as its source; colours
 * from elsewhere arrive through the notices and end in setCurrentColor, which records nothing. The
 * window is set up late: sm_Initialized tells whether showDialog or hideDialog has already run
 * init.
 */
#include "TpColorEditorController.h"

#include "TpChangeColorAction.h"
#include "TpModelessDialogManager.h"
#include "TpPanelLink.h"
#include "TpPanelLinkRouter.h"
#include "TpServiceLink.h"
#include "TpSketchToolManager.h"

#include "awPlaybackManager.h"

TpColorEditorController* TpColorEditorController::sm_theOne = nullptr;
bool TpColorEditorController::sm_Initialized = false;

namespace {

TpColorEditorController::Maker s_colorEditorMaker = nullptr;

// The editor as the panel link's colour-editor panel: its visibility and the colour notices.
class ColorEditorPanelPart final : public TpPanelLink {
public:
    bool isVisible(Panel panel) override
    {
        // Reads sm_theOne rather than calling theOne(), so that merely asking about visibility
        // does not build an editor. Showing is the call that may build one.
        return panel == eColorEditor && TpColorEditorController::sm_theOne && TpColorEditorController::sm_theOne->isVisible();
    }
    void show(Panel panel) override
    {
        if (panel == eColorEditor)
            if (TpColorEditorController* editor = TpColorEditorController::theOne())
                editor->showDialog(nullptr);
    }
    void hide(Panel panel) override
    {
        if (panel == eColorEditor && TpColorEditorController::sm_theOne)
            TpColorEditorController::sm_theOne->hideDialog();
    }
    void persistVisible(Panel panel) override
    {
        if (panel == eColorEditor)
            TpModelessDialogManager::theOne().setColorEditorVisible(true);
    }
    void notifyColorChanged(const PaintColor& colour, void* source) override
    {
        // With no editor there is nothing to update: the first showDialog fetches the current
        // colour from the panel link itself.
        if (TpColorEditorController::sm_theOne)
            TpColorEditorController::sm_theOne->notifyColorChanged(colour, source);
    }
    void notifyEyedropperSample(const PaintColor& colour, void*) override
    {
        if (TpColorEditorController::sm_theOne)
            TpColorEditorController::sm_theOne->onEyeDropperChangedColor(colour);
    }
};

// The Window menu's colour editor command: shows or hides it.
class ColorEditorToggle final : public TpServiceLink::Toggle {
public:
    bool available() override { return true; }
    bool isShown() override { return TpColorEditorController::sm_theOne && TpColorEditorController::sm_theOne->isVisible(); }
    void toggle() override
    {
        if (isShown())
            TpColorEditorController::sm_theOne->hideDialog();
        else if (TpColorEditorController* editor = TpColorEditorController::theOne())
            editor->showDialog(nullptr);
    }
};

ColorEditorPanelPart s_panelPart;
ColorEditorToggle s_toggle;

float snap(float c) { return c < 0.0001f ? 0.0f : c > 0.9999f ? 1.0f : c; }

} // namespace

void TpColorEditorController::sInstallMaker(Maker maker)
{
    // The editor goes before its maker is withdrawn, so none outlives the offer. Replacing one
    // maker by another leaves an existing editor in place; the new maker is used the next time
    // theOne() has to build one.
    if (!maker)
        destroyDialog();
    s_colorEditorMaker = maker;
    TpServiceLink::sInstallToggle(TpServiceLink::eColorEditor, maker ? &s_toggle : nullptr);
    TpPanelLinkRouter::sRouter().setPanelPart(TpPanelLink::eColorEditor, maker ? &s_panelPart : nullptr);
}

TpColorEditorController* TpColorEditorController::create() { return s_colorEditorMaker ? s_colorEditorMaker() : nullptr; }

TpColorEditorController* TpColorEditorController::theOne()
{
    if (!sm_theOne)
        sm_theOne = create();
    return sm_theOne;
}

void TpColorEditorController::destroyDialog()
{
    // destroy() undoes a window that init has set up, so it is skipped for an editor that was made
    // but neither shown nor hidden. Clearing both statics lets a later editor go through init
    // again.
    if (sm_theOne && sm_Initialized)
        sm_theOne->destroy();
    delete sm_theOne;
    sm_theOne = nullptr;
    sm_Initialized = false;
}

PaintColor TpColorEditorController::sSnapComponents(const PaintColor& colour)
{
    PaintColor out;
    out.r = snap(colour.r);
    out.g = snap(colour.g);
    out.b = snap(colour.b);
    out.a = snap(colour.a);
    return out;
}

void TpColorEditorController::sDefaultPosition(int viewX, int viewY, int viewWidth, int viewHeight, int panelWidth,
                                               int panelHeight, bool leftHanded, int& left, int& top)
{
    // For a view at 0,0 of 1200 by 900 and a panel of 200 by 300, top is 900 - 300 - 150 = 450,
    // which puts the panel's centre at 600. Left is 800 - 100 = 700, or 400 - 200 = 200 for a
    // left-handed user.
    top = viewY + viewHeight - viewHeight / 3 - panelHeight / 2;
    left = leftHanded ? viewX + viewWidth / 3 - panelWidth : viewX + (2 * viewWidth) / 3 - panelWidth / 2;
}

TpColorEditorController::TpColorEditorController() { awPersistentData::registerResetHandler(this); }

TpColorEditorController::~TpColorEditorController() { awPersistentData::revokeResetHandler(this); }

void TpColorEditorController::OnToUpdateUI(awPersistentData::PrefResetType kind)
{
    // kind is tested as a set of bits: either of the two resets is enough, and others leave the
    // window alone.
    if (!(kind & (awPersistentData::eResetColorPalette | awPersistentData::eResetWindowLayout)))
        return;
    if (TpModelessDialogManager::theOne().getColorEditorVisible())
        show();
    else
        hide();
    placeAgain();
}

void TpColorEditorController::showDialog(TpSketchWindowController* window)
{
    // The lagoon's colour is taken over once, at this set-up; afterwards the colour notices keep
    // the window up to date.
    if (!sm_Initialized) {
        (void)init(window);
        sm_Initialized = true;
        PaintColor colour;
        TpPanelLink* panels = TpPanelLink::sInstalled();
        if (panels && panels->lagoonColor(colour))
            setCurrentColor(colour);
    }
    show();
    TpModelessDialogManager::theOne().setColorEditorVisible(true);
}

void TpColorEditorController::hideDialog()
{
    if (!sm_Initialized) {
        (void)init(nullptr);
        sm_Initialized = true;
    }
    hide();
    TpModelessDialogManager::theOne().setColorEditorVisible(false);
}

void TpColorEditorController::onColorEditorChangedColor(const PaintColor& colour)
{
    // Setting the window's colour can make the chooser report a change. Without this test a colour
    // that came from elsewhere would be recorded again as the user's own pick.
    if (m_setting)
        return;
    // Passing this as the source is what lets notifyColorChanged recognise the action's echo and
    // leave the chooser as the user set it.
    record(new TpChangeColorAction(sSnapComponents(colour), this));
    activateBrushOrFillTool();
}

void TpColorEditorController::notifyColorChanged(const PaintColor& colour, void* source)
{
    if (source == this)
        return;
    setCurrentColor(colour);
}

void TpColorEditorController::onEyeDropperChangedColor(const PaintColor& colour) { setCurrentColor(colour); }

void TpColorEditorController::setCurrentColor(const PaintColor& colour)
{
    // The flag must be up for the whole of setWindowColor and down right after it, or later picks
    // by the user would be ignored.
    m_setting = true;
    setWindowColor(colour);
    m_setting = false;
}

void TpColorEditorController::record(awAction* action) { awPlaybackManager::instance()->addAction(action, true); }

void TpColorEditorController::activateBrushOrFillTool()
{
    // Never builds a tool manager: without one there is no tool to switch.
    if (TpSketchToolManager::inited())
        TpSketchToolManager::activateBrushOrFillTool();
}
