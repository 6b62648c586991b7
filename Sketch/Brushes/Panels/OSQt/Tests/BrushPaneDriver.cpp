// Uses the brush pane of the interactive application as a person would, for the window test of
// the brush pane: velloquine's own start-up on a real display (the panes, the marking-menu tool and
// the brush pane registered as the program registers them), then mouse events on the pane's
// window and the canvas with QTest. It saves screenshots into a folder and prints one line per
// check ("ok: ..." or "FAIL: ...").
//
//     brush_pane_driver first FOLDER   the pane docked left with brush 0 marked; a click on a quick
//                                      brush and a canvas stroke painting with it; the library
//                                      toggle widening the pane; a wheel notch scrolling the library
//                                      under its header, which keeps its picture; a library brush dragged onto the
//                                      top quick slot (its id into FOLDER/slot.txt); the bottom bar
//                                      dragged (whole rows kept); the pane dragged off the edge and
//                                      closed by its close button; Quit without saving
//     brush_pane_driver again FOLDER   the pane hidden as left; the Window menu's item shows it
//                                      again, with the dropped brush still in the top slot; Quit
//
// Exit status: 0 when every check passed, 1 otherwise, 2 when the application did not start.

#include "PaintManager.h"
#include "TpBrushLayouts.h"
#include "TpBrushLink.h"
#include "TpBrushPane.h"
#include "TpBrushPaneController.h"
#include "TpBrushPresets.h"
#include "TpBrushPreviewLayout.h"
#include "TpLayerPaneController.h"
#include "TpMM.h"
#include "TpModelessDialogManager.h"
#include "TpPaneMgr.h"
#include "TpPaneScrollBar.h"
#include "TpPaneScrolledLayoutManager.h"
#include "TpPaneUtil.h"
#include "TpQtBrushPersistenceHandler.h"
#include "awUIDockAttribute.h"
#include "awUIFactory.h"
#include "awUIImage.h"
#include "awUIResizeBar.h"
#include "WindowDriver.h"
#include "ilSPMemoryImg.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

using namespace windowdriver;

namespace {

class PaneDriver final : public WindowDriver {
public:
    PaneDriver(TpQtApplication& app, std::string folder, const std::string& phase)
        : WindowDriver(app, std::move(folder)), m_again(phase == "again")
    {
    }

    void run()
    {
        if (!findWindow(false))
            return;
        if (m_again)
            againRun();
        else
            firstRun();
        quitWithoutSaving();
    }

private:
    TpBrushPane* pane() { return dynamic_cast<TpBrushPane*>(TpPaneMgr::instance()->slotPane(TpBrushPane::kSlot)); }
    awUI::QtPaneView* paneView() { return paneViewOf(pane()); }
    // An item's point in the view (y down).
    QPoint at(awUI::WindowLayoutItem* item, double fx = 0.5, double fy = 0.5)
    {
        awUI::Rectangle r;
        if (item == nullptr || !TpPaneUtil::itemRegion(pane(), item, r))
            return QPoint(-1, -1);
        return QPoint(int(r.x() + r.width() * fx), paneView()->height() - int(r.y() + r.height() * fy));
    }
    void clickOn(awUI::WindowLayoutItem* item)
    {
        QWidget* view = paneView();
        const QPoint p = at(item);
        QTest::mouseMove(view, p);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, p);
        settle();
    }
    // The screen under the pane and the pane's own picture, saved for a look.
    void shoot(const char* name)
    {
        awUI::QtPaneView* view = paneView();
        if (view == nullptr)
            return;
        view->repaint();
        settle(4);
        const QRect onScreen = QRect(view->mapToGlobal(QPoint(0, 0)), view->size())
                                   .intersected(QGuiApplication::primaryScreen()->geometry());
        QGuiApplication::primaryScreen()
            ->grabWindow(0, onScreen.x(), onScreen.y(), onScreen.width(), onScreen.height())
            .save(QString::fromStdString(m_folder + "/" + name + ".png"));
    }
    // The library's header on the screen: the brush's stroke preview and its stamp.
    QImage headerOnScreen()
    {
        awUI::QtPaneView* view = paneView();
        awUI::Rectangle preview, stamp;
        if (view == nullptr || !TpPaneUtil::itemRegion(pane(), static_cast<awUI::WindowLayoutItem*>(pane()->brushPreview()), preview) ||
            !TpPaneUtil::itemRegion(pane(), pane()->brushStamp(), stamp))
            return QImage();
        view->repaint();
        settle(2);
        const int left = int(std::min(preview.x(), stamp.x())), right = int(std::max(preview.x() + preview.width(), stamp.x() + stamp.width()));
        const int bottom = int(std::min(preview.y(), stamp.y())), top = int(std::max(preview.y() + preview.height(), stamp.y() + stamp.height()));
        const QPoint corner = view->mapToGlobal(QPoint(left, view->height() - top));
        return QGuiApplication::primaryScreen()->grabWindow(0, corner.x(), corner.y(), right - left, top - bottom).toImage();
    }
    void wheelOver(QPoint at, int angle)
    {
        QWidget* view = paneView();
        QTest::mouseMove(view, at);
        QWheelEvent event(at, view->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &event);
        settle();
    }
    std::uint32_t canvasSum()
    {
        aw::Reference<ilSPMemoryImg> composite = PaintCore.GetCompositeImage(PaintManager::kCurrentSlot);
        if (!composite)
            return 0;
        const auto* px = static_cast<const std::uint8_t*>(composite->getDataPtr());
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < std::size_t(composite->getWidth()) * composite->getHeight() * 4; ++i)
            sum = sum * 31 + px[i];
        return sum;
    }

    void firstRun()
    {
        TpBrushPane* p = pane();
        (void)QTest::qWaitFor([this] { return pane() != nullptr && pane()->isRealized() && pane()->isVisible(); }, 3000);
        p = pane();
        check(p != nullptr && p->isRealized() && p->isVisible(), "a fresh start shows the brush pane");
        if (p == nullptr || paneView() == nullptr)
            return;
        (void)QTest::qWaitForWindowExposed(paneView()->window());
        settle();
        awUI::Window* main = awUI::Factory::getInstance()->fakeMainWindow();
        check(p->getDockPos(main) == awUI::DockAttribute::eLeft, "docked at the window's left edge (dock " +
                                                                     std::to_string(p->getDockPos(main)) + ")");
        check(p->currentBrushId() == 0, "brush 0 is marked (" + std::to_string(p->currentBrushId()) + ")");
        check(p->getFrame().width() == 83, "the pane is the palette alone, 83 wide");
        shoot("b0-start");

        // A quick brush, then a stroke.
        TpBrushLayoutItem* quick = p->brushLines()[1]->items()[2];
        const int picked = quick->getId();
        clickOn(quick);
        check(TpBrushLink::sInstalled()->getQueueHead() == static_cast<unsigned>(picked) && p->currentBrushId() == picked,
              "a click on a quick brush picks it (" + std::to_string(picked) + ")");
        const std::uint32_t before = canvasSum();
        {
            const QPoint from(300, 200), to(500, 330);
            QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, from);
            for (int i = 1; i <= 20; ++i)
                QTest::mouseMove(m_view, from + (to - from) * i / 20);
            QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, to);
            settle();
        }
        check(canvasSum() != before && TpBrushLink::sInstalled()->getQueueHead() == static_cast<unsigned>(picked),
              "the stroke paints with the picked brush");
        shoot("b1-picked");

        // The library opens to the right: the pane widens, the header shows the brush.
        const awUI::Rectangle narrow = p->getFrame();
        clickOn(p->libToggle());
        (void)QTest::qWaitFor([p] { return p->isLibraryShown(); }, 1000);
        settle();
        check(p->isLibraryShown() && p->getFrame().width() == narrow.width() + 777,
              "the library toggle widens the pane by the library (" + std::to_string(p->getFrame().width()) + ")");
        check(p->brushStamp()->getId() == picked, "the library's header shows the picked brush");
        check(p->groupContainer()->activeGroup() != nullptr, "the picked brush's set is open");
        shoot("b2-library");

        // A wheel notch over the library scrolls its sets; the header above them (the brush's
        // stroke and stamp) keeps its picture, on the screen as in the pane's own.
        const QImage headerBefore = headerOnScreen();
        const double scrolled = p->libraryScrollBar()->value();
        for (int notch : {-120, 120})
            if (p->libraryScrollBar()->value() == scrolled)
                wheelOver(at(p->groupContainer()), notch);
        check(p->libraryScrollBar()->value() != scrolled, "a wheel notch over the library scrolls it (" +
                                                           std::to_string(scrolled) + " to " +
                                                           std::to_string(p->libraryScrollBar()->value()) + ")");
        const QImage headerAfter = headerOnScreen();
        int colours = 0;
        for (int x = 0; x < headerAfter.width(); x += 3)
            colours += headerAfter.pixel(x, headerAfter.height() / 2) != headerAfter.pixel(0, headerAfter.height() / 2);
        check(!headerBefore.isNull() && headerAfter == headerBefore && colours > 5,
              "after the wheel the library's header shows as before (" + std::to_string(colours) + " pixels unlike its first)");
        checkPaneOnScreen(paneView(), "b2a-scrolled", 6);

        // A library brush dragged onto the top quick slot.
        TpBrushLayoutItem* top = p->brushLines()[0]->items()[0];
        TpBrushLayoutItem* dragged = nullptr;
        for (TpBrushGroupLayout* group : p->groupContainer()->groups()) {
            for (TpBrushSubgroupLayout* row : group->subgroups())
                for (TpBrushLayoutItem* slot : row->items()) {
                    awUI::Rectangle region, visible;
                    if (dragged == nullptr && slot->isVisible() && slot->getId() > 0 && slot->getId() != top->getId() &&
                        TpPaneUtil::itemVisibleRegion(p, p->groupContainer(), slot, region, visible) && visible.height() >= 40)
                        dragged = slot;
                }
        }
        check(dragged != nullptr, "a library brush shows");
        if (dragged == nullptr)
            return;
        const int id = dragged->getId();
        dragInView(paneView(), at(dragged), at(top), 10, 40);
        settle();
        check(p->brushLines()[0]->items()[0]->getId() == id && TpBrushPresets::theOne()->getQuickBrushId(0) == std::uint32_t(id),
              "the library brush dragged onto the top quick slot shows there (" + std::to_string(id) + ")");
        std::ofstream(m_folder + "/slot.txt") << id << "\n";
        shoot("b3-dropped");
        clickOn(p->libToggle());
        check(!p->isLibraryShown() && p->getFrame().width() == 83, "the toggle closes the library again");

        // The bottom bar dragged down by 50: the palette keeps whole rows.
        const int n = p->paletteNoScrollHeight();
        const awUI::Rectangle tall = p->getFrame();
        {
            const QPoint bar = at(p->bottomResizeBar());
            dragInView(paneView(), bar, bar + QPoint(0, 50), 5, 40);
            settle();
        }
        const int lines = int(p->getFrame().height()) - n;
        check(lines % 40 == 0 && lines > int(tall.height()) - n,
              "a bottom-bar drag snaps to whole rows (" + std::to_string(lines) + " for the lines)");
        check(int(p->getFrame().y() + p->getFrame().height()) == int(tall.y() + tall.height()), "the top edge stays");
        shoot("b4-resized");

        // Off the edge by its title bar, then closed.
        {
            const QPoint grip = at(p->titleBar(), 0.8);
            const QPoint global = paneView()->mapToGlobal(grip);
            QTest::mouseMove(paneView(), grip);
            QTest::mousePress(paneView(), Qt::LeftButton, Qt::NoModifier, grip);
            for (int i = 1; i <= 10; ++i) {
                const QPoint g = global + QPoint(40 * i, 10 * i);
                QMouseEvent move(QEvent::MouseMove, paneView()->mapFromGlobal(g), g, Qt::NoButton, Qt::LeftButton,
                                 Qt::NoModifier);
                QApplication::sendEvent(paneView(), &move);
                QTest::qWait(30);
            }
            QTest::mouseRelease(paneView(), Qt::LeftButton, Qt::NoModifier, paneView()->mapFromGlobal(global + QPoint(400, 100)));
            settle();
        }
        check(p->getDockPos(main) == 0, "dragged by its title bar the pane floats");
        shoot("b5-floating");
        QAction* item = menuItem("onBrushPaletteToggle");
        (void)shownItem("onBrushPaletteToggle");
        settle();
        check(item != nullptr && item->isChecked(), "the Window menu's brush palette item is checked");
        clickOn(p->closeButton());
        (void)QTest::qWaitFor([p] { return !p->isVisible(); }, 1000);
        check(!p->isVisible(), "the close button hides the pane");
        check(!TpModelessDialogManager::theOne().getBrushPaletteVisible(), "and stores \"Brush Palette Visible\" false");
        (void)shownItem("onBrushPaletteToggle");
        settle();
        check(item != nullptr && !item->isChecked(), "the Window menu's brush palette item is unchecked");
    }

    void againRun()
    {
        settle();
        TpBrushPane* p = pane();
        check(p == nullptr || !p->isVisible(), "the pane stays hidden as it was left");
        QAction* item = menuItem("onBrushPaletteToggle");
        check(item != nullptr, "Window > Brush Palette exists");
        if (item == nullptr)
            return;
        item->trigger();
        (void)QTest::qWaitFor([this] { return pane() != nullptr && pane()->isRealized() && pane()->isVisible(); }, 3000);
        p = pane();
        check(p != nullptr && p->isVisible(), "Window > Brush Palette shows the pane");
        if (p == nullptr)
            return;
        settle();
        int id = -1;
        std::ifstream(m_folder + "/slot.txt") >> id;
        check(id > 0 && p->brushLines()[0]->items()[0]->getId() == id,
              "the brush dropped in the first run is still in the top slot (" + std::to_string(id) + ")");
        shoot("b6-again");
    }

    bool m_again;
};

} // namespace

int main(int argc, char** argv)
{
    return driverMain<PaneDriver>(argc, argv, {"first", "again"}, [](const std::string&) {
        // As the program's start-up registers them.
        TpPaneMgr::sRegister();
        TpLayerPaneController::sRegister();
        TpMM::sRegister();
        TpQtBrushPersistenceHandler::sRegister();
        TpBrushPaneController::sRegister();
        // The runs compare pictures of an 800 x 600 view: the window keeps the size its factory gives.
        TpQtSketchWindowController::sKeepFactorySize(true);
    });
}
