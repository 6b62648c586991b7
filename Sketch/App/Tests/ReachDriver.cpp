// Uses the interactive application as a newcomer meets it, for the tests M2Reach.*: velloquine's
// own start-up on a real display (with the panes, marking menus, lagoon and brush pane registered
// as the program registers them), then menus, pane buttons, the wheel and the pan/zoom puck driven
// with QTest. It writes screenshots into a folder and prints one line per check ("ok:" or
// "FAIL:"); the test reads them.
//
//     reach_driver first FOLDER   a first start: the window on the work area with its menu bar
//                                 free, the Window menu's checks, a tooltip on every tool button,
//                                 every tool reached from the tool pane or a menu, a wheel notch
//                                 stepping the zoom, the puck's areas zooming, panning and turning the
//                                 view and its close button ending the tool; screenshots
//                                 of the start, the tool strip, a lagoon menu, each menu of the
//                                 menu bar (wide enough for its labels) and the layer pane;
//                                 then the window put at a normal frame (written to
//                                 FOLDER/frame.txt) and Quit without saving
//     reach_driver again FOLDER   the next start: the window where the first run left it
//     reach_driver panels FOLDER  a first start with the layer pane shown: each floating panel
//                                 (Pen Pressure, Steady Stroke, Brush Editor, Ferlo Color
//                                 Library, Color Editor) opened on its own covers neither the
//                                 menu bar, the strip, the pads, the lagoon nor a pane (a
//                                 screenshot of each, FOLDER/panels-NAME.png); moved, closed and
//                                 opened again, it is where it was left
//     reach_driver places FOLDER  one start of a series with the same home: at the series' first
//                                 (no FOLDER/places.txt yet) the layer pane, the colour library,
//                                 the colour editor and the brush editor opened; every panel's
//                                 place on the screen written to FOLDER/places.txt; then Quit
//     reach_driver places-moved FOLDER
//                                 as places, with each pane and floating panel first moved by the
//                                 window manager (the docked panes along the edge they are
//                                 docked to, the others freely)
//     reach_driver at-once FOLDER a stroke made through the X server the moment the window is
//                                 on the screen, before the program has turned its loop again:
//                                 its ink on the screen along the stroke, the layer holding it
//                                 from press to release, and the screen's canvas the engine's
//                                 picture of the stack
//
// With VQ_REACH_WM set a window manager runs: the driver waits for the window's frame first.
// Exit status: 0 when every check passed, 1 otherwise, 2 when the application did not start.

#include "PaintManager.h"
#include "TpBrushEditorController.h"
#include "TpBrushLink.h"
#include "TpBrushPane.h"
#include "TpBrushResizePad.h"
#include "TpColorPad.h"
#include "TpBrushPaneController.h"
#include "TpFerloPanelPart.h"
#include "TpLayerPane.h"
#include "TpLayerPaneController.h"
#include "TpMM.h"
#include "TpPaneMgr.h"
#include "TpPanZoomTool.h"
#include "TpPaneUtil.h"
#include "TpPanelLink.h"
#include "TpQtBrushEditorController.h"
#include "TpQtBrushPersistenceHandler.h"
#include "TpQtDialogs.h"
#include "TpQtFerloLibraryController.h"
#include "TpQtLayerDialogs.h"
#include "TpSketchLagoon.h"
#include "TpSketchToolManager.h"
#include "TpToolItems.h"
#include "TpToolLink.h"
#include "TpToolPane.h"
#include "TpZazevaDeroController.h"
#include "WindowDriver.h"
#include "../../Canvas/OSQt/Tests/MemoryViewerCompare.h"
#include "awBrushPreset.h"
#include "awQtMarkImageItem.h"
#include "awQtMarkMenu.h"
#include "awQtMarkMenuView.h"
#include "awUIDockAttribute.h"
#include "awUIFactory.h"
#include "awUIWindow.h"

#include <QAction>
#include <QGuiApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include "ServerInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
// Xlib's event-type macros would replace Qt's event names below.
#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut
#undef Expose

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace windowdriver;

namespace {

std::string text(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

class Driver final : public WindowDriver {
public:
    Driver(TpQtApplication& app, std::string folder, const std::string& phase)
        : WindowDriver(app, std::move(folder)), m_again(phase == "again"), m_atOnce(phase == "at-once"),
          m_panels(phase == "panels"), m_places(phase == "places" || phase == "places-moved"),
          m_movePlaces(phase == "places-moved")
    {
        // Every message box its default button, but "Don't Save" for the quit question.
        m_alerts.standing = awAlertMessage::eNo;
    }

    void run()
    {
        if (m_atOnce) {
            atOnceRun();
            return;
        }
        if (!findWindow(false))
            return;
        if (std::getenv("VQ_REACH_WM") != nullptr)
            check(QTest::qWaitFor([this] { return m_window->frameGeometry() != m_window->geometry(); }, 10000),
                  "the window manager framed the window");
        settle();
        if (m_again)
            againRun();
        else if (m_places)
            placesRun();
        else if (m_panels)
            panelsRun();
        else
            firstRun();
    }

private:
    // The screen, or only the part of it over the box of the canvas view when one is given.
    QImage saveScreen(const char* name, QRect box = {})
    {
        settle();
        QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        if (!box.isNull()) {
            const qreal scale = shot.devicePixelRatio();
            shot = shot.copy(QRect(m_view->mapToGlobal(box.topLeft()) * scale, box.size() * scale));
        }
        shot.save(QString::fromStdString(m_folder + "/" + name + ".png"));
        return shot;
    }

    // Every visible panel window (panes, floating tool windows) but the document window.
    std::vector<QWidget*> panels() const
    {
        std::vector<QWidget*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != m_window && w->isVisible() && (w->windowFlags() & Qt::Tool) == Qt::Tool &&
                qobject_cast<QMenu*>(w) == nullptr)
                out.push_back(w);
        return out;
    }

    TpToolPane* toolPane() const { return dynamic_cast<TpToolPane*>(TpPaneMgr::instance()->slotPane(0)); }

    // A tool button's centre in its pane view's points (y down); false without the button.
    bool buttonCentre(TpToolPane* pane, awUI::QtPaneView* view, int button, QPoint& at) const
    {
        awUI::Rectangle r;
        awUI::WindowLayoutItem* item = pane->findToolItem(static_cast<unsigned int>(button));
        if (!item || !TpPaneUtil::itemRegion(pane, item, r))
            return false;
        at = QPoint(int(r.x() + r.width() / 2), view->height() - int(r.y() + r.height() / 2));
        return true;
    }

    int currentTool() const
    {
        TpSketchToolManager* tools = TpSketchToolManager::instance();
        return tools && tools->currentTool() ? tools->currentTool()->getToolName() : -1;
    }

    void backToTheBrush()
    {
        TpToolLink::sExitProblemModes(true);
        TpSketchToolManager::instance()->activateTool(static_cast<unsigned>(eToolBrush));
        if (TpMarkingMenuRole* menus = TpToolLink::sTool<TpMarkingMenuRole>(eToolMarkingMenu))
            menus->OnMMCmd(514); // the pencil
        settle();
    }

    // --- The first start

    void firstRun()
    {
        saveScreen("first-start");
        windowFitsAndMenusAreFree();
        windowMenuMatchesWhatIsShown();
        toolButtonsCarryTooltips();
        everyToolIsReached();
        wheelNotchStepsTheZoom();
        puckAreasDoWhatTheyShow();
        lagoonMenuShot();
        rightClickMenusNearTheScreensEdges();
        menusShowWholeLabels("at the start", true);
        layerPaneShot();
        introductionLeavesThingsFree();
        // The layer pane draws its names: the menus keep the font they are laid out in.
        menusShowWholeLabels("after the layer pane showed", false);
        // Two rows: the current one with its handle and slider, and another.
        QTest::keyClick(m_view, Qt::Key_L, Qt::ControlModifier);
        paneControlsCarryTooltips("layer pane", TpLayerPaneController::instance()->layerPane());
        paneControlsCarryTooltips("brush pane", TpPaneMgr::instance()->slotPane(TpBrushPane::kSlot));
        colourPadCarriesTooltips();
        leaveAtANormalFrame();
    }

    void windowFitsAndMenusAreFree()
    {
        const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect frame = m_window->frameGeometry();
        check(work.contains(frame), "the window " + text(frame) + " lies on the work area " + text(work));
        check(frame.width() * 10 >= work.width() * 9 && frame.height() * 10 >= work.height() * 9,
              "at a first start it takes the work area");
        QMenuBar* bar = static_cast<QMainWindow*>(m_window)->menuBar();
        const QRect barOnScreen(bar->mapToGlobal(QPoint(0, 0)), bar->size());
        check(bar->isVisible() && barOnScreen.height() > 10, "the menu bar shows: " + text(barOnScreen));
        TpToolPane* pane = toolPane();
        awUI::QtPaneView* view = paneViewOf(pane);
        check(view != nullptr && pane->isVisible(), "the tool strip shows");
        if (view != nullptr) {
            const QRect strip(view->mapToGlobal(QPoint(0, 0)), view->size());
            check(m_window->geometry().contains(strip), "the whole strip " + text(strip) + " lies on the window");
            check(strip.top() > barOnScreen.bottom(), "the strip lies below the menu bar (strip " + text(strip) +
                                                           ", menu bar " + text(barOnScreen) + ", bars " +
                                                           std::to_string(awUI::Factory::getInstance()->fakeMainWindow()->barHeight()) + ")");
            QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, strip.x(), strip.y(), strip.width(), strip.height()).toImage();
            shot.save(QString::fromStdString(m_folder + "/tool-strip.png"));
        }
        for (QWidget* panel : panels()) {
            const QRect r = panel->frameGeometry();
            check(!r.intersects(barOnScreen), std::string("the panel ") + panel->metaObject()->className() + " at " +
                                                  text(r) + " leaves the menu bar free");
        }
        // Each menu's title can be clicked open.
        for (QAction* menu : bar->actions()) {
            const QRect r = bar->actionGeometry(menu);
            check(!r.isEmpty() && bar->actionAt(r.center()) == menu,
                  "the menu title \"" + menu->text().toStdString() + "\" is in reach");
        }
        TpSketchLagoon* lagoon = TpSketchLagoon::sCurrent();
        check(lagoon != nullptr, "the canvas has its lagoon");
        if (lagoon != nullptr) {
            // Lagoon pixels are view pixels, y up from the view's lower-left corner.
            const QRect onView(lagoon->panelX(), m_view->height() - lagoon->panelY() - lagoon->getHeight(),
                               lagoon->getWidth(), lagoon->getHeight());
            const QRect onScreen(m_view->mapToGlobal(onView.topLeft()), onView.size());
            check(QGuiApplication::primaryScreen()->geometry().contains(onScreen), "the lagoon " + text(onScreen) + " is on the screen");
            for (QWidget* panel : panels())
                check(!panel->frameGeometry().intersects(onScreen),
                      std::string("the panel ") + panel->metaObject()->className() + " at " + text(panel->frameGeometry()) +
                          " leaves the lagoon free");
        }
    }

    void windowMenuMatchesWhatIsShown()
    {
        TpPanelLink* panels = TpPanelLink::sInstalled();
        const struct {
            const char* command;
            TpPanelLink::Panel panel;
        } rows[] = {
            {"onBrushPuckToggle", TpPanelLink::eBrushResizePad},
            {"onColorPuckToggle", TpPanelLink::eColorPad},
            {"onToolBarToggle", TpPanelLink::eToolPalette},
            {"onLayerEditorToggle", TpPanelLink::eLayersEditor},
            {"onBrushPaletteToggle", TpPanelLink::eBrushPalette},
        };
        for (const auto& row : rows) {
            QAction* item = shownItem(row.command);
            const bool shown = panels != nullptr && panels->isVisible(row.panel);
            check(item != nullptr && item->isEnabled(), std::string("Window > ") + row.command + " is enabled");
            check(item != nullptr && item->isChecked() == shown,
                  std::string("Window > ") + row.command + "'s check mark is " + (shown ? "on" : "off") + " as it is shown");
        }
        // Brush Puck hides the pad and shows it again, its mark following.
        QAction* puck = shownItem("onBrushPuckToggle");
        if (puck != nullptr && panels != nullptr) {
            const bool was = panels->isVisible(TpPanelLink::eBrushResizePad);
            puck->trigger();
            check(panels->isVisible(TpPanelLink::eBrushResizePad) != was && shownItem("onBrushPuckToggle")->isChecked() != was,
                  "Window > Brush Puck toggles the pad and its mark");
            puck->trigger();
            check(panels->isVisible(TpPanelLink::eBrushResizePad) == was, "and back");
        }
    }

    void toolButtonsCarryTooltips()
    {
        TpToolPane* pane = toolPane();
        awUI::QtPaneView* view = paneViewOf(pane);
        if (view == nullptr)
            return;
        TpToolItems& items = TpToolItems::theOne();
        int shown = 0;
        for (int i = 0; i < items.getItemCount(); ++i) {
            const int id = items.getIdAt(i);
            if (id == TpToolItem::kSeparator)
                continue;
            const std::string wanted = items.getToolTipAt(i).asUTF8();
            QPoint at;
            if (!buttonCentre(pane, view, id, at)) {
                check(false, "the strip has button " + std::to_string(id));
                continue;
            }
            // The last tip goes first (it fades out); then the pointer rests on the button.
            QToolTip::hideText();
            (void)QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000);
            QTest::mouseMove(view, at + QPoint(1, 1));
            QTest::mouseMove(view, at);
            const QString tip = QString::fromStdString(wanted);
            const bool up = QTest::qWaitFor([&tip] { return QToolTip::isVisible() && QToolTip::text() == tip; }, 3000);
            const std::string got = QToolTip::text().toStdString();
            if (up && got == wanted)
                ++shown;
            else
                check(false, "button " + std::to_string(id) + " shows its tooltip \"" + wanted + "\" (shows \"" + got + "\")");
            if (i == 3)
                saveScreen("tool-strip-tooltip");
        }
        check(shown > 20, "every tool button shows its tooltip (" + std::to_string(shown) + ")");
        QToolTip::hideText();
        QTest::mouseMove(m_view, QPoint(m_view->width() / 2, m_view->height() / 2));
    }

    void everyToolIsReached()
    {
        TpToolPane* pane = toolPane();
        awUI::QtPaneView* view = paneViewOf(pane);
        // The canvas tools on the strip.
        const struct {
            const char* what;
            int button, tool;
        } buttons[] = {
            {"Select", 2, eToolRectSelect},          {"Lasso Select", 3, eToolLassoSelect},
            {"Crop", 4, eToolCrop},                  {"Zoom/Rotate/Move Canvas", 5, eToolPanZoom},
            {"Move/Rotate/Scale Layer", 7, eToolTransformLayer},
        };
        for (const auto& b : buttons) {
            QPoint at;
            if (view == nullptr || !buttonCentre(pane, view, b.button, at)) {
                check(false, std::string("the strip has ") + b.what);
                continue;
            }
            QTest::mouseMove(view, at);
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
            settle();
            check(currentTool() == b.tool, std::string("the strip's ") + b.what + " button makes tool " +
                                               std::to_string(b.tool) + " current (is " + std::to_string(currentTool()) + ")");
            backToTheBrush();
        }
        // The tools without a button: from the Edit menu.
        const struct {
            const char* command;
            int tool;
            int media; // the brush's media type, or -1
        } items[] = {
            {"onFloodFill", 6, awBrushPreset::eFloodFill},
            {"onFloodFillAll", 7, awBrushPreset::eFloodFillAll},
            {"onWarpTool", eToolWarp, -1},
            {"onSmudgeToolInvoked", eToolBrush, awBrushPreset::eSmear},
        };
        for (const auto& item : items) {
            QAction* action = shownItem(item.command);
            check(action != nullptr && action->isEnabled(), std::string("Edit > ") + item.command + " is enabled");
            if (action == nullptr)
                continue;
            action->trigger();
            settle();
            check(currentTool() == item.tool, std::string("Edit > ") + item.command + " makes tool " + std::to_string(item.tool) +
                                                  " current (is " + std::to_string(currentTool()) + ")");
            if (item.media >= 0) {
                TpBrushLink* brush = TpBrushLink::sInstalled();
                check(brush != nullptr && brush->GetBrushPreset().mediaType == item.media,
                      std::string("Edit > ") + item.command + " picks its brush");
            }
            backToTheBrush();
        }
    }

    float zoom() const { return PaintCore.GetLayerStackTransform(PaintManager::kCurrentSlot)->scaleX; }

    void wheelNotchStepsTheZoom()
    {
        TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController();
        canvas->zoomToScale(1.0f, m_view->width() / 2, m_view->height() / 2);
        const QPointF at(m_view->width() / 2.0, m_view->height() / 2.0);
        auto wheel = [this, at](int angle, QPoint pixels) {
            QWheelEvent event(at, m_view->mapToGlobal(at), pixels, QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(m_view, &event);
            settle();
        };
        wheel(120, QPoint());
        check(std::fabs(zoom() - 1.5f) < 1e-4f, "one wheel notch zooms from 100 % to the next step, 150 % (is " +
                                                     std::to_string(zoom() * 100) + " %)");
        wheel(-120, QPoint());
        check(std::fabs(zoom() - 1.0f) < 1e-4f, "one notch back gives 100 % again");
        wheel(-120, QPoint());
        check(std::fabs(zoom() - 0.6666f) < 2e-4f, "and one more 66.7 %");
        canvas->zoomToScale(1.0f, m_view->width() / 2, m_view->height() / 2);
        // A touchpad's small steps (no phase) keep fine steps.
        for (int i = 0; i < 8; ++i)
            wheel(15, QPoint());
        check(std::fabs(zoom() - 1.02f) < 2e-3f, "eight touchpad steps of 15 zoom by 2 % (is " + std::to_string(zoom() * 100) + " %)");
        canvas->zoomToScale(1.0f, m_view->width() / 2, m_view->height() / 2);
        settle();
    }

    void key(int key, bool down, const QString& text = QString())
    {
        QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(m_view, &event);
        settle();
    }

    // The pan/zoom puck, space held: its middle zooms, its ring pans, the lower part of its inner
    // disc turns the view; with the strip's button its close button gives the brush back. A
    // screenshot with the pointer on each area.
    void puckAreasDoWhatTheyShow()
    {
        const LayerStackTransform start = *PaintCore.GetLayerStackTransform(PaintManager::kCurrentSlot);
        const auto view = [] { return *PaintCore.GetLayerStackTransform(PaintManager::kCurrentSlot); };
        const QPoint centre(m_view->width() / 2, m_view->height() / 2 - 100);
        m_view->setFocus();
        QTest::mouseMove(m_view, centre);
        key(Qt::Key_Space, true, QStringLiteral(" "));
        check(currentTool() == eToolPanZoom || (TpSketchToolManager::instance()->isMomentaryToolActive(eToolPanZoom)),
              "space held brings the pan/zoom puck");
        // The pan/zoom tool takes the pointer's moves on its own tick (at most one per 0.05 s).
        const auto rest = [this](QPoint at) {
            QTest::mouseMove(m_view, at);
            QTest::qWait(120);
        };
        // The puck comes up where the pointer first moves with space held.
        rest(centre + QPoint(2, 2));
        rest(centre);
        settle();
        saveScreen("puck");
        auto* panZoom = dynamic_cast<TpPanZoomTool*>(TpToolLink::sTool<TpPanZoomRole>(eToolPanZoom));
        check(panZoom != nullptr && panZoom->puck().isActive(), "the puck is up");
        if (panZoom == nullptr) {
            key(Qt::Key_Space, false, QStringLiteral(" "));
            return;
        }
        // The puck's middle in the view's points (the puck is in view pixels, y up).
        const float scale = m_view->devicePixelRatioF();
        const auto middle = [&] {
            return QPoint(int(panZoom->puck().centerX() / scale), m_view->height() - int(panZoom->puck().centerY() / scale));
        };
        const auto area = [&] { return std::to_string(panZoom->puck().highlightArea()); };
        const auto dragThrough = [&](const std::vector<QPoint>& points) {
            QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, points.front());
            QTest::qWait(120);
            for (std::size_t i = 1; i < points.size(); ++i) {
                QTest::mouseMove(m_view, points[i]);
                QTest::qWait(80);
            }
            QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, points.back());
            settle();
        };

        // A picture of the puck around its middle, lit (bluish) at the first point from the
        // middle and not at the second.
        const auto shows = [&](const char* name, QPoint lit, QPoint unlit) {
            const QString words = QString::fromWCharArray(TpPanZoomTool::areaText(panZoom->puck().highlightArea()).asWChar());
            check(QTest::qWaitFor([&] { return QToolTip::isVisible() && QToolTip::text() == words; }, 2000),
                  std::string("the puck names the area under the pointer (") + name + ": \"" +
                      QToolTip::text().toStdString() + "\")");
            // Room at the right for the tooltip.
            const QImage shot = saveScreen(name, QRect(middle() - QPoint(100, 100), QSize(320, 200)));
            const auto bluish = [&](QPoint from) {
                const QPoint at = (QPoint(100, 100) + from) * shot.devicePixelRatio();
                const QRgb c = shot.valid(at) ? shot.pixel(at) : 0;
                return qBlue(c) - qRed(c) > 40;
            };
            check(bluish(lit) && !bluish(unlit), std::string("the window shows the puck lit where the pointer rests (") + name + ")");
        };

        rest(middle());
        check(panZoom->puck().highlightArea() == TpPanZoomTool::eAreaZoom, "the puck's middle offers the zoom (area " + area() + ")");
        shows("puck-zoom", QPoint(0, 0), QPoint(50, 0));

        // 50 points right of the middle: the ring, which pans.
        const QPoint ring = middle() + QPoint(50, 0);
        rest(ring);
        check(panZoom->puck().highlightArea() == TpPanZoomTool::eAreaPan, "the puck's ring offers the pan (area " + area() + ")");
        shows("puck-pan", QPoint(50, 0), QPoint(0, 0));
        const LayerStackTransform beforePan = view();
        dragThrough({ring, ring + QPoint(20, 10), ring + QPoint(40, 20), ring + QPoint(60, 30)});
        check(view().offsetX != beforePan.offsetX && view().rotation == beforePan.rotation &&
                  view().scaleX == beforePan.scaleX,
              "a drag from the puck's ring pans the view (offset " + std::to_string(beforePan.offsetX) + " to " +
                  std::to_string(view().offsetX) + ")");

        // 20 points below the middle: the inner disc's lower part, which turns the view about the
        // window's centre.
        const QPoint lower = middle() + QPoint(0, 20);
        rest(lower);
        check(panZoom->puck().highlightArea() == TpPanZoomTool::eAreaRotate,
              "the lower part of the puck's inner disc offers the turn (area " + area() + ")");
        shows("puck-rotate", QPoint(0, 20), QPoint(0, 0));
        const float beforeTurn = view().rotation;
        const QPoint pivot(m_view->width() / 2, m_view->height() / 2);
        const int reach = std::max(pivot.y() - lower.y(), 40);
        std::vector<QPoint> arc{lower};
        for (int a = 10; a <= 60; a += 10) {
            const double r = a * 3.14159265 / 180.0;
            arc.push_back(pivot + QPoint(int(reach * std::sin(r)), -int(reach * std::cos(r))));
        }
        dragThrough(arc);
        check(view().rotation != beforeTurn, "a drag from the lower part of the puck's inner disc turns the view (" +
                                                 std::to_string(beforeTurn) + " to " + std::to_string(view().rotation) +
                                                 " degrees)");
        key(Qt::Key_Space, false, QStringLiteral(" "));

        // Chosen with the strip's button: the close button, 45 points right of and above the
        // middle, gives the brush back.
        TpToolPane* pane = toolPane();
        awUI::QtPaneView* paneView = paneViewOf(pane);
        QPoint button;
        if (paneView != nullptr && buttonCentre(pane, paneView, 5, button)) {
            QTest::mouseMove(paneView, button);
            QTest::mouseClick(paneView, Qt::LeftButton, Qt::NoModifier, button);
            settle();
            m_view->setFocus();
            rest(centre + QPoint(2, 2));
            rest(centre);
            const QPoint close = middle() + QPoint(45, -45);
            rest(close);
            check(panZoom->puck().highlightArea() == TpPanZoomTool::eAreaClose,
                  "the puck's close button is offered (area " + area() + ")");
            shows("puck-close", QPoint(50, -45), QPoint(0, 0));
            QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, close);
            settle();
            check(currentTool() == eToolBrush, "the puck's close button gives the brush back (tool " +
                                                   std::to_string(currentTool()) + ")");
        } else {
            check(false, "the strip has the pan/zoom button");
        }
        backToTheBrush();
        // The view as it was, for the steps that follow.
        PaintCore.SetLayerStackTransform(start, PaintManager::kCurrentSlot);
        TpZazevaDeroController::currentZazevaDeroController()->sendViewChanged();
        TpZazevaDeroController::currentZazevaDeroController()->redrawAllNoDamage();
        settle();
    }

    void lagoonMenuShot()
    {
        TpSketchLagoon* lagoon = TpSketchLagoon::sCurrent();
        if (lagoon == nullptr)
            return;
        bool ran = false;
        QRect menuBox;
        QRegion shape;
        QImage during;
        awQtMarkMenu::setViewShownHook([&](awQtMarkMenuView& view) {
            ran = true;
            (void)QTest::qWaitForWindowExposed(&view);
            saveScreen("lagoon-menu");
            menuBox = QRect(view.mapToGlobal(QPoint(0, 0)), view.size()).intersected(QGuiApplication::primaryScreen()->geometry());
            shape = view.shape().translated(view.mapToGlobal(QPoint(0, 0)) - menuBox.topLeft());
            during = QGuiApplication::primaryScreen()
                         ->grabWindow(0, menuBox.x(), menuBox.y(), menuBox.width(), menuBox.height())
                         .toImage();
            // The colours menu: each colour item shows a disc of its very colour (black and white
            // would be found on the canvas and the labels anyway).
            const QRect box(view.mapToGlobal(QPoint(0, 0)), view.size());
            const QImage items =
                QGuiApplication::primaryScreen()->grabWindow(0, box.x(), box.y(), box.width(), box.height()).toImage();
            const struct {
                const char* name;
                QRgb colour;
            } discs[] = {{"Red", qRgb(255, 0, 0)}, {"Green", qRgb(0, 255, 0)}, {"Blue", qRgb(0, 0, 255)}};
            for (const auto& disc : discs) {
                int count = 0;
                for (int y = 0; y < items.height(); ++y)
                    for (int x = 0; x < items.width(); ++x)
                        count += (items.pixel(x, y) & 0xFFFFFFu) == (disc.colour & 0xFFFFFFu);
                check(count >= 100, std::string("the colour menu's ") + disc.name + " item shows its colour (" +
                                        std::to_string(count) + " pixels)");
            }
            menuShowsWhole(view, "the lagoon menu");
            closeMenu(view, Qt::LeftButton);
        });
        // MM2's spot on the lagoon (view pixels, y up from the lagoon's corner).
        const QPoint spot(lagoon->panelX() + 131, m_view->height() - (lagoon->panelY() + 87));
        QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, spot);
        QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, spot);
        settle();
        awQtMarkMenu::setViewShownHook(nullptr);
        check(ran, "a lagoon menu opens from its spot");
        // Around its items the open menu showed the canvas as the canvas shows itself once the menu
        // is gone (it had just been turned back upright: a picture of it taken as the menu opened
        // would be out of date). The lagoon itself shows its pressed spot while the menu is up.
        const QRect lagoonOnView(lagoon->panelX(), m_view->height() - lagoon->panelY() - lagoon->getHeight(),
                                 lagoon->getWidth(), lagoon->getHeight());
        const QRect lagoonInBox(m_view->mapToGlobal(lagoonOnView.topLeft()) - menuBox.topLeft(), lagoonOnView.size());
        const QImage after = QGuiApplication::primaryScreen()
                                 ->grabWindow(0, menuBox.x(), menuBox.y(), menuBox.width(), menuBox.height())
                                 .toImage();
        int around = 0, differing = 0;
        for (int y = 0; ran && y < during.height() && y < after.height(); ++y)
            for (int x = 0; x < during.width() && x < after.width(); ++x) {
                if (shape.intersects(QRect(x - 1, y - 1, 3, 3)) || lagoonInBox.contains(x, y))
                    continue;
                ++around;
                const QRgb a = during.pixel(x, y), b = after.pixel(x, y);
                differing += std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2 || std::abs(qBlue(a) - qBlue(b)) > 2;
            }
        check(around > 10000 && differing == 0, "around its items the lagoon menu shows the canvas as it is (" +
                                                    std::to_string(differing) + " of " + std::to_string(around) + " points differ)");
    }

    // Esc, then the release where the pen went down.
    static void closeMenu(awQtMarkMenuView& view, Qt::MouseButton button)
    {
        const QPointF centre = view.mapFromGlobal(view.centreOnScreen());
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&view, &esc);
        QMouseEvent release(QEvent::MouseButtonRelease, centre, view.mapToGlobal(centre), button, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&view, &release);
        view.fireTrailingTimer();
    }

    // An open marking menu, its items showing, shows every picture and label whole on the screen,
    // each label beside its own picture (within a few points, nearer to it than to any other).
    static void menuShowsWhole(awQtMarkMenuView& view, const std::string& which)
    {
        if (!QTest::qWaitFor([&view] { return view.menu()->areItemsShowing() && !view.isGesturing(); }, 3000)) {
            check(false, which + " shows its items");
            return;
        }
        view.repaint();
        const QScreen* under = QGuiApplication::screenAt(view.centreOnScreen().toPoint());
        const QRectF screen((under != nullptr ? under : QGuiApplication::primaryScreen())->geometry());
        const QRectF onScreen = screen.adjusted(-0.01, -0.01, 0.01, 0.01);
        const awMarkMenu& menu = *view.menu();
        const QPointF middle(view.width() / 2.0, view.height() / 2.0);
        std::vector<QRectF> pictures, labels;
        for (int i = 0; i < menu.itemCount(); ++i) {
            const awMarkItem* item = menu.item(i);
            if (!item->isVisible())
                continue;
            pictures.emplace_back(view.mapToGlobal(middle + QPointF(item->left(), -item->bottom() - item->height())),
                                  QSizeF(item->width(), item->height()));
            const auto* image = dynamic_cast<const awQtMarkImageItem*>(item);
            const QRectF box = image && item != menu.currentItem() ? image->lastLabelBox() : QRectF();
            labels.push_back(box.isEmpty() ? QRectF()
                                           : QRectF(view.mapToGlobal(QPointF(box.x(), view.height() - box.bottom())), box.size()));
        }
        const auto gap = [](const QRectF& a, const QRectF& b) {
            return std::hypot(std::max({0.0, b.left() - a.right(), a.left() - b.right()}),
                              std::max({0.0, b.top() - a.bottom(), a.top() - b.bottom()}));
        };
        std::string off;
        int named = 0;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const std::string name = std::to_string(i);
            if (!onScreen.contains(pictures[i]))
                off += " picture " + name + " off the screen;";
            if (labels[i].isEmpty())
                continue;
            ++named;
            if (!onScreen.contains(labels[i]))
                off += " label " + name + " off the screen;";
            const double own = gap(labels[i], pictures[i]);
            bool beside = own <= 4.0;
            for (std::size_t j = 0; j < pictures.size(); ++j)
                beside = beside && (j == i || (own < gap(labels[i], pictures[j]) && !labels[i].intersects(pictures[j]) &&
                                               !labels[i].intersects(labels[j])));
            if (!beside)
                off += " label " + name + " not beside its picture alone;";
        }
        check(off.empty() && named > 0, which + " shows every picture and label whole on the screen, each label beside its "
                                                "picture (" + std::to_string(pictures.size()) + " pictures, " +
                                                std::to_string(named) + " labels;" + off + ")");
    }

    // A right-click on the canvas near the screen's right and bottom edges, and in its lower-right
    // corner, opens the canvas's marking menu whole on the screen.
    void rightClickMenusNearTheScreensEdges()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect canvas(m_view->mapToGlobal(QPoint(0, 0)), m_view->size());
        const QRect near = canvas.intersected(screen).adjusted(12, 12, -12, -12);
        const struct {
            const char* where;
            const char* shot;
            QPoint at;
        } places[] = {
            {"right edge", "right", QPoint(near.right(), near.center().y())},
            {"bottom edge", "bottom", QPoint(near.center().x(), near.bottom())},
            {"lower-right corner", "bottom-right", near.bottomRight()},
        };
        for (const auto& place : places) {
            bool ran = false;
            const std::string which = std::string("the canvas's menu by the screen's ") + place.where;
            awQtMarkMenu::setViewShownHook([&](awQtMarkMenuView& view) {
                ran = true;
                (void)QTest::qWaitForWindowExposed(&view);
                menuShowsWhole(view, which);
                saveScreen((std::string("right-click-menu-") + place.shot).c_str());
                closeMenu(view, Qt::RightButton);
            });
            const QPoint at = m_view->mapFromGlobal(place.at);
            QTest::mousePress(m_view, Qt::RightButton, Qt::NoModifier, at);
            QTest::mouseRelease(m_view, Qt::RightButton, Qt::NoModifier, at);
            settle();
            awQtMarkMenu::setViewShownHook(nullptr);
            check(ran, which + " opens on a right-click");
        }
    }

    // Each menu of the menu bar opened by a click on its title: its labels drawn in the font they
    // were laid out in (the style draws a label at the point size the font's engine answers),
    // and the menu wide enough for its longest label, which the style would otherwise cut in
    // the middle ("Hue / Satu...ghtness"). when: after what the menus are opened.
    void menusShowWholeLabels(const std::string& when, bool keepShots)
    {
        QMenuBar* bar = static_cast<QMainWindow*>(m_window)->menuBar();
        for (QAction* title : bar->actions()) {
            QMenu* menu = title->menu();
            if (menu == nullptr)
                continue;
            const QPoint at = bar->actionGeometry(title).center();
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, at);
            (void)QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000);
            (void)QTest::qWaitForWindowExposed(menu);
            settle();
            const std::string name = title->text().remove(QLatin1Char('&')).toStdString();
            if (keepShots)
                menu->grab().save(QString::fromStdString(m_folder + "/menu-" + name + ".png"));
            QFont drawn = menu->font();
            drawn.setPointSizeF(QFontInfo(menu->font()).pointSizeF());
            const QFontMetricsF drawnMetrics(drawn, menu);
            const QFontMetricsF laidOut(menu->font(), menu);
            check(std::fabs(drawnMetrics.height() - laidOut.height()) < 0.5,
                  "the " + name + " menu " + when + " draws its labels in the font they were laid out in (" +
                      std::to_string(drawnMetrics.height()) + " against " + std::to_string(laidOut.height()) +
                      " pixels high)");
            // The check column, the margins and the gap before a shortcut take about 40 points.
            int tight = 0;
            std::string cut;
            for (QAction* item : menu->actions()) {
                if (item->isSeparator())
                    continue;
                const QString shortcut = item->shortcut().toString(QKeySequence::NativeText);
                const qreal wanted = drawnMetrics.horizontalAdvance(item->text()) +
                                     (shortcut.isEmpty() ? 0 : drawnMetrics.horizontalAdvance(shortcut) + 16) + 40;
                if (menu->actionGeometry(item).width() < std::ceil(wanted)) {
                    ++tight;
                    cut += " \"" + item->text().toStdString() + "\"";
                }
            }
            check(tight == 0, "the " + name + " menu (" + std::to_string(menu->width()) + " wide) " + when +
                                  " has room for each label" + cut);
            QTest::keyClick(menu, Qt::Key_Escape);
            check(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 2000), "Esc closes the " + name + " menu");
        }
    }

    // The layer pane's window on the screen, or an empty rectangle.
    QRect layerPaneOnScreen() const
    {
        TpPane* pane = TpLayerPaneController::instance()->layerPane();
        awUI::QtPaneView* view = paneViewOf(pane);
        if (view == nullptr || !pane->isVisible() || !view->isVisible())
            return {};
        return QRect(view->window()->frameGeometry());
    }

    // A first start keeps the layer pane hidden ("Layers Editor Visible" is off until the person
    // shows it); one click on the strip's Layers button shows it, whole on the work area, clear of
    // the menu bar and the lagoon, with its introduction beside it.
    void layerPaneShot()
    {
        TpPanelLink* panels = TpPanelLink::sInstalled();
        TpToolPane* strip = toolPane();
        awUI::QtPaneView* stripView = paneViewOf(strip);
        QPoint at;
        if (panels == nullptr || stripView == nullptr || !buttonCentre(strip, stripView, 17, at)) {
            check(false, "the strip has its Layers button");
            return;
        }
        check(!panels->isVisible(TpPanelLink::eLayersEditor), "a first start leaves the layer pane to the Layers button");
        QTest::mouseMove(stripView, at);
        QTest::mouseClick(stripView, Qt::LeftButton, Qt::NoModifier, at);
        check(QTest::qWaitFor([this] { return !layerPaneOnScreen().isEmpty(); }, 8000),
              "a click on the strip's Layers button shows the layer pane");
        settle();
        const QRect pane = layerPaneOnScreen();
        const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
        QMenuBar* bar = static_cast<QMainWindow*>(m_window)->menuBar();
        const QRect barOnScreen(bar->mapToGlobal(QPoint(0, 0)), bar->size());
        check(work.contains(pane) && !pane.intersects(barOnScreen),
              "the layer pane " + text(pane) + " lies whole on the work area " + text(work) + ", clear of the menu bar");
        check(shownItem("onLayerEditorToggle")->isChecked(), "Window > Layer Editor's mark follows");
        saveScreen("layer-pane");
    }

    // A pad's place on the screen (pad positions are view points, y up), or an empty rectangle.
    QRect padOnScreen(TpPadView* pad) const
    {
        if (pad == nullptr || !pad->visible())
            return {};
        const QPoint corner(pad->getPos().x, m_view->height() - pad->getPos().y - pad->getHeight());
        return QRect(m_view->mapToGlobal(corner), QSize(pad->getWidth(), pad->getHeight()));
    }

    // The layers introduction, opened with the layer pane, covers none of what a person reaches
    // for: the menu bar, the tool strip, the pads, the lagoon, nor the pane it explains.
    void introductionLeavesThingsFree()
    {
        QWidget* intro = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("layersIntro") && w->isVisible())
                intro = w;
        check(intro != nullptr, "the layers introduction opens with the layer pane");
        if (intro == nullptr)
            return;
        const QRect frame = intro->frameGeometry();
        QMenuBar* bar = static_cast<QMainWindow*>(m_window)->menuBar();
        std::vector<std::pair<std::string, QRect>> free = {
            {"the menu bar", QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size())},
            {"the colour pad", padOnScreen(TpColorPad::existing())},
            {"the brush puck", padOnScreen(TpBrushResizePad::existing())},
            {"the layer pane", layerPaneOnScreen()}};
        if (awUI::QtPaneView* strip = paneViewOf(toolPane()))
            free.emplace_back("the tool strip", QRect(strip->mapToGlobal(QPoint(0, 0)), strip->size()));
        if (TpSketchLagoon* lagoon = TpSketchLagoon::sCurrent()) {
            const QRect onView(lagoon->panelX(), m_view->height() - lagoon->panelY() - lagoon->getHeight(),
                               lagoon->getWidth(), lagoon->getHeight());
            free.emplace_back("the lagoon", QRect(m_view->mapToGlobal(onView.topLeft()), onView.size()));
        }
        check(QGuiApplication::primaryScreen()->availableGeometry().contains(frame),
              "the introduction " + text(frame) + " lies on the work area");
        for (const auto& [what, r] : free)
            check(!r.isEmpty() && !frame.intersects(r), "the introduction " + text(frame) + " leaves " + what + " " +
                                                            text(r) + " free");
    }

    // The tooltip window Qt shows, or null.
    static QWidget* shownTooltip()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible())
                return w;
        return nullptr;
    }

    // Every point of the pane that answers the pointer (an item its hit test finds: the pane's
    // buttons, rows, slider, grips are drawn items, not widgets) names what it does. The pane's
    // view is walked every second point for the tooltip text there; then the pointer rests on
    // the middle point of each control and its tooltip shows, short, whole and on the screen.
    void paneControlsCarryTooltips(const std::string& what, TpPane* pane)
    {
        auto* impl = pane != nullptr ? dynamic_cast<awUI::QtPanelWindow*>(pane->getToolkitImpl()) : nullptr;
        awUI::QtPaneImpl* window = impl != nullptr ? impl->pane() : nullptr;
        awUI::QtPaneView* view = window != nullptr ? window->paneView() : nullptr;
        if (view == nullptr || !pane->isVisible()) {
            check(false, "the " + what + " shows");
            return;
        }
        settle();
        window->initTips();
        struct Control {
            std::string name;
            std::vector<QPoint> points;
            int elsewhere = 0;
        };
        std::map<awUI::WindowLayoutItem*, Control> controls;
        std::vector<std::string> bare, named;
        const int h = view->height();
        for (int y = 1; y < h; y += 2)
            for (int x = 1; x < view->width(); x += 2) {
                awUI::WindowLayoutItem* item = pane->hit(awLinear::Point2(x, h - y));
                if (item == nullptr || item == pane->rootLayout())
                    continue;
                Control& c = controls[item];
                if (c.points.empty())
                    c.name = item->name().asChar();
                c.points.push_back(QPoint(x, y));
                const QString tip = window->tipAt(x, h - y);
                if (tip.isEmpty() && c.points.size() == 1)
                    bare.push_back(c.name + " at " + std::to_string(x) + "," + std::to_string(y));
                // A control with a name of its own shows it over all of itself.
                const QString own = QString::fromStdWString(item->tip().asWChar());
                if (!own.isEmpty() && tip != own && ++c.elsewhere == 1)
                    named.push_back(c.name + " at " + std::to_string(x) + "," + std::to_string(y) + " shows \"" +
                                    tip.toStdString() + "\"");
            }
        std::string wrong;
        for (const std::string& n : named)
            wrong += " [" + n + "]";
        check(named.empty(), "over each of the " + what + "'s controls its own tooltip shows" + wrong);
        std::string list;
        for (const std::string& b : bare)
            list += " [" + b + "]";
        check(!controls.empty() && bare.empty(), "each of the " + what + "'s " + std::to_string(controls.size()) +
                                                     " controls carries a tooltip" + (bare.empty() ? "" : ", not:" + list));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        int shown = 0;
        for (const auto& [item, c] : controls) {
            const QPoint at = c.points[c.points.size() / 2];
            const QString tip = window->tipAt(at.x(), h - at.y());
            if (tip.isEmpty())
                continue;
            QToolTip::hideText();
            (void)QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000);
            QTest::mouseMove(view, at + QPoint(1, 0));
            QTest::mouseMove(view, at);
            const bool up = QTest::qWaitFor([&tip] { return QToolTip::isVisible() && QToolTip::text() == tip; }, 3000);
            QWidget* box = shownTooltip();
            const std::string name = "the " + what + "'s " + c.name + " at " + std::to_string(at.x()) + "," +
                                     std::to_string(at.y()) + " (\"" + tip.toStdString() + "\")";
            if (!up || box == nullptr) {
                check(false, name + " shows its tooltip (shows \"" + QToolTip::text().toStdString() + "\")");
                continue;
            }
            int textWidth = 0;
            for (const QString& line : tip.split(QLatin1Char('\n')))
                textWidth = std::max(textWidth, box->fontMetrics().horizontalAdvance(line));
            const bool whole = box->width() >= textWidth && screen.contains(box->frameGeometry());
            const bool shortText = tip.size() <= 40;
            if (whole && shortText) {
                if (++shown == 1) {
                    std::string shot = what + "-tooltip";
                    std::replace(shot.begin(), shot.end(), ' ', '-');
                    saveScreen(shot.c_str());
                }
            }
            else
                check(false, name + ": the tooltip " + text(box->frameGeometry()) + " is whole on the screen " +
                                 text(screen) + " and short");
        }
        check(shown > 0 && shown == int(controls.size()) - int(bare.size()),
              "the " + what + "'s tooltips show whole on the screen (" + std::to_string(shown) + ")");
        QToolTip::hideText();
        QTest::mouseMove(m_view, QPoint(m_view->width() / 2, m_view->height() / 2));
    }

    // The pointer coming from `from` onto `at` (view points, y down) shows a tooltip (wanted,
    // or any text when wanted is empty), short and whole on the screen. what names the part in
    // the messages; seen collects the texts shown.
    bool canvasTooltipShowsWhole(const std::string& what, QPoint from, QPoint at, const QString& wanted,
                                 std::string& seen)
    {
        QToolTip::hideText();
        (void)QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000);
        QTest::mouseMove(m_view, from);
        // The canvas takes pointer moves in batches and keeps the last of a batch: let it see
        // `from` before `at`, as a hand's pointer takes time between them. Otherwise, when the part
        // is the one whose tooltip was last shown (hidden above from outside), the pad sees no
        // change of part and rightly shows nothing new.
        QTest::qWait(150);
        QTest::mouseMove(m_view, at);
        const bool up = QTest::qWaitFor(
            [&wanted] {
                return QToolTip::isVisible() && !QToolTip::text().isEmpty() &&
                       (wanted.isEmpty() || QToolTip::text() == wanted);
            },
            3000);
        QWidget* box = shownTooltip();
        const QString tip = QToolTip::text();
        seen += " " + what + ": \"" + tip.toStdString() + "\"";
        const bool whole = up && box != nullptr && QGuiApplication::primaryScreen()->geometry().contains(box->frameGeometry()) &&
                           box->width() >= box->fontMetrics().horizontalAdvance(tip) && tip.size() <= 40;
        if (!whole)
            check(false, what + " shows its tooltip whole (\"" + tip.toStdString() + "\")");
        return whole;
    }

    // The colour pad is drawn on the canvas: the pointer resting on its centre, its ring and its
    // close button shows a tooltip naming each, whole on the screen.
    void colourPadCarriesTooltips()
    {
        TpColorPad* pad = TpColorPad::existing();
        if (pad == nullptr || !pad->visible()) {
            check(false, "the colour pad shows");
            return;
        }
        const struct {
            const char* part;
            int x, y;  // pad points, y up
        } parts[] = {{"centre", 47, 47}, {"ring", 47, 88}, {"close button", 82, 84}};
        int shown = 0;
        std::string seen;
        for (const auto& p : parts) {
            // From beside the pad onto the part, as a pointer comes.
            shown += canvasTooltipShowsWhole(std::string("the colour pad's ") + p.part,
                                             QPoint(pad->getPos().x + 160, m_view->height() - pad->getPos().y - 47),
                                             QPoint(pad->getPos().x + p.x, m_view->height() - pad->getPos().y - p.y),
                                             QString(), seen);
            if (p.x == 47 && p.y == 47)
                saveScreen("colour-pad-tooltip");
        }
        check(shown == 3, "the colour pad's centre, ring and close button show their tooltips:" + seen);
        colourPaletteCarriesTooltips(*pad);
        QToolTip::hideText();
        QTest::mouseMove(m_view, QPoint(m_view->width() / 2, m_view->height() / 2));
    }

    // The palette a click on the pad's centre opens: the pointer resting on each of its parts
    // shows a short tooltip naming it, whole on the screen; off the palette it fades away.
    void colourPaletteCarriesTooltips(TpColorPad& pad)
    {
        const QPoint centre(pad.getPos().x + 47, m_view->height() - pad.getPos().y - 47);
        QTest::mouseMove(m_view, centre);
        QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, centre);
        TpColorPalette* palette = pad.palette();
        check(QTest::qWaitFor([palette] { return palette->visible(); }, 3000), "a click on the colour pad opens its palette");
        if (!palette->visible())
            return;
        settle();
        // From the palette's centre, view points with y up.
        auto onView = [this, palette](int dx, int dy) {
            return QPoint(palette->getPos().x + palette->centre().x + dx,
                          m_view->height() - (palette->getPos().y + palette->centre().y + dy));
        };
        // The swatch on the right: its left half lies over the brush puck, which takes the
        // pointer there.
        const struct {
            const char* part;
            int dx, dy;
            const char* tip;
        } parts[] = {{"diamond", 0, 0, "Saturation and lightness: drag"},
                     {"ring", 46, 0, "Hue: drag around the ring"},
                     {"swatch", 60, 0, "Color before (left) and new (right)"},
                     {"pick button", 0, -61, "Pick a color from the canvas"}};
        std::string seen;
        int shown = 0;
        for (const auto& p : parts) {
            // Over the palette's dark gap between the diamond and the ring, then onto the part.
            shown += canvasTooltipShowsWhole(std::string("the colour palette's ") + p.part, onView(0, 35),
                                             onView(p.dx, p.dy), QString::fromUtf8(p.tip), seen);
            if (p.dx == 46)
                saveScreen("colour-palette-tooltip");
        }
        check(shown == 4, "the colour palette's diamond, ring, swatch and pick button show their tooltips:" + seen);
        QToolTip::hideText();
        // Off the palette in a few steps, as a hand leaves it. The fade runs 40 ticks of its 10 ms
        // timer and redraws the canvas at each of the last 15: with a loaded machine's slow frames
        // (Qt's composition under the sanitizers) it took longer than the 3 s once allowed here.
        const QPoint away(m_view->width() / 2, m_view->height() / 2);
        const QPoint last = onView(0, -61);
        for (int step = 1; step <= 4; ++step) {
            QTest::mouseMove(m_view, last + (away - last) * step / 4);
            QTest::qWait(40);
        }
        check(QTest::qWaitFor([palette] { return !palette->visible(); }, 10000), "the palette fades when the pointer leaves it");
    }

    void leaveAtANormalFrame()
    {
        m_window->showNormal();
        settle();
        const QRect wanted(120, 90, 1100, 780);
        m_window->setGeometry(wanted);
        (void)QTest::qWaitFor([this, wanted] { return m_window->geometry() == wanted; }, 5000);
        settle();
        std::ofstream(m_folder + "/frame.txt") << text(m_window->geometry()) << "\n";
        check(m_window->geometry() == wanted, "the window is put at " + text(wanted) + " (is " + text(m_window->geometry()) + ")");
        menuItem("quit")->trigger();
    }

    // --- The next start

    void againRun()
    {
        std::ifstream in(m_folder + "/frame.txt");
        std::string kept;
        std::getline(in, kept);
        check(!kept.empty(), "the first run left its frame");
        check(text(m_window->geometry()) == kept, "the window comes back at " + kept + " (is " + text(m_window->geometry()) + ")");
        check(!m_window->isMaximized(), "not zoomed, as it was left");
        check(QTest::qWaitFor([this] { return !layerPaneOnScreen().isEmpty(); }, 8000),
              "the layer pane shown when the first run ended is on the screen again");
        saveScreen("second-start");
        menuItem("quit")->trigger();
    }

    // --- The floating panels

    // The visible windows of the program but the drawing window, its menus and tooltips.
    std::vector<QWidget*> shownWindows() const
    {
        std::vector<QWidget*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != m_window && w->isVisible() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip &&
                qobject_cast<QMenu*>(w) == nullptr)
                out.push_back(w);
        return out;
    }

    // What a floating panel must leave free: the menu bar, the pads, the lagoon and every other
    // window shown (the tool strip, the layer pane, the brush pane), on the screen.
    std::vector<std::pair<std::string, QRect>> keptFree(const QWidget* panel) const
    {
        QMenuBar* bar = static_cast<QMainWindow*>(m_window)->menuBar();
        std::vector<std::pair<std::string, QRect>> free = {
            {"the menu bar", QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size())},
            {"the colour pad", padOnScreen(TpColorPad::existing())},
            {"the brush puck", padOnScreen(TpBrushResizePad::existing())}};
        if (TpSketchLagoon* lagoon = TpSketchLagoon::sCurrent()) {
            const QRect onView(lagoon->panelX(), m_view->height() - lagoon->panelY() - lagoon->getHeight(),
                               lagoon->getWidth(), lagoon->getHeight());
            free.emplace_back("the lagoon", QRect(m_view->mapToGlobal(onView.topLeft()), onView.size()));
        }
        if (awUI::QtPaneView* strip = paneViewOf(toolPane()))
            free.emplace_back("the tool strip", QRect(strip->mapToGlobal(QPoint(0, 0)), strip->size()));
        for (QWidget* w : shownWindows())
            if (w != panel)
                free.emplace_back(std::string("the window ") + w->metaObject()->className() + " \"" +
                                      w->windowTitle().toStdString() + "\"",
                                  w->frameGeometry());
        return free;
    }

    // The window that opens shows: the one shown after open() that was not before; null when none.
    QWidget* opened(const std::function<void()>& open) const
    {
        const std::vector<QWidget*> before = shownWindows();
        open();
        QWidget* found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QWidget* w : shownWindows())
                    if (std::find(before.begin(), before.end(), w) == before.end())
                        found = w;
                return found != nullptr;
            },
            5000);
        if (found != nullptr && std::getenv("VQ_REACH_WM") != nullptr)
            (void)QTest::qWaitFor([found] { return found->frameGeometry() != found->geometry(); }, 5000);
        settle(10, 20);
        return found;
    }

    // A first start, the layer pane shown (its introduction closed): each floating panel opened
    // on its own leaves what a person needs free, and comes back where it was moved to.
    void panelsRun()
    {
        check(QTest::qWaitFor(
                  [] { return TpSketchLagoon::sCurrent() != nullptr && TpSketchLagoon::sCurrent()->getWidth() > 0; }, 10000),
              "the canvas shows its lagoon");
        layerPaneShot();
        for (QWidget* w : shownWindows())
            if (w->objectName() == QLatin1String("layersIntro"))
                w->close();
        settle();
        TpPanelLink* link = TpPanelLink::sInstalled();
        const struct {
            const char* name;
            std::function<void()> open;
        } rows[] = {
            {"pen-pressure", [this] { menuItem("onEditPenPressureRange")->trigger(); }},
            {"steady-stroke", [this] { menuItem("onEditSteadyStrokeSmoothness")->trigger(); }},
            {"brush-editor", [link] { link->show(TpPanelLink::eBrushEditor); }},
            {"ferlo", [this] { menuItem("onFerloLibraryToggle")->trigger(); }},
            {"color-editor", [this] { menuItem("onColorEditorToggle")->trigger(); }},
        };
        const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
        for (const auto& row : rows) {
            QWidget* panel = opened(row.open);
            check(panel != nullptr, std::string(row.name) + " opens a window");
            if (panel == nullptr)
                continue;
            const QRect frame = panel->frameGeometry();
            const std::string what = std::string(row.name) + " " + text(frame);
            check(work.contains(frame), what + " lies on the work area " + text(work));
            for (const auto& [thing, r] : keptFree(panel))
                check(!r.isEmpty() && !frame.intersects(r), what + " leaves " + thing + " " + text(r) + " free");
            saveScreen((std::string("panels-") + row.name).c_str());
            // Moved towards the middle of the work area, closed by its close box, opened again.
            const QPoint towards = work.center() - frame.center();
            const QPoint target = frame.topLeft() + QPoint(towards.x() > 0 ? 40 : -40, towards.y() > 0 ? 24 : -24);
            panel->move(target);
            (void)QTest::qWaitFor([panel, target] { return panel->frameGeometry().topLeft() == target; }, 3000);
            settle();
            panel->close();
            (void)QTest::qWaitFor([panel] { return !panel->isVisible(); }, 3000);
            settle();
            QWidget* again = opened(row.open);
            check(again == panel && panel->frameGeometry().topLeft() == target,
                  std::string(row.name) + " opens again where it was left, " + std::to_string(target.x()) + "," +
                      std::to_string(target.y()) + " (is " + text(panel->frameGeometry()) + ")");
            panel->close();
            (void)QTest::qWaitFor([panel] { return !panel->isVisible(); }, 3000);
            settle();
        }
        quitWithoutSaving();
    }

    // --- Places from one start to the next

    // The window of a shown pane, or null.
    static QWidget* paneWindow(awUI::Window* pane)
    {
        awUI::QtPaneView* view = paneViewOf(pane);
        return view != nullptr && pane->isVisible() && view->isVisible() ? view->window() : nullptr;
    }

    // Every panel's place on the screen, "name x,y WxH" a line: the panes, the pads on the canvas
    // and the floating panels by their titles.
    std::string places() const
    {
        std::vector<std::string> lines;
        const std::pair<const char*, awUI::Window*> panes[] = {
            {"tool-strip", toolPane()},
            {"brush-pane", TpPaneMgr::instance()->slotPane(TpBrushPane::kSlot)},
            {"layer-pane", TpLayerPaneController::instance()->layerPane()}};
        for (const auto& [name, pane] : panes)
            lines.push_back(std::string(name) + " " + (paneWindow(pane) ? text(paneWindow(pane)->frameGeometry()) : "hidden"));
        lines.push_back("colour-pad " + text(padOnScreen(TpColorPad::existing())));
        lines.push_back("brush-puck " + text(padOnScreen(TpBrushResizePad::existing())));
        std::vector<std::string> windows;
        for (QWidget* w : shownWindows())
            if (dynamic_cast<awUI::QtPaneImpl*>(w) == nullptr)
                windows.push_back("window \"" + w->windowTitle().toStdString() + "\" " + text(w->frameGeometry()));
        std::sort(windows.begin(), windows.end());
        lines.insert(lines.end(), windows.begin(), windows.end());
        std::string all;
        for (const std::string& line : lines)
            all += line + "\n";
        return all;
    }

    // Whether every titled window shown has its frame from the window manager (within seconds).
    bool framed(int seconds) const
    {
        return QTest::qWaitFor(
            [this] {
                for (QWidget* w : shownWindows())
                    if (!(w->windowFlags() & Qt::FramelessWindowHint) && w->frameGeometry() == w->geometry())
                        return false;
                return true;
            },
            seconds * 1000);
    }

    // The window moved by the window manager, at a pager's request, so that its frame's top left
    // corner goes by by; whether it got there.
    bool movedByTheWindowManager(QWidget* w, QPoint by)
    {
        const QPoint target = w->frameGeometry().topLeft() + by;
        const char* display = std::getenv("DISPLAY");
        programondisplay::ServerInput server(display != nullptr ? display : "");
        if (!server.ok())
            return false;
        server.moveWindow(static_cast<std::uint32_t>(w->winId()), target.x(), target.y());
        const bool there = QTest::qWaitFor([w, target] { return w->frameGeometry().topLeft() == target; }, 5000);
        settle();
        return there;
    }

    // One start of the series: the panels opened at its first, moved with places-moved, their
    // places written, then Quit.
    void placesRun()
    {
        const std::string file = m_folder + "/places.txt";
        if (!std::ifstream(file).good()) {
            TpPanelLink* link = TpPanelLink::sInstalled();
            check(link != nullptr, "the panel link is installed");
            if (link != nullptr) {
                link->show(TpPanelLink::eLayersEditor);
                check(QTest::qWaitFor([this] { return !layerPaneOnScreen().isEmpty(); }, 8000), "the layer pane shows");
                link->show(TpPanelLink::eBrushEditor);
            }
            menuItem("onFerloLibraryToggle")->trigger();
            menuItem("onColorEditorToggle")->trigger();
        }
        check(framed(10), "the window manager framed every titled window");
        settle(20, 50);
        // The layers introduction that comes with the layer pane, closed as the person does.
        for (QWidget* w : shownWindows())
            if (w->objectName() == QLatin1String("layersIntro"))
                w->close();
        settle();
        if (m_movePlaces) {
            // The docked panes along their edges (they stay docked), the rest towards the middle.
            const std::pair<const char*, TpPane*> panes[] = {
                {"tool strip", toolPane()},
                {"brush pane", TpPaneMgr::instance()->slotPane(TpBrushPane::kSlot)},
                {"layer pane", TpLayerPaneController::instance()->layerPane()}};
            const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
            for (const auto& [name, pane] : panes) {
                QWidget* w = paneWindow(pane);
                const int dock = pane != nullptr ? pane->getDockPos(awUI::Factory::getInstance()->fakeMainWindow()) : 0;
                const QPoint by = dock == awUI::DockAttribute::eTop || dock == awUI::DockAttribute::eBottom ? QPoint(37, 0)
                                  : dock != 0                                                             ? QPoint(0, 53)
                                                                                                         : QPoint(-37, 53);
                check(w != nullptr && movedByTheWindowManager(w, by),
                      std::string("the window manager moves the ") + name + " by " + std::to_string(by.x()) + "," +
                          std::to_string(by.y()));
                if (dock != 0)
                    check(pane->getDockPos(awUI::Factory::getInstance()->fakeMainWindow()) == dock,
                          std::string("the ") + name + " stays docked on its edge");
            }
            for (QWidget* w : shownWindows()) {
                if (dynamic_cast<awUI::QtPaneImpl*>(w) != nullptr)
                    continue;
                const QPoint towards = work.center() - w->frameGeometry().center();
                const QPoint by(towards.x() > 0 ? 41 : -41, towards.y() > 0 ? 29 : -29);
                check(movedByTheWindowManager(w, by), "the window manager moves the window \"" +
                                                          w->windowTitle().toStdString() + "\"");
            }
            settle(20, 50);
        }
        const std::string now = places();
        std::ofstream(file) << now;
        std::printf("places:\n%s", now.c_str());
        quitWithoutSaving();
    }

    // --- A stroke at once

    void atOnceRun()
    {
        // Nothing here turns the loop before the stroke is made: not even waiting for the expose.
        m_controller = dynamic_cast<TpQtSketchWindowController*>(m_app.windowController());
        m_window = m_controller != nullptr ? m_controller->window() : nullptr;
        m_view = TpQtZazevaDero::sFindIn(m_window);
        Display* display = XOpenDisplay(nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        check(m_view != nullptr && display != nullptr && XTestQueryExtension(display, &event, &error, &major, &minor),
              "the window holds the canvas view and the X server has the test extension");
        if (m_view == nullptr || display == nullptr) {
            if (display != nullptr)
                XCloseDisplay(display);
            QCoreApplication::exit(1);
            return;
        }
        // On the screen as far as the server is concerned: it then takes the pointer's events.
        const auto id = static_cast<Window>(m_window->winId());
        bool viewable = false;
        for (int i = 0; i < 10000 && !viewable; ++i) {
            XWindowAttributes attributes{};
            viewable = XGetWindowAttributes(display, id, &attributes) != 0 && attributes.map_state == IsViewable;
            if (!viewable)
                QTest::qSleep(1);
        }
        check(viewable, "the window is on the screen");
        std::printf("note: the canvas %s its OpenGL context when the stroke was made\n",
                    m_view->context() != nullptr ? "had" : "did not have yet");
        // Across the middle of the canvas, in 24-point steps, as the pencil a newcomer starts with.
        const QPoint centre(m_view->width() / 2, m_view->height() / 2);
        const QPoint press = centre - QPoint(120, 0), release = centre + QPoint(120, 0);
        auto moveTo = [&](QPoint at) {
            const QPoint global = m_view->mapToGlobal(at);
            XTestFakeMotionEvent(display, -1, global.x(), global.y(), CurrentTime);
        };
        moveTo(press);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        for (int x = press.x() + 24; x <= release.x(); x += 24)
            moveTo(QPoint(x, press.y()));
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        // The pointer goes to the screen's corner (the menu bar), taking the brush's hover outline
        // off the canvas.
        XTestFakeMotionEvent(display, -1, 0, 0, CurrentTime);
        XSync(display, False);
        XCloseDisplay(display);
        check(QTest::qWaitFor([] { return !PaintCore.InBrushStroke(); }, 10000) &&
                  QTest::qWaitForWindowExposed(m_window),
              "the stroke ended and the window is shown");
        // The screen once quiet: two reads 100 ms apart agree.
        const QRect box(m_view->mapToGlobal(QPoint(0, 0)), m_view->size());
        auto onScreen = [&box] {
            return QGuiApplication::primaryScreen()
                ->grabWindow(0, box.x(), box.y(), box.width(), box.height())
                .toImage()
                .convertToFormat(QImage::Format_RGBA8888);
        };
        QImage shown = onScreen();
        for (int i = 0; i < 50; ++i) {
            settle(5, 20);
            QImage now = onScreen();
            if (now == shown)
                break;
            shown = std::move(now);
        }
        shown.save(QString::fromStdString(m_folder + "/at-once.png"));
        int x = 0, y = 0, w = 0, h = 0;
        PaintCore.GetLayerBounds(x, y, w, h, true, -2, PaintManager::kCurrentSlot, true);
        check(w >= 200, "the layer holds the stroke from its press to its release (" + std::to_string(w) +
                            " pixels wide, the stroke 240)");
        // Ink (darker than the white canvas) at the middle of the stroke and at its release.
        for (const QPoint at : {centre, release}) {
            int darkest = 255;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    darkest = std::min(darkest, qGreen(shown.pixel(at + QPoint(dx, dy))));
            check(darkest < 255 - 8, "the screen shows ink at " + std::to_string(at.x()) + "," + std::to_string(at.y()) +
                                         " (green " + std::to_string(darkest) + ")");
        }
        // Around the stroke, where no pane lies over the canvas.
        const QRect band(press.x() - 60, press.y() - 60, release.x() - press.x() + 120, 120);
        int over = 0;
        const int worst = canvasqt::differenceFromMemoryViewer(*m_view, shown, {}, 2, &over, &band);
        check(worst >= 0 && over == 0, "the screen's canvas is the engine's picture of the stack around the stroke (worst " +
                                           std::to_string(worst) + ", " + std::to_string(over) + " pixels over 2)");
        m_alerts.answers = {awAlertMessage::eNo};
        menuItem("quit")->trigger();
    }

    bool m_again;
    bool m_atOnce;
    bool m_panels;
    bool m_places;
    bool m_movePlaces;
};

} // namespace

int main(int argc, char** argv)
{
    return driverMain<Driver>(argc, argv, {"first", "again", "at-once", "panels", "places", "places-moved"}, [](const std::string&) {
        // As the program's start-up registers them with a display.
        TpQtDialogs::sRegister(false);
        TpPaneMgr::sRegister();
        TpLayerPaneController::sRegister();
        TpQtLayerDialogs::sRegister();
        TpMM::sRegister();
        TpSketchLagoon::sRegister();
        TpFerloPanelPart::sRegister();
        TpQtFerloLibraryController::sInstall();
        TpQtBrushPersistenceHandler::sRegister();
        TpBrushPaneController::sRegister();
        TpBrushEditorController::sRegister();
        TpQtBrushEditorController::sInstall();
    });
}
