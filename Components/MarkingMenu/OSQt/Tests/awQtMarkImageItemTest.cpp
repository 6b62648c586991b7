#include "awQtMarkImageItem.h"
#include "awQtMarkMenu.h"
#include "awQtMarkMenuView.h"
#include "awQtMarkRender.h"
#include "awQtMarkTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace awMarkTest;

namespace {

std::unique_ptr<awQtMarkImageItem> makeItem(const wchar_t* normal, const wchar_t* selected, const wchar_t* disabled,
                                            const wchar_t* tooltip = L"tip", int compass = 0)
{
    auto* item = dynamic_cast<awQtMarkImageItem*>(
        awMarkImageItem::create(normal, selected, disabled, tooltip, 1, awMarkPosition(compass, 36.0f), nullptr));
    EXPECT_NE(item, nullptr);  // the Qt maker is installed
    return std::unique_ptr<awQtMarkImageItem>(item);
}

QColor colourOf(const QImage& image) { return image.pixelColor(image.width() / 2, image.height() / 2); }

// A view of the menu centred on the Qt screen point, its item at compass `current` made current
// by the pen on its picture and the items shown; the tooltip of that item is drawn. The check runs
// twice: with the press before the gesture time runs out (the pen then moves onto the picture),
// and with the items already shown when the press comes on the picture (as on a loaded machine,
// where the window takes longer than the gesture time to appear).
// Each time a fresh menu from make, so that nothing drawn the first time is read the second.
void showWithCurrent(const std::function<std::unique_ptr<awMarkMenu>()>& make, int current, QPointF centre,
                     const std::function<void(awMarkMenu&, awQtMarkMenuView&)>& check)
{
    for (bool itemsFirst : {false, true}) {
        SCOPED_TRACE(itemsFirst ? "items shown before the press" : "the press before the items show");
        const std::unique_ptr<awMarkMenu> made = make();
        awMarkMenu& menu = *made;
        awQtMarkMenuView view(&menu, centre, false, nullptr, nullptr);
        view.popUp();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        if (itemsFirst) {
            ASSERT_TRUE(QTest::qWaitFor([&menu] { return menu.areItemsShowing(); }, 5000));
        }
        float x = 0, y = 0;
        menu.itemAtCompass(current)->getCenter().getPosition(x, y);
        // The item's picture, around the view's middle however far the menu moved from the pen.
        const QPointF onItem = QPointF(view.width() / 2.0, view.height() / 2.0) + QPointF(x, -y);
        if (itemsFirst) {
            sendPen(&view, Pen::eMouse, QEvent::MouseButtonPress, onItem);
        } else {
            sendPen(&view, Pen::eMouse, QEvent::MouseButtonPress, view.mapFromGlobal(view.centreOnScreen()));
            view.fireGestureTimer();
            sendPen(&view, Pen::eMouse, QEvent::MouseMove, onItem);
        }
        ASSERT_EQ(menu.currentItem(), menu.itemAtCompass(current));
        check(menu, view);
        view.cancel();
    }
}

}  // namespace

TEST(awQtMarkImageItem, MissingPicturesFallBackToTheWindowIconAndTheNormalPicture)
{
    ColourLoader loader;
    QImage icon(32, 32, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::magenta);
    const QIcon previous = QApplication::windowIcon();
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon)));

    std::unique_ptr<awQtMarkImageItem> missing = makeItem(L"none.png", L"", L"gone.png");
    for (int state = 0; state < 3; ++state) {
        SCOPED_TRACE(state);
        EXPECT_EQ(colourOf(missing->imageForState(state)), QColor(Qt::magenta));
    }
    EXPECT_EQ(missing->width(), 32.0f);

    std::unique_ptr<awQtMarkImageItem> noSelected = makeItem(L"red.png", L"", L"blue.png");
    EXPECT_EQ(colourOf(noSelected->imageForState(awMarkItem::eSelected)), QColor(Qt::red));
    EXPECT_EQ(colourOf(noSelected->imageForState(awMarkItem::eDisabled)), QColor(Qt::blue));

    // Drawn selected, the item shows its normal picture at its box.
    QImage canvas(200, 200, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        awQtMarkRender render(&painter, 100.0f, 100.0f, 200.0f);
        noSelected->setSelectionState(awMarkItem::eSelected);
        noSelected->draw(render, false);
    }
    // East, not tight: centre 36 + 16 = 52 right of the middle.
    EXPECT_EQ(canvas.pixelColor(152, 100), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(135, 100).alpha(), 0);
    QApplication::setWindowIcon(previous);
}

TEST(awQtMarkImageItem, SettingTheSameNameLoadsNothing)
{
    ColourLoader loader;
    std::unique_ptr<awQtMarkImageItem> item = makeItem(L"red.png", L"green.png", L"blue.png");
    const int calls = ColourLoader::calls();
    item->setNormalImageName(L"red.png");
    item->setSelectedImageName(L"green.png");
    item->setDisabledImageName(L"blue.png");
    EXPECT_EQ(ColourLoader::calls(), calls);
    item->setNormalImageName(L"blue.png");
    EXPECT_GT(ColourLoader::calls(), calls);
    EXPECT_EQ(colourOf(item->imageForState(awMarkItem::eNormal)), QColor(Qt::blue));
    EXPECT_EQ(item->name(), awString::IString(L"blue.png"));
}

TEST(awQtMarkImageItem, DrawRepeatZeroDrawsTheBoxWithoutText)
{
    ColourLoader loader;
    for (int repeat : {0, 1}) {
        SCOPED_TRACE(repeat);
        ScopedSettings settings({{QStringLiteral("MMTooltipTextDrawRepeat"), repeat}});
        std::unique_ptr<awQtMarkImageItem> item = makeItem(L"red.png", L"", L"", L"Brushes WWW", 4);
        QImage canvas(400, 400, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        {
            QPainter painter(&canvas);
            awQtMarkRender render(&painter, 200.0f, 200.0f, 400.0f);
            item->draw(render, true);
        }
        EXPECT_EQ(item->lastTooltipTextDraws(), repeat);
        const QRectF box = item->lastTooltipBox();
        ASSERT_GT(box.width(), 10.0);
        // Inside the border, in Qt's rows: the background alone, or text on it.
        int notBackground = 0;
        const QRect inner = QRectF(box.x() + 2, 400 - box.bottom() + 2, box.width() - 4, box.height() - 4).toAlignedRect();
        for (int y = inner.top(); y < inner.bottom(); ++y)
            for (int x = inner.left(); x < inner.right(); ++x)
                notBackground += !sameColour(canvas.pixelColor(x, y), QColor(251, 251, 198));
        if (repeat == 0)
            EXPECT_EQ(notBackground, 0);
        else
            EXPECT_GT(notBackground, 10);
        // The outer half of the border's left edge, beside the box at mid height (the fill covers
        // the inner half).
        QColor outside = canvas.pixelColor(int(box.x()) - 1, int(400 - box.center().y()));
        EXPECT_GT(outside.alpha(), 0);
        outside.setAlpha(255);
        EXPECT_TRUE(sameColour(outside, QColor(194, 194, 194), 2)) << outside.name().toStdString();
    }
}

TEST(awQtMarkImageItem, TooltipsStayOnTheScreenAndInsideTheView)
{
    ColourLoader loader;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    {
        SCOPED_TRACE("near the right edge of the screen");
        // The pen 10 points from the right edge. The menu moves clear of the edge for its label,
        // centred above the item; the tooltip, which starts at the item's right, would still leave
        // the screen.
        const auto northOnly = [] {
            std::unique_ptr<awMarkMenu> menu(awMarkMenu::create());
            (void)menu->addImageItem(L"red.png", L"", L"", L"A tooltip that reaches far to the right of its label", 1, 4);
            return menu;
        };
        showWithCurrent(northOnly, 4, QPointF(screen.right() - 10, screen.center().y()),
                        [&](awMarkMenu& menu, awQtMarkMenuView& view) {
                            auto* item = dynamic_cast<awQtMarkImageItem*>(menu.itemAtCompass(4));
                            const QRectF box = item->lastTooltipBox();
                            ASSERT_GT(box.width(), 0.0);
                            const QPointF topLeftOnScreen = view.mapToGlobal(QPointF(box.x(), 640.0 - box.bottom()));
                            EXPECT_LE(topLeftOnScreen.x() + box.width(), screen.left() + screen.width() + 0.01);
                            EXPECT_GE(topLeftOnScreen.x() + box.width(), screen.left() + screen.width() - 0.01);
                        });
    }
    {
        SCOPED_TRACE("leaving the view");
        const auto oneItem = [] {
            std::unique_ptr<awMarkMenu> menu(awMarkMenu::create());
            (void)menu->addImageItem(L"red.png", L"", L"", L"A tooltip long enough to leave the view on its right", 1, 0);
            return menu;
        };
        showWithCurrent(oneItem, 0, QPointF(screen.center()), [&](awMarkMenu& menu, awQtMarkMenuView&) {
            auto* item = dynamic_cast<awQtMarkImageItem*>(menu.itemAtCompass(0));
            const float tw = float(item->createTooltipText().size.width());
            EXPECT_GT(320.0f + item->left() + 32.0f - 5.0f + tw, 640.0f);
            EXPECT_FLOAT_EQ(float(item->lastTooltipBox().x()), 2.0f * 320.0f - tw - 32.0f);
        });
    }
}

namespace {

// A menu laid out as the program lays out its own: the labels by compass point, from east
// counter-clockwise.
std::unique_ptr<awMarkMenu> menuLabelled(const std::vector<const wchar_t*>& labels)
{
    std::unique_ptr<awMarkMenu> menu(awMarkMenu::create());
    for (int compass = 0; compass < 16; compass += 2)
        (void)menu->addImageItem(L"red.png", L"green.png", L"blue.png", labels[compass / 2], 500 + compass, compass);
    return menu;
}

// The gap between the nearest edges of two boxes.
double gapBetween(const QRectF& a, const QRectF& b)
{
    const double dx = std::max({0.0, b.left() - a.right(), a.left() - b.right()});
    const double dy = std::max({0.0, b.top() - a.bottom(), a.top() - b.bottom()});
    return std::hypot(dx, dy);
}

}  // namespace

// A menu opened near an edge or a corner of the screen (the lagoon's lies in the window's corner;
// a right-click may come anywhere) shows every picture and every label whole on the screen, no
// two of them overlapping, and each label beside its own picture, nearer to it than to any other,
// so that one can tell which names which. They lay off the screen at its right and bottom edges,
// and in the crowded menus a label the edge pushed away landed beside another item ("Swap Between
// 2 Brushes (S)" above the Airbrush) or far from its own ("Actual Size" in the top-left corner).
TEST(awQtMarkImageItem, NearTheScreensEdgesEveryPictureAndLabelShowsWholeEachLabelBesideItsPicture)
{
    ColourLoader loader;
    const QRectF screen(QGuiApplication::primaryScreen()->geometry());
    const QPointF middle = screen.center();
    // The view and brush menus as the program sets them up.
    const auto viewMenu = [] {
        return menuLabelled({L"Fit to View (Ctrl+0)", L"Zoom/Rotate/Move Canvas (Spacebar)", L"Actual Size (Ctrl+Alt+0)",
                             L"Ellipse (E)", L"Layers", L"Symmetry X (X)", L"Ruler (R)", L"Symmetry Y (Y)"});
    };
    const auto brushMenu = [] {
        return menuLabelled({L"Airbrush", L"Pencil", L"Marker", L"Hard Eraser", L"Brush Palette", L"Ballpoint Pen",
                             L"Paintbrush", L"Swap Between 2 Brushes (S)"});
    };
    struct Case {
        std::string where;
        QPointF pen;
    };
    std::vector<Case> cases{{"lower-left corner, as the lagoon's", QPointF(screen.left() + 96, screen.bottom() - 110)}};
    for (double in : {10.0, 96.0}) {
        const std::string by = ", " + std::to_string(int(in)) + " points in";
        const double left = screen.left() + in, right = screen.right() - in;
        const double top = screen.top() + in, bottom = screen.bottom() - in;
        cases.push_back({"left" + by, QPointF(left, middle.y())});
        cases.push_back({"right" + by, QPointF(right, middle.y())});
        cases.push_back({"top" + by, QPointF(middle.x(), top)});
        cases.push_back({"bottom" + by, QPointF(middle.x(), bottom)});
        cases.push_back({"top-left" + by, QPointF(left, top)});
        cases.push_back({"top-right" + by, QPointF(right, top)});
        cases.push_back({"bottom-left" + by, QPointF(left, bottom)});
        cases.push_back({"bottom-right" + by, QPointF(right, bottom)});
    }
    const struct {
        const char* name;
        std::function<std::unique_ptr<awMarkMenu>()> make;
    } menus[] = {{"the view menu", viewMenu}, {"the brush menu", brushMenu}};
    const QRectF onTheScreen = screen.adjusted(-0.01, -0.01, 0.01, 0.01);
    for (const auto& m : menus)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(m.name) + ", " + c.where);
            std::unique_ptr<awMarkMenu> menu = m.make();
            // The layout is made as the frame is drawn, shown or not: the window need not show.
            awQtMarkMenuView view(menu.get(), c.pen, false, nullptr, nullptr);
            sendPen(&view, Pen::eMouse, QEvent::MouseButtonPress, view.mapFromGlobal(c.pen));
            view.fireGestureTimer();
            ASSERT_EQ(menu->currentItem(), nullptr);
            // On the screen, Qt coordinates; the menu's centre is the view's middle.
            std::vector<QRectF> pictures, labels;
            for (int compass = 0; compass < 16; compass += 2) {
                auto* item = dynamic_cast<awQtMarkImageItem*>(menu->itemAtCompass(compass));
                pictures.emplace_back(view.mapToGlobal(QPointF(320.0 + item->left(), 320.0 - item->bottom() - item->height())),
                                      QSizeF(item->width(), item->height()));
                const QRectF box = item->lastLabelBox();
                ASSERT_GT(box.width(), 10.0) << "compass " << compass;
                EXPECT_TRUE(QRectF(0, 0, 640, 640).contains(box)) << "compass " << compass;
                labels.emplace_back(view.mapToGlobal(QPointF(box.x(), 640.0 - box.bottom())), box.size());
            }
            for (std::size_t i = 0; i < labels.size(); ++i) {
                const int compass = int(2 * i);
                EXPECT_TRUE(onTheScreen.contains(pictures[i])) << "the picture at compass " << compass;
                EXPECT_TRUE(onTheScreen.contains(labels[i])) << "the label at compass " << compass;
                const double own = gapBetween(labels[i], pictures[i]);
                EXPECT_LE(own, 4.0) << "the label at compass " << compass << " lies off its picture";
                for (std::size_t j = 0; j < labels.size(); ++j) {
                    if (j == i)
                        continue;
                    EXPECT_LT(own, gapBetween(labels[i], pictures[j]))
                        << "the label at compass " << compass << " lies as near the picture at " << 2 * j;
                    EXPECT_FALSE(labels[i].intersects(pictures[j]))
                        << "the label at compass " << compass << " covers the picture at " << 2 * j;
                    EXPECT_FALSE(labels[i].intersects(labels[j]))
                        << "the labels at compass " << compass << " and " << 2 * j << " overlap";
                }
            }
            view.cancel();
        }
}

// As soon as the items show (the pen resting in the middle, no item current), each carries its
// name in a box on its outer side, inside the view, over no picture and no other label.
TEST(awQtMarkImageItem, EveryItemCarriesItsLabelOnceTheItemsShow)
{
    ColourLoader loader;
    std::unique_ptr<awMarkMenu> menu = eightItemMenu();
    awQtMarkMenuView view(menu.get(), QPointF(QGuiApplication::primaryScreen()->geometry().center()), false, nullptr,
                          nullptr);
    view.popUp();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    sendPen(&view, Pen::eMouse, QEvent::MouseButtonPress, QPointF(320.0, 320.0));
    view.fireGestureTimer();
    view.repaint();
    ASSERT_EQ(menu->currentItem(), nullptr);
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    std::vector<QRectF> labels, pictures;
    for (int compass = 0; compass < 16; compass += 2) {
        auto* item = dynamic_cast<awQtMarkImageItem*>(menu->itemAtCompass(compass));
        labels.push_back(item->lastLabelBox());
        pictures.push_back(QRectF(320.0 + item->left(), 320.0 + item->bottom(), item->width(), item->height()));
    }
    for (std::size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE("compass " + std::to_string(2 * i));
        const QRectF& box = labels[i];
        ASSERT_GT(box.width(), 10.0);
        EXPECT_TRUE(QRectF(0, 0, 640, 640).contains(box));
        // Outward: from the picture's middle towards the box's, away from the menu's centre.
        const QPointF outward = pictures[i].center() - QPointF(320, 320);
        const QPointF towardsBox = box.center() - pictures[i].center();
        EXPECT_GT(outward.x() * towardsBox.x() + outward.y() * towardsBox.y(), 0.0);
        for (std::size_t j = 0; j < labels.size(); ++j) {
            EXPECT_FALSE(box.intersects(pictures[j])) << "over the picture at compass " << 2 * j;
            EXPECT_TRUE(j == i || !box.intersects(labels[j])) << "over the label at compass " << 2 * j;
        }
        // The text is drawn on the label's background (Qt rows run down).
        int text = 0;
        const QRect inner = QRectF(box.x() + 2, 640 - box.bottom() + 2, box.width() - 4, box.height() - 4).toAlignedRect();
        for (int y = inner.top(); y < inner.bottom(); ++y)
            for (int x = inner.left(); x < inner.right(); ++x)
                text += !sameColour(shown.pixelColor(x, y), QColor(251, 251, 198), 8);
        EXPECT_GT(text, 10);
    }
    view.cancel();
}
