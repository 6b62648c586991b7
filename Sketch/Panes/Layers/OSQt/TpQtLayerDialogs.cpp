/*
 * Hands each layer controller a function that makes its Qt dialog, and takes the makers back by
 * installing null. Registering also ties the withdrawal to the application's aboutToQuit signal,
 * so that nobody else has to call it.
 */
#include "TpQtLayerDialogs.h"

#include "TpQtEditTextDialog.h"
#include "TpQtLayersIntroWindow.h"
#include "TpQtRenameLayerDialog.h"
#include "awQtScreen.h"

#include <QCoreApplication>

void TpQtLayerDialogs::sRegister()
{
    TpRenameLayerController::sInstallMaker(&TpQtRenameLayerDialog::sMake);
    TpEditTextLayerController::sInstallMaker(&TpQtEditTextDialog::sMake);
    TpLayersIntroController::sInstallMaker(&TpQtLayersIntroWindow::sMake);
    awQtScreen::installCanvasParts(&TpQtLayersIntroWindow::sCanvasParts);
    // The introduction's window goes while the application still exists, not with the
    // controller at the process's end.
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { sUnregister(); });
}

void TpQtLayerDialogs::sUnregister()
{
    TpRenameLayerController::sInstallMaker(nullptr);
    TpEditTextLayerController::sInstallMaker(nullptr);
    TpLayersIntroController::sInstallMaker(nullptr);
    // This callback belongs to the introduction's window class, so it is withdrawn together with
    // that window's maker.
    awQtScreen::installCanvasParts(nullptr);
}
