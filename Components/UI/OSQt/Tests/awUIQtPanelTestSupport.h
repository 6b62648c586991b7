/*
 * Lets a test build real Qt panels outside the application and read back what reached them. The
 * fixture shows a document widget, binds the fake main window to it and hands out panels. Their
 * input overrides normally note the call and report it handled without passing it on, while update
 * visits and finished moves are noted and then go on to the base class. Tests turn the event loop
 * with spinUntil and compare the recorded lists. Teardown has a fixed order: toolkit objects,
 * panel references, then the Qt fake main window.
 */
#pragma once
// A document window with the Qt fake main window bound to it, and a panel that records what
// reaches its interaction handler and the dirty rectangles of its repaint passes.

#include "awUIColor.h"
#include "awUIEvent.h"
#include "awUIQtFactory.h"
#include "awUIQtFakeMainWindow.h"
#include "awUIQtPaneView.h"
#include "awUIQtPanelWindow.h"
#include "awUIWindow.h"
#include "awUIWindowLayout.h"

#include <QCoreApplication>
#include <QWidget>

#include <string>
#include <vector>

namespace awUIQtTest {

class RecordingPanel : public awUI::PanelWindow {
public:
    bool forwardEvent(awUI::MouseEvent& e) override
    {
        calls.push_back(std::string("forward:") + e.kindName());
        // Wheel, enter, leave and defer calls add nothing here, so an index into heights matches
        // one into calls only while nothing but forwarded mouse events has arrived.
        heights.push_back(e.getLocalXY().y);
        return true;
    }
    bool forwardEvent(awUI::WheelEvent&) override
    {
        calls.push_back("wheel");
        return true;
    }
    bool deferForwardEvent(awUI::MouseEvent& e) override
    {
        if (deferForReal)
            return awUI::PanelWindow::deferForwardEvent(e);
        calls.push_back(std::string("defer:") + e.kindName());
        return true;
    }
    bool forwardEnter() override
    {
        calls.push_back("enter");
        return true;
    }
    bool forwardLeave() override
    {
        calls.push_back("leave");
        return true;
    }
    void visit(awUI::ILayoutItemVisitContext* ctx) override
    {
        // The type check is what makes the cast valid. The rectangles are copied, so the record
        // outlives the context.
        if (ctx->type() == awUI::ILayoutItemVisitContext::eUpdate) {
            auto* update = static_cast<awUI::WindowUpdateContext*>(ctx);
            updates.push_back(std::vector<awUI::Rectangle>(update->dirtyRects().begin(), update->dirtyRects().end()));
        }
        awUI::PanelWindow::visit(ctx);
    }
    using awUI::Window::visit;
    void handleMoveDone(awUI::Window* moved) override
    {
        framesDone.push_back(getFrame());
        awUI::PanelWindow::handleMoveDone(moved);
    }

    // Moves go through the window's own deferral (held until a timer tick) instead of the record.
    bool deferForReal = false;
    std::vector<std::string> calls;
    // Where each event forwarded lay (local y).
    std::vector<double> heights;
    std::vector<std::vector<awUI::Rectangle>> updates;
    // The frame at each move done.
    std::vector<awUI::Rectangle> framesDone;
};

template <class Done>
bool spinUntil(Done done, int limit = 400)
{
    // The limit counts turns, not time: 5 ms caps a turn, and a turn with nothing pending returns
    // at once.
    for (int i = 0; i < limit && !done(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

struct PanelFixture {
    PanelFixture()
    {
        document.setGeometry(100, 100, 600, 400);
        document.show();
        awUI::QtFactory::getInstance()->setFakeMainWindow(main.get());
        qtMain()->init(&document);
    }
    ~PanelFixture()
    {
        // The toolkit objects are deleted while the references still hold their windows; clearing
        // the list first could leave nothing to ask for them.
        for (auto& panel : panels)
            delete panel->getToolkitImpl();
        panels.clear();
        awUI::QtFactory::getInstance()->destroyQtFakeMainWindow();
    }
    static awUI::QtFakeMainWindow* qtMain() { return awUI::QtFakeMainWindow::instance(); }

    // A realized panel of frame with a coloured root and corners of radius.
    RecordingPanel* makePanel(awUI::Rectangle const& frame, int radius = 10, awUI::Window* parent = nullptr)
    {
        aw::Reference<RecordingPanel> panel(new RecordingPanel);
        panel->setParent(parent ? parent : main.get());
        panel->setFrame(frame);
        aw::Reference<awUI::WindowLayoutItemRep> rep(new awUI::WindowLayoutItemRep("Test.rootRep"));
        rep->setColor(awUI::Color::fromRGBA(200, 40, 30, 255).get());
        panel->rootLayout()->setItemRep(rep.get());
        for (int& r : panel->wndStyle()->cornerRadius)
            r = radius;
        // Parent, frame, root colour and corner radii are all in place before the window is
        // realized.
        panel->realizeWindow();
        panels.push_back(panel);
        return panel.get();
    }
    // Gives null for a window without a Qt panel behind it, and paneOf and viewOf pass that null
    // on; w itself must not be null.
    static awUI::QtPanelWindow* implOf(awUI::Window* w) { return dynamic_cast<awUI::QtPanelWindow*>(w->getToolkitImpl()); }
    static awUI::QtPaneImpl* paneOf(awUI::Window* w) { return implOf(w) ? implOf(w)->pane() : nullptr; }
    static awUI::QtPaneView* viewOf(awUI::Window* w) { return paneOf(w) ? paneOf(w)->paneView() : nullptr; }

    // Members go in reverse order, so the document widget outlives the panels and the main window
    // reference.
    QWidget document;
    aw::Reference<awUI::FakeMainWindow> main{new awUI::FakeMainWindow};
    std::vector<aw::Reference<RecordingPanel>> panels;
};

} // namespace awUIQtTest
