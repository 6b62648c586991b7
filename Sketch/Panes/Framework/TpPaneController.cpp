#include "TpPaneController.h"

#include "TpModelessDialogManager.h"
#include "TpPane.h"
#include "awUIFactory.h"

#include <cmath>

TpPaneController::~TpPaneController() = default;

void TpPaneController::show()
{
    TpPane* p = pane();
    if (!p)
        return;
    if (p->isRealized())
        p->setUpdateNeed(true, awUI::Rectangle());
    else
        p->realizeWindow();
    p->raiseWindow();
}

void TpPaneController::hide()
{
    if (TpPane* p = pane())
        p->hideWindow();
}

int TpPaneController::showModal()
{
    TpPane* p = pane();
    if (!p)
        return 0;
    if (p->isRealized()) {
        p->setUpdateNeed(true, awUI::Rectangle());
    } else {
        p->setModal(true);
        p->realizeWindow();
    }
    return p->raiseModalWindow();
}

void TpPaneController::stopModal(int code)
{
    if (TpPane* p = pane())
        p->stopModalWindow(code);
}

bool TpPaneController::isVisible()
{
    TpPane* p = pane();
    return p && p->isVisible();
}

bool TpPaneController::movePane(double dx, double dy)
{
    TpPane* p = pane();
    if (!p || !p->isRealized())
        return false;
    awUI::Rectangle frame = p->getFrame();
    frame.set(frame.x() + dx, frame.y() + dy, frame.width(), frame.height());
    p->setFrame(frame);
    storeFrameInfo();
    return true;
}

awUI::Rectangle TpPaneController::paneFrame()
{
    TpPane* p = pane();
    return p ? p->getFrame() : awUI::Rectangle();
}

void TpPaneController::dockingToKeep(TpPane const& pane, int& pos, int& x, int& y)
{
    awUI::Factory* factory = awUI::Factory::getInstance();
    pos = pane.getDockPos(factory != nullptr ? factory->fakeMainWindow() : nullptr);
    awLinear::Point2 offset;
    if (pos == 0 || !pane.getDockOffset(offset)) {
        x = y = TpModelessDialogManager::kNeverPlaced;
        return;
    }
    x = static_cast<int>(std::lround(offset.x));
    y = static_cast<int>(std::lround(offset.y));
}

void TpPaneController::positionPane(TpPaneController* controller, TpPane* pane, bool show)
{
    if (!controller)
        return;
    if (!pane) {
        controller->hide();
        if (show)
            controller->show();
        return;
    }
    pane->beginPositioning();
    controller->hide();
    pane->positionPane();
    if (show) {
        controller->show();
        // Now that the native window exists.
        pane->positionPane();
    }
    pane->endPositioning();
}
