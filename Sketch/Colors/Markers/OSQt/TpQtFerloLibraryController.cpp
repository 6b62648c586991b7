/*
 * Ties the marker library's controller interface to its Qt window. The constructor creates the
 * window, gives it this controller and then has it build the picture. After that the overrides
 * mostly pass straight on to the window, which calls back through the same controller pointer.
 * Showing and hiding act on the window first and then run the base class's version.
 */
#include "TpQtFerloLibraryController.h"

#include "TpQtFerloLibraryDialog.h"

#include "TpModelessDialogManager.h"

void TpQtFerloLibraryController::sInstall()
{
    sInstallMaker([]() -> TpFerloLibraryController* { return new TpQtFerloLibraryController(); });
}

TpQtFerloLibraryController::TpQtFerloLibraryController() : m_dialog(std::make_unique<TpQtFerloLibraryDialog>())
{
    // The picture takes the view's controller pointer when it is made, so the pointer has to be
    // set before initFerloImage.
    m_dialog->setController(this);
    m_dialog->initFerloImage();
}

TpQtFerloLibraryController::~TpQtFerloLibraryController() = default;

void TpQtFerloLibraryController::addToolTip(int x, int y, int width, int height, const awString::IString& text)
{
    m_dialog->addToolTipRect(x, y, width, height, text);
}

void TpQtFerloLibraryController::removeAllToolTips() { m_dialog->removeAllToolTips(); }

void TpQtFerloLibraryController::show()
{
    m_dialog->showWindow();
    TpFerloLibraryController::show();
}

void TpQtFerloLibraryController::hide()
{
    m_dialog->hideWindow();
    TpFerloLibraryController::hide();
}

bool TpQtFerloLibraryController::isVisible() { return m_dialog->isLibraryVisible(); }

void TpQtFerloLibraryController::notifyNeedsResize() { m_dialog->notifyNeedsResize(); }

void TpQtFerloLibraryController::notifyColorChanged(bool rebuild) { m_dialog->notifyFerloChanged(rebuild); }

int TpQtFerloLibraryController::viewScale() { return m_dialog->viewScale(); }

void TpQtFerloLibraryController::getLeftTopCorner(int& x, int& y) { m_dialog->getLeftTopCorner(x, y); }

void TpQtFerloLibraryController::OnToUpdateUI(awPersistentData::PrefResetType type)
{
    // type is a set of flags, and either of these two is enough to go on.
    if ((type & (awPersistentData::eResetColorPalette | awPersistentData::eResetWindowLayout)) == 0 || !m_dialog)
        return;
    if (TpModelessDialogManager::theOne().getFerloLibraryVisible())
        show();
    else
        hide();
    m_dialog->updateUI();
}
