#include "TpPaneMgr.h"

#include "TpApplication.h"
#include "TpPanelLinkRouter.h"
#include "TpToolPane.h"
#include "TpToolPanePart.h"
#include "awUIFactory.h"

namespace {

// The document window as the panes see it; its end takes the panes with it, before the
// window controller's document window goes.
class TpFakeMainWindow final : public awUI::FakeMainWindow {
public:
    ~TpFakeMainWindow() override { TpPaneMgr::instance()->closeAllPanes(); }
};

awUI::FakeMainWindow* s_ownedFakeMainWindow = nullptr;

} // namespace

TpPaneMgr::TpPaneMgr() : m_slots(kSlotCount, nullptr) {}

TpPaneMgr::~TpPaneMgr()
{
    closeAllPanes();
}

TpPaneMgr* TpPaneMgr::instance()
{
    static TpPaneMgr manager;
    return &manager;
}

TpToolPane* TpPaneMgr::toolPane()
{
    return paneInSlot<TpToolPane>(0);
}

TpPane* TpPaneMgr::slotPane(int slot) const
{
    return slot >= 0 && slot < m_slots.size() ? m_slots[slot] : nullptr;
}

void TpPaneMgr::replaceSlot(int slot, TpPane* pane)
{
    TpPane* old = m_slots[slot];
    m_slots[slot] = pane;
    if (old) {
        old->closeWindow();
        delete old;
    }
}

void TpPaneMgr::closeAllPanes()
{
    for (int i = 0; i < m_slots.size(); ++i) {
        // Emptied before the pane goes: its teardown may ask the manager again.
        TpPane* pane = m_slots[i];
        m_slots[i] = nullptr;
        if (!pane)
            continue;
        pane->closeWindow();
        delete pane;
    }
}

awUI::FakeMainWindow* TpPaneMgr::sMakeFakeMainWindow()
{
    return new TpFakeMainWindow;
}

void TpPaneMgr::sInstallFakeMainWindow()
{
    awUI::Factory* factory = awUI::Factory::getInstance();
    if (!factory || s_ownedFakeMainWindow)
        return;
    awUI::FakeMainWindow* window = sMakeFakeMainWindow();
    factory->setFakeMainWindow(window);
    if (factory->fakeMainWindow() != window)
        s_ownedFakeMainWindow = window;
}

awUI::FakeMainWindow* TpPaneMgr::sOwnedFakeMainWindow()
{
    return s_ownedFakeMainWindow;
}

void TpPaneMgr::sRegister()
{
    sInstallFakeMainWindow();
    TpPanelLinkRouter::sInstall();
    if (usePaneUI())
        TpToolPanePart::sRegister();
    TpApplication::theOne()->addShutdownStep(&TpPaneMgr::sShutdown);
}

void TpPaneMgr::sShutdown()
{
    // Nothing may reach a pane through the link while the panes go.
    TpToolPanePart::sUnregister();
    TpPanelLinkRouter::sUninstall();
    if (awUI::FakeMainWindow* window = s_ownedFakeMainWindow) {
        s_ownedFakeMainWindow = nullptr;
        delete window;
    } else {
        instance()->closeAllPanes();
    }
}
