/*
 * Passes the application's brush editor panel calls to the brush editor controller, and plugs the
 * editor into the panel router, TpBrush's meta parameters and the capture warning service.
 * sRegister installs these links and, when an application exists, queues sUnregister as a shutdown
 * step. sUnregister withdraws them and then destroys the controller. The part and the meta
 * parameter object hold no data of their own, so the editor's state stays in the controller.
 */
#include "TpBrushEditorPanelPart.h"

#include "TpBrushEditorController.h"

#include "TpApplication.h"
#include "TpBrush.h"
#include "TpModelessDialogManager.h"
#include "TpPanelLinkRouter.h"
#include "TpServiceOffer.h"

#include "ilSPMemoryImg.h"

using awString::IString;

namespace {

// The meta parameters of the brush in force, as the brush link's on-canvas tools ask for them.
class EditorMetaParameters final : public TpBrush::MetaParameters {
public:
    // The controller is looked up afresh on each call, so no pointer to it is kept here that could
    // outlive sDestroy.
    float getMetaParameter(int index) override { return TpBrushEditorController::instance()->getMetaParameter(index); }
    float getMetaParameterRange(int index) override
    {
        return TpBrushEditorController::instance()->getMetaParameterRange(index);
    }
    void updateMetaParameter(int index, float value, bool refresh) override
    {
        TpBrushEditorController::instance()->updateMetaParameter(index, value, refresh);
    }
    void beginPadResize() override { TpBrushEditorController::instance()->beginPadResize(); }
    void endPadResize() override { TpBrushEditorController::instance()->endPadResize(); }
};
// TpBrush is given this object's address, hence the static storage.
EditorMetaParameters s_editorMetaParameters;

// The capture warning asked for by the menus (no argument: the general one) or by a brush change
// ("0"); "1" to "3" name the editor's own kinds.
void showCaptureWarning(const IString& argument)
{
    // The general kind stands unless the argument is exactly one character from "0" to "3": "2"
    // gives 2, while an empty text, "12" or "7" keeps the general warning.
    int kind = TpBrushEditorController::eOtherCaptureWarning;
    if (argument.length() == 1 && argument[0] >= L'0' && argument[0] <= L'3')
        kind = argument[0] - L'0';
    TpBrushEditorController::quitCaptureWarning(kind);
}

} // namespace

TpBrushEditorPanelPart& TpBrushEditorPanelPart::sPart()
{
    static TpBrushEditorPanelPart s_part;
    return s_part;
}

bool TpBrushEditorPanelPart::isVisible(Panel panel)
{
    return panel == eBrushEditor && TpBrushEditorController::isDialogVisible();
}

void TpBrushEditorPanelPart::show(Panel panel)
{
    // Needs a live application, because the dialog is opened on its window controller.
    if (panel == eBrushEditor)
        TpBrushEditorController::showDialog(TpApplication::theOne()->windowController());
}

void TpBrushEditorPanelPart::hide(Panel panel)
{
    if (panel == eBrushEditor)
        TpBrushEditorController::hideDialog();
}

void TpBrushEditorPanelPart::persistVisible(Panel panel)
{
    if (panel == eBrushEditor)
        TpModelessDialogManager::theOne().setBrushEditorVisible(true);
}

void TpBrushEditorPanelPart::notifyBrushChanged() { TpBrushEditorController::notifyBrushChanged(); }

void TpBrushEditorPanelPart::notifyColorChanged(const PaintColor& color, void* source)
{
    // existing() may give null, in which case the colour change is dropped.
    if (TpBrushEditorController* editor = TpBrushEditorController::existing())
        editor->notifyColorChanged(color, source);
}

aw::Reference<ilSPMemoryImg> TpBrushEditorPanelPart::loadBrushTexture(const IString& name)
{
    return TpBrushEditorController::loadBrushTexture(name);
}

void TpBrushEditorPanelPart::saveBrushTexture(ilSPMemoryImg*, const IString& name, const IString& type)
{
    // The image itself is not used; the controller is told just the name and type.
    TpBrushEditorController::textureKept(name, type);
}

void TpBrushEditorPanelPart::brushCaptured(int outcome)
{
    // The outcome arrives as a plain int, and a value outside these three is ignored.
    switch (outcome) {
    case eCaptured: TpBrushEditorController::notifyCaptureChanged(); break;
    case eCaptureLayerLocked: TpBrushEditorController::beforeCaptureWarning(); break;
    case eCaptureEmpty: TpBrushEditorController::captureEmptyWarning(); break;
    default: break;
    }
}

// --- Registration

void TpBrushEditorController::sRegister()
{
    TpPanelLinkRouter::sRouter().setPanelPart(TpPanelLink::eBrushEditor, &TpBrushEditorPanelPart::sPart());
    TpBrush::sInstallMetaParameters(&s_editorMetaParameters);
    TpServiceOffer::sOfferWithArgument(TpServiceLink::eBrushCaptureWarning, &showCaptureWarning);
    if (TpApplication* app = TpApplication::theOne())
        app->addShutdownStep(&TpBrushEditorController::sUnregister);
}

void TpBrushEditorController::sUnregister()
{
    TpPanelLinkRouter& router = TpPanelLinkRouter::sRouter();
    // The slot is cleared only while it still holds this part, so a part installed there later
    // stays in place.
    if (router.panelPart(TpPanelLink::eBrushEditor) == &TpBrushEditorPanelPart::sPart())
        router.setPanelPart(TpPanelLink::eBrushEditor, nullptr);
    TpBrush::sInstallMetaParameters(nullptr);
    TpServiceOffer::sOfferWithArgument(TpServiceLink::eBrushCaptureWarning, nullptr);
    // Comes last because the links above lead to the controller; they must be gone before it is.
    sDestroy();
}
