/*
 * Installs the Qt dialogs behind the program's toolkit-neutral controllers and reads the name of
 * the OpenGL renderer. sRegister() works in two stages: the about box and progress controller come
 * first in every run, the rest only when there is a user interface. Its last step queues the
 * graphics check, which is given openGLRenderer() to call.
 */
#include "TpQtDialogs.h"

#include "TpApplication.h"
#include "TpGraphicsCheck.h"
#include "TpProgressDisplay.h"
#include "TpQtAboutBoxController.h"
#include "TpQtActionsController.h"
#include "TpQtCanvasSizeController.h"
#include "TpQtColorEditorController.h"
#include "TpQtImageColorController.h"
#include "TpQtImageSizeController.h"
#include "TpQtMailManager.h"
#include "TpQtNewCustomBrushController.h"
#include "TpQtPenPanels.h"
#include "TpQtProgressController.h"
#include "TpQtSaveOptionController.h"
#include "TpServiceLink.h"
#include "TpTestHarness.h"
#include "awUIQtUtil.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTimer>

std::string TpQtDialogs::openGLRenderer()
{
    // The program's shared context answers (it is made here when no view has made it yet).
    QOpenGLContext* context = awUIQtUtil::sharedOpenGLContext();
    if (!context)
        return {};
    QOffscreenSurface surface;
    surface.setFormat(context->format());
    surface.create();
    if (!surface.isValid() || !context->makeCurrent(&surface))
        return {};
    // glGetString needs a current context and may return null. The text is copied into the string
    // before the context is released.
    const auto* renderer = reinterpret_cast<const char*>(context->functions()->glGetString(GL_RENDERER));
    std::string name = renderer ? renderer : "";
    context->doneCurrent();
    return name;
}

void TpQtDialogs::sRegister(bool headless)
{
    TpQtAboutBoxController::sInstall();
    TpQtProgressController::sInstall();
    TpAboutBoxController::sOfferToMenus();
    // A headless run stops here, so the job runner gets no progress display and no graphics check
    // is queued.
    if (headless)
        return;
    TpProgressDisplay::sInstall(TpProgressController::sDisplay());
    TpQtCanvasSizeController::sInstall();
    TpQtImageSizeController::sInstall();
    TpQtActionsController::sInstall();
    TpQtPenPressurePanel::sInstall();
    TpQtSteadyStrokePanel::sInstall();
    TpQtNewCustomBrushController::sInstall();
    TpQtSaveOptionController::sInstall();
    TpQtMailManager::sInstall();
    TpQtImageColorController::sInstall();
    TpQtColorEditorController::sInstall();
    TpApplication::theOne()->addShutdownStep([] { (void)TpServiceLink::sPerform(TpServiceLink::eRemoveMailFiles); });
    QTimer::singleShot(0, [] {
        const TpTestHarness* harness = TpTestHarness::theOne();
        // A run counts as a test when the harness names a recording or an image file to save; the
        // check is told so.
        const bool testRun = !harness->recordingFile().isEmpty() || !harness->saveImageFile().isEmpty();
        (void)TpGraphicsCheck::run(!TpApplication::theOne()->userDataRead(), false, testRun, openGLRenderer);
    });
}
