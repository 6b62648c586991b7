#include "awQtMarkImageItem.h"
#include "awQtMarkMenu.h"
#include "awQtMarkMenuView.h"
#include "awQtMarkTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QScreen>
#include <QTabletEvent>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>

using namespace awMarkTest;

namespace {

constexpr QPointF kCentre(320.0, 320.0);  // of the view, Qt coordinates

// One interaction on a fresh eight-item menu with a canvas window; `drive` runs once the pop-up
// is up. Answers the command; the canvas's counts are kept in `canvas`.
struct Interaction {
    // The tests fire the gesture timer themselves; left at its 0.1 s it could fire on its own while
    // a loaded machine is still exposing the pop-up, and show the items before the test's first event.
    std::optional<ScopedSettings> heldGestureTimer;
    ColourLoader loader;
    std::unique_ptr<awMarkMenu> menu = eightItemMenu();
    CanvasWindow canvas;

    explicit Interaction(bool holdGestureTimer = true)
    {
        if (holdGestureTimer)
            heldGestureTimer.emplace(std::initializer_list<std::pair<QString, QVariant>>{{QStringLiteral("MMGestureTimeMS"), 60.0}});
        canvas.show();
        awQtMarkMenu::setCanvasWindow(&canvas);
    }
    ~Interaction()
    {
        awQtMarkMenu::setCanvasWindow(nullptr);
        awQtMarkMenu::setViewShownHook(nullptr);
    }
    int run(std::function<void(awQtMarkMenuView&)> drive, bool preview = false, QPointF at = QPointF(400, 300))
    {
        // Painting needs the window exposed; offscreen that takes one pass of the event loop.
        awQtMarkMenu::setViewShownHook([drive = std::move(drive)](awQtMarkMenuView& view) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
            drive(view);
        });
        const QPointF yUp = yUpScreenPoint(at);
        const int command = menu->commandSelectedByUser(float(yUp.x()), float(yUp.y()), preview);
        QCoreApplication::sendPostedEvents(&canvas, QEvent::MouseButtonRelease);
        return command;
    }
};

double length(QPointF p) { return std::hypot(p.x(), p.y()); }

}  // namespace

TEST(awQtMarkMenu, AFlickBeforeTheGestureTickAnswersTheItemWithoutShowingItems)
{
    for (Pen pen : {Pen::eMouse, Pen::eTablet}) {
        SCOPED_TRACE(pen == Pen::eMouse ? "mouse" : "tablet");
        Interaction run;
        bool checked = false;
        const int command = run.run([&](awQtMarkMenuView& view) {
            EXPECT_EQ(view.geometry().center() + QPoint(1, 1), QPoint(400, 300));  // centred on the pen
            EXPECT_TRUE(view.isGestureTimerActive());
            sendPen(&view, pen, QEvent::MouseButtonPress, kCentre);
            sendPen(&view, pen, QEvent::MouseMove, kCentre + QPointF(0, -150));
            sendPen(&view, pen, QEvent::MouseMove, kCentre + QPointF(0, -300));
            sendPen(&view, pen, QEvent::MouseButtonRelease, kCentre + QPointF(0, -300));
            EXPECT_FALSE(view.isClosed());  // the mark stays for the stay time
            EXPECT_TRUE(view.isTrailingTimerActive());
            EXPECT_GE(view.framesPainted(), 1);
            EXPECT_EQ(view.itemsDrawnInLastFrame(), 0);
            EXPECT_TRUE(view.lineDrawnInLastFrame());
            EXPECT_NEAR(length(view.lineEnd()), 267.0, 0.01);
            EXPECT_NEAR(view.lineEnd().x(), 0.0, 1e-9);
            view.fireTrailingTimer();
            EXPECT_TRUE(view.isClosed());
            checked = true;
        });
        EXPECT_TRUE(checked);
        EXPECT_EQ(command, 504);
        EXPECT_EQ(run.canvas.releases, 1);
        EXPECT_EQ(run.menu->currentItem(), run.menu->itemAtCompass(4));  // kept after the interaction
    }
}

TEST(awQtMarkMenu, TheGestureTickShowsTheItemsAndTinyMovesRedrawNothing)
{
    Interaction run;
    const int command = run.run([&](awQtMarkMenuView& view) {
        sendPen(&view, Pen::eMouse, QEvent::MouseButtonPress, kCentre);
        view.fireGestureTimer();
        EXPECT_FALSE(view.isGesturing());
        EXPECT_EQ(run.menu->deactivationRadius(), 250.0f);
        EXPECT_EQ(view.itemsDrawnInLastFrame(), 8);
        sendPen(&view, Pen::eMouse, QEvent::MouseMove, kCentre + QPointF(100, 0));
        QCoreApplication::processEvents();
        const int frames = view.framesPainted();
        awMarkItem* current = run.menu->currentItem();
        sendPen(&view, Pen::eMouse, QEvent::MouseMove, kCentre + QPointF(101, -1));
        QCoreApplication::processEvents();
        EXPECT_EQ(view.framesPainted(), frames);
        EXPECT_EQ(run.menu->currentItem(), current);
        sendPen(&view, Pen::eMouse, QEvent::MouseButtonRelease, kCentre + QPointF(101, -1));
        EXPECT_TRUE(view.isClosed());  // menu mode closes at once
    });
    EXPECT_EQ(command, 500);
    EXPECT_EQ(run.canvas.releases, 1);
}

TEST(awQtMarkMenu, AReleaseOutOfBoundsOrOverADisabledItemAnswersZeroAndClosesAtOnce)
{
    const struct { const char* name; QPointF to; bool disableNorth; } cases[] = {
        {"beyond 250", QPointF(0, -260), false},
        {"over a disabled item", QPointF(0, -100), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Interaction run;
        if (c.disableNorth)
            run.menu->itemAtCompass(4)->setSelectionState(awMarkItem::eDisabled);
        const int command = run.run([&](awQtMarkMenuView& view) {
            sendPen(&view, Pen::eMouse, QEvent::MouseButtonPress, kCentre);
            view.fireGestureTimer();
            sendPen(&view, Pen::eMouse, QEvent::MouseMove, kCentre + c.to);
            sendPen(&view, Pen::eMouse, QEvent::MouseButtonRelease, kCentre + c.to);
            EXPECT_TRUE(view.isClosed());
        });
        EXPECT_EQ(command, 0);
        EXPECT_EQ(run.canvas.releases, 1);
    }
}

TEST(awQtMarkMenu, APressAndReleaseWithPreviewShowsTheItemsUntilTheTrailingTick)
{
    Interaction run;
    const int command = run.run(
        [&](awQtMarkMenuView& view) {
            sendPen(&view, Pen::eMouse, QEvent::MouseButtonPress, kCentre);
            sendPen(&view, Pen::eMouse, QEvent::MouseButtonRelease, kCentre);
            EXPECT_FALSE(view.isClosed());
            EXPECT_EQ(view.itemsDrawnInLastFrame(), 8);
            EXPECT_TRUE(view.isTrailingTimerActive());
            view.fireTrailingTimer();
            EXPECT_TRUE(view.isClosed());
        },
        true);
    EXPECT_EQ(command, 0);
}

// Wherever the items show, around the pen or moved clear of an edge or a corner of the screen,
// the item the pen rests on is the one highlighted (its selected picture drawn) and answered, and
// so is the item a flick from the centre they are drawn around points at. Before they show, a
// quick mark is read from where the pen went down, where its line starts; and holding still there
// until they show, then lifting the pen, chooses nothing. Pens 10 points in from the edges; and a
// menu whose labels make it wider than the screen (as on a small screen), which keeps its left
// edge on the screen.
TEST(awQtMarkMenu, TheItemUnderThePenIsTheOneChosenWhereverTheMenuShows)
{
    ColourLoader loader;
    const auto wideMenu = [] {
        std::unique_ptr<awMarkMenu> menu(awMarkMenu::create());
        const std::wstring label(70, L'W');
        for (int compass = 0; compass < 16; compass += 2)
            (void)menu->addImageItem(L"red.png", L"green.png", L"blue.png", label.c_str(), 500 + compass, compass);
        return menu;
    };
    const QRectF screen(QGuiApplication::primaryScreen()->geometry());
    const QPointF middle = screen.center();
    const double left = screen.left() + 10, right = screen.right() - 10;
    const double top = screen.top() + 10, bottom = screen.bottom() - 10;
    const struct {
        const char* place;
        QPointF pen;
        bool moved;  // clear of an edge
        bool wide = false;
    } places[] = {
        {"middle", middle, false},
        {"right edge", QPointF(right, middle.y()), true},
        {"left edge", QPointF(left, middle.y()), true},
        {"top edge", QPointF(middle.x(), top), true},
        {"bottom edge", QPointF(middle.x(), bottom), true},
        {"top-left", QPointF(left, top), true},
        {"top-right", QPointF(right, top), true},
        {"bottom-left", QPointF(left, bottom), true},
        {"bottom-right", QPointF(right, bottom), true},
        {"a menu wider than the screen, right edge", QPointF(right, middle.y()), true, true},
        {"a menu wider than the screen, top-left", QPointF(left, top), true, true},
    };
    enum class Way { eRestOnPicture, eFlickFromCentre, eQuickMark, eHoldStill };
    const struct {
        Way way;
        const char* name;
    } ways[] = {{Way::eRestOnPicture, "resting on its picture"},
                {Way::eFlickFromCentre, "a flick from the shown centre"},
                {Way::eQuickMark, "a quick mark from the pen"},
                {Way::eHoldStill, "held still and lifted"}};
    for (const auto& p : places)
        for (const auto& w : ways)
            for (int compass = 0; compass < 16; compass += 2) {
                if (w.way == Way::eHoldStill && compass > 0)
                    break;
                const double angle = awMarkPosition::compassAngle(compass);
                const QPointF direction(std::cos(angle), -std::sin(angle));  // y down
                // A pen stops at the screen's edge: no marks off it.
                if (w.way == Way::eQuickMark && !screen.contains(p.pen + 60.0 * direction))
                    continue;
                SCOPED_TRACE(std::string(p.place) + ", compass " + std::to_string(compass) + ", " + w.name);
                std::unique_ptr<awMarkMenu> menu = p.wide ? wideMenu() : eightItemMenu();
                awMarkItem* wanted = menu->itemAtCompass(compass);
                // Driven without showing (what is drawn and chosen does not depend on the window),
                // the items hidden as an interaction starts.
                menu->hideItems();
                awQtMarkMenuView view(menu.get(), p.pen, false, nullptr, nullptr);
                EXPECT_EQ(view.shift() != QPoint(), p.moved) << view.shift().x() << ", " << view.shift().y();
                if (p.wide) {
                    const auto* east = dynamic_cast<awQtMarkImageItem*>(menu->itemAtCompass(0));
                    const auto* west = dynamic_cast<awQtMarkImageItem*>(menu->itemAtCompass(8));
                    ASSERT_TRUE(east && west);
                    EXPECT_GT(east->labelBox().right() - west->labelBox().left(), screen.width());
                }
                const QPointF pen = view.mapFromGlobal(p.pen);
                sendPen(&view, Pen::eMouse, QEvent::MouseButtonPress, pen);
                QPointF at = pen;
                if (w.way == Way::eQuickMark) {
                    sendPen(&view, Pen::eMouse, QEvent::MouseMove, pen + 30.0 * direction);
                    at = pen + 60.0 * direction;
                    sendPen(&view, Pen::eMouse, QEvent::MouseMove, at);
                    EXPECT_FALSE(menu->areItemsShowing());
                } else {
                    view.fireGestureTimer();
                    ASSERT_TRUE(menu->areItemsShowing());
                }
                if (w.way == Way::eRestOnPicture) {
                    float x = 0, y = 0;
                    wanted->getCenter().getPosition(x, y);
                    at = kCentre + QPointF(x, -y);
                    sendPen(&view, Pen::eMouse, QEvent::MouseMove, at);
                    // Its picture, where the view draws it, shows selected (green).
                    const QImage frame = view.grab().toImage();
                    const QRect box(int(kCentre.x() + wanted->left()), int(kCentre.y() - wanted->bottom() - wanted->height()),
                                    int(wanted->width()), int(wanted->height()));
                    int green = 0;
                    for (int py = box.top(); py <= box.bottom(); ++py)
                        for (int px = box.left(); px <= box.right(); ++px)
                            green += frame.pixelColor(px, py) == QColor(Qt::green);
                    EXPECT_GT(green, box.width() * box.height() / 2) << "selected points on its picture";
                    EXPECT_TRUE(wanted->contains(float(view.lineEnd().x()), float(view.lineEnd().y())))
                        << "the line ends on it";
                } else if (w.way == Way::eFlickFromCentre) {
                    sendPen(&view, Pen::eMouse, QEvent::MouseMove, kCentre);
                    EXPECT_EQ(menu->currentItem(), nullptr);
                    sendPen(&view, Pen::eMouse, QEvent::MouseMove, kCentre + 40.0 * direction);
                    at = kCentre + 90.0 * direction;
                    sendPen(&view, Pen::eMouse, QEvent::MouseMove, at);
                }
                awMarkItem* const chosen = w.way == Way::eHoldStill ? nullptr : wanted;
                EXPECT_EQ(menu->currentItem(), chosen);
                sendPen(&view, Pen::eMouse, QEvent::MouseButtonRelease, at);
                view.fireTrailingTimer();
                EXPECT_TRUE(view.isClosed());
                // What the interaction answers: the selected item's command.
                EXPECT_EQ(menu->selectedItem(), chosen);
            }
}

// Every way of losing the pen ends the interaction with 0 and exactly one release on the canvas,
// also when it comes after the real release.
TEST(awQtMarkMenu, CancellingAnswersZeroAndReleasesThePenOnce)
{
    const std::function<void(awQtMarkMenuView&)> cancels[] = {
        [](awQtMarkMenuView& view) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&view, &escape);
        },
        [](awQtMarkMenuView& view) {
            QEvent grabLoss(QEvent::UngrabMouse);
            QApplication::sendEvent(&view, &grabLoss);
        },
        [](awQtMarkMenuView&) {
            QTabletEvent leave(QEvent::TabletLeaveProximity, QPointingDevice::primaryPointingDevice(), QPointF(),
                               QPointF(), 0.0, 0.0f, 0.0f, 0.0f, 0.0, 0.0f, Qt::NoModifier, Qt::NoButton, Qt::NoButton);
            QApplication::sendEvent(qApp, &leave);
        },
        [](awQtMarkMenuView& view) { view.close(); },
        [](awQtMarkMenuView& view) { view.applicationStateChanged(Qt::ApplicationInactive); },
    };
    const char* names[] = {"Escape", "grab loss", "leaving proximity", "Qt closing the pop-up", "deactivation"};
    for (int i = 0; i < 5; ++i) {
        for (bool afterRelease : {false, true}) {
            if (afterRelease && i == 2)
                continue;  // leaving proximity after the release is no loss
            SCOPED_TRACE(std::string(names[i]) + (afterRelease ? " after the release" : " while down"));
            Interaction run;
            const int command = run.run([&](awQtMarkMenuView& view) {
                sendPen(&view, Pen::eMouse, QEvent::MouseButtonPress, kCentre);
                sendPen(&view, Pen::eMouse, QEvent::MouseMove, kCentre + QPointF(0, -100));
                if (afterRelease)
                    sendPen(&view, Pen::eMouse, QEvent::MouseButtonRelease, kCentre + QPointF(0, -100));
                cancels[i](view);
                EXPECT_TRUE(view.isClosed());
                EXPECT_TRUE(view.wasCancelled());
            });
            EXPECT_EQ(command, 0);
            EXPECT_EQ(run.canvas.releases, 1);
        }
    }
}

TEST(awQtMarkMenu, InputForOtherWindowsIsSwallowedWhileTheMenuRuns)
{
    Interaction run;
    (void)run.run([&](awQtMarkMenuView& view) {
        sendPen(&run.canvas, Pen::eMouse, QEvent::MouseButtonPress, QPointF(10, 10));
        view.cancel();
    });
    EXPECT_EQ(run.canvas.presses, 0);
}

TEST(awQtMarkMenu, TheLineHasItsColoursAndTheSettingsWin)
{
    {
        Interaction run(/*holdGestureTimer=*/false);  // the defaults, the gesture time among them
        (void)run.run([&](awQtMarkMenuView& view) {
            EXPECT_TRUE(sameColour(view.lineColour(), QColor(45, 68, 99)));
            EXPECT_TRUE(sameColour(view.haloColour(), QColor::fromRgbF(1, 1, 1, 0.5)));
            EXPECT_EQ(view.lineThickness(), 3.0f);
            EXPECT_EQ(view.haloThickness(), 1.0f);
            EXPECT_EQ(view.gestureTimeMs(), 100);
            sendPen(&view, Pen::eMouse, QEvent::MouseButtonPress, kCentre);
            sendPen(&view, Pen::eMouse, QEvent::MouseMove, kCentre + QPointF(0, -200));
            const QImage frame = view.grab().toImage();
            EXPECT_TRUE(sameColour(frame.pixelColor(320, 200), QColor(45, 68, 99)));  // on the line
            // The halo reaches one point beyond each side of the 3-point line, and no further.
            EXPECT_GT(frame.pixelColor(322, 200).alpha(), 0);
            EXPECT_EQ(frame.pixelColor(323, 200).alpha(), 0);
            view.cancel();
        });
    }
    ScopedSettings settings({{QStringLiteral("MMLineWidth"), 5.0}, {QStringLiteral("MMLineColorR"), 1.0},
                             {QStringLiteral("MMGestureTimeMS"), 0.25}});
    Interaction run(/*holdGestureTimer=*/false);
    (void)run.run([&](awQtMarkMenuView& view) {
        EXPECT_EQ(view.lineThickness(), 5.0f);
        EXPECT_TRUE(sameColour(view.lineColour(), QColor(255, 68, 99)));
        EXPECT_EQ(view.gestureTimeMs(), 250);
        view.cancel();
    });
}

// While marking, the pointed item shows at the end of the line only when the settings ask for it;
// after the release it always does.
TEST(awQtMarkMenu, TheItemAtTheEndOfTheLineFollowsTheSetting)
{
    for (bool duringGesture : {false, true}) {
        SCOPED_TRACE(duringGesture);
        ScopedSettings settings({{QStringLiteral("MMShouldDrawItemDuringGesture"), duringGesture}});
        Interaction run;
        (void)run.run([&](awQtMarkMenuView& view) {
            sendPen(&view, Pen::eMouse, QEvent::MouseButtonPress, kCentre);
            sendPen(&view, Pen::eMouse, QEvent::MouseMove, kCentre + QPointF(0, -150));
            const QColor atEnd = view.grab().toImage().pixelColor(320, 175);
            EXPECT_EQ(atEnd == QColor(Qt::green), duringGesture);  // the selected picture
            sendPen(&view, Pen::eMouse, QEvent::MouseButtonRelease, kCentre + QPointF(0, -150));
            EXPECT_EQ(view.grab().toImage().pixelColor(320, 175), QColor(Qt::green));
            view.fireTrailingTimer();
        });
    }
}

// The window's shape from a frame: exactly the points holding a pixel with any coverage (faint
// antialiased edges included), at scale 1 and 2, with rows of equal and of differing runs.
TEST(awQtMarkMenu, TheWindowCoversExactlyThePaintedPoints)
{
    for (const qreal scale : {1.0, 2.0}) {
        QImage frame(QSize(90, 70) * scale, QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(scale);
        frame.fill(Qt::transparent);
        {
            QPainter painter(&frame);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(Qt::red);
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QPointF(30, 30), 12.3, 9.7);
            painter.setPen(QPen(QColor(0, 0, 255, 40), 1.5));
            painter.drawLine(QPointF(5, 60), QPointF(85, 8));
            painter.fillRect(QRect(70, 50, 6, 6), Qt::green);
            painter.fillRect(QRect(80, 50, 6, 6), Qt::green);
        }
        const QRegion shape = awQtMarkMenuView::paintedRegion(frame);
        int covered = 0, mismatched = 0;
        for (int y = 0; y < 70; ++y)
            for (int x = 0; x < 90; ++x) {
                bool painted = false;
                for (int dy = 0; dy < int(scale); ++dy)
                    for (int dx = 0; dx < int(scale); ++dx)
                        painted |= qAlpha(frame.pixel(int(x * scale) + dx, int(y * scale) + dy)) != 0;
                covered += painted;
                mismatched += painted != shape.contains(QPoint(x, y));
            }
        EXPECT_GT(covered, 300) << scale;
        EXPECT_EQ(mismatched, 0) << scale;
        EXPECT_FALSE(shape.contains(QPoint(77, 52))) << "the gap between two squares in one row";
    }
    QImage clear(8, 8, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    EXPECT_TRUE(awQtMarkMenuView::paintedRegion(clear).isEmpty());
}
