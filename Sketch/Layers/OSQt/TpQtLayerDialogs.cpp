/*
 * Connects three layer controllers to their Qt windows: sRegister installs each window's sMake
 * function as its controller's maker, and sUnregister sets the same three makers back to null.
 */
#include "TpQtLayerDialogs.h"

#include "TpQtEditTextDialog.h"
#include "TpQtLayersIntroWindow.h"
#include "TpQtRenameLayerDialog.h"

void TpQtLayerDialogs::sRegister()
{
    TpRenameLayerController::sInstallMaker(&TpQtRenameLayerDialog::sMake);
    TpEditTextLayerController::sInstallMaker(&TpQtEditTextDialog::sMake);
    TpLayersIntroController::sInstallMaker(&TpQtLayersIntroWindow::sMake);
}

void TpQtLayerDialogs::sUnregister()
{
    TpRenameLayerController::sInstallMaker(nullptr);
    TpEditTextLayerController::sInstallMaker(nullptr);
    TpLayersIntroController::sInstallMaker(nullptr);
}
