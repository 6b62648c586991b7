/*
 * Pins down the conversions between toolkit and Qt values: rectangles, scale factors, colours,
 * mouse and wheel events, and the choice of platform plugin. The toolkit measures y upwards from
 * the bottom of the primary screen and Qt downwards from the top, so many expected numbers come
 * from a flip against a height. Most tests walk a table of inputs and results; the event tests
 * share one widget of known geometry. Tests that depend on environment variables set them for one
 * table row at a time.
 */
#include "awUIColor.h"
#include "awUIQtEventUtil.h"
#include "awUIQtFactory.h"
#include "awUIQtUtil.h"
#include "awTestScopedEnv.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <cstdlib>

namespace {

using awTest::ScopedEnv;

// The flipped y is the screen height less the frame's top edge: 1080 - (100 + 300) = 680. The way
// back is the same sum, 1080 - (680 + 300) = 100.
TEST(awUIQtUtil, ToolkitFramesFlipAgainstThePrimaryScreen)
{
    EXPECT_EQ(awUIQtUtil::toQtScreenRect(awUI::Rectangle(10, 100, 200, 300), 1080), QRect(10, 680, 200, 300));
    const awUI::Rectangle back = awUIQtUtil::fromQtScreenRect(QRect(10, 680, 200, 300), 1080);
    EXPECT_EQ(back.x(), 10);
    EXPECT_EQ(back.y(), 100);
    EXPECT_EQ(back.width(), 200);
    EXPECT_EQ(back.height(), 300);
    // Without a height the primary screen's serves.
    const int h = awUIQtUtil::primaryScreenHeight();
    ASSERT_GT(h, 0);
    EXPECT_EQ(awUIQtUtil::toQtScreenRect(awUI::Rectangle(0, 0, 50, 40)), QRect(0, h - 40, 50, 40));
}

// Each value goes to the nearest whole point, a half up, on both sides of zero: a whole
// negative value (a frame left of or below the primary screen's origin) stays what it is.
TEST(awUIQtUtil, RectanglesSnapToTheNearestPointAHalfUp)
{
    // Adding a half and taking the floor gives these results: -0.7 becomes -1, 2.5 becomes 3 and
    // -2.5 becomes -2. Sizes round by themselves, not as the distance between rounded edges: in
    // the third case the edges -1.6 and 0.6 would snap to -2 and 1, a width of 3, yet 2.2 gives 2.
    struct Case {
        awUI::Rectangle in;
        QRect out;
    } const cases[] = {
        {awUI::Rectangle(-0.7, 2.5, 10.5, 1.49), QRect(-1, 3, 11, 1)},
        {awUI::Rectangle(0.49, 0.5, 1.0, 0.0), QRect(0, 1, 1, 0)},
        {awUI::Rectangle(-1.6, -0.4, 2.2, 3.51), QRect(-2, 0, 2, 4)},
        {awUI::Rectangle(-317, -1, 170, 360), QRect(-317, -1, 170, 360)},
        {awUI::Rectangle(-2.5, -0.5, 3, 4), QRect(-2, 0, 3, 4)},
    };
    for (Case const& c : cases)
        EXPECT_EQ(awUIQtUtil::toRectangle(c.in), c.out) << c.in.x() << "," << c.in.y();
    // A frame reaching below the screen's bottom comes back from the toolkit as it went.
    const awUI::Rectangle below(40, -257, 170, 300);
    // Here 800 - (-257 + 300) = 757 on the Qt side, and 800 - (757 + 300) = -257 on the way back;
    // clamping to the screen in either direction would break the round trip.
    EXPECT_EQ(awUIQtUtil::fromQtScreenRect(awUIQtUtil::toQtScreenRect(below, 800), 800), below);
}

// A factor of 0 means no override. The whole text must be a number, so "2abc" is refused and not
// read as 2.
TEST(awUIQtUtil, HdFactorTakesOnlyPositiveNumbers)
{
    struct Case {
        char const* value;
        double factor;
    } const cases[] = {
        {"2", 2.0}, {"1.5", 1.5}, {"x", 0.0}, {"-1", 0.0}, {"0", 0.0}, {"2abc", 0.0}, {"", 0.0}, {nullptr, 0.0},
    };
    for (Case const& c : cases) {
        ScopedEnv env("QVX_HD_FACTOR", c.value);
        EXPECT_DOUBLE_EQ(awUIQtUtil::hdFactorOverride(), c.factor) << (c.value ? c.value : "(unset)");
        // Without a usable value the screen's own factor (1 on the offscreen screen) serves.
        QWidget widget;
        EXPECT_DOUBLE_EQ(awUIQtUtil::scaleFactor(&widget), c.factor > 0 ? c.factor : widget.devicePixelRatioF());
    }
}

// Green is 128 / 255, about 0.502, and gets a tolerance because QColor keeps channels as 16-bit
// integers. A null colour reads as opaque black.
TEST(awUIQtUtil, ColoursReadIntegerAndFractionalValues)
{
    aw::Reference<awUI::Color> orange = awUI::Color::fromRGBA(255, 128, 0, 255);
    const QColor c = awUIQtUtil::toQColor(orange.get());
    EXPECT_FLOAT_EQ(c.redF(), 1.0f);
    EXPECT_NEAR(c.greenF(), 128.0 / 255.0, 1e-4);
    EXPECT_FLOAT_EQ(c.blueF(), 0.0f);
    EXPECT_FLOAT_EQ(c.alphaF(), 1.0f);
    EXPECT_EQ(awUIQtUtil::toQColor(nullptr), QColor(0, 0, 0, 255));
}

TEST(awUIQtFactory, OnlyAQtFactoryAnswersAsOne)
{
    ASSERT_NE(awUI::QtFactory::getInstance(), nullptr);
    // The factory that main installed before the tests ran still stands, so a second install hands
    // back null.
    EXPECT_EQ(awUI::QtFactory::install(), nullptr) << "a second factory must not be installed";
}

class awUIQtEventUtilTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The height of 50 is what local y flips against, and the origin (10, 20) is what
        // separates local from screen positions.
        view.setGeometry(10, 20, 100, 50);
    }
    QWidget view;
};

// Left is 1, middle 2 and right 4, but the held value is not a mask: with left and right both down
// it is 1, not 5. A release names its button as changed while held is already 0, and moves carry a
// click count of 0.
TEST_F(awUIQtEventUtilTest, ButtonsFollowTheToolkitModel)
{
    struct Case {
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
        int changed, held, clicks;
    } const cases[] = {
        {QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, 1, 1, 1},
        {QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, 1, 1, 2},
        {QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, 1, 0, 1},
        {QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, 4, 4, 1},
        {QEvent::MouseMove, Qt::NoButton, Qt::RightButton, 0, 4, 0},
        {QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, 4, 0, 1},
        {QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, 2, 2, 1},
        {QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton, 0, 2, 0},
        {QEvent::MouseMove, Qt::NoButton, Qt::LeftButton | Qt::RightButton, 0, 1, 0},
        {QEvent::MouseMove, Qt::NoButton, Qt::NoButton, 0, 0, 0},
    };
    for (Case const& c : cases) {
        QMouseEvent qe(c.type, QPointF(5, 10), QPointF(15, 30), c.button, c.buttons, Qt::NoModifier);
        const awUI::MouseEvent e = awUIQtEventUtil::createMouseEvent(nullptr, &view, qe);
        EXPECT_EQ(e.getChangedButton(), c.changed) << c.type << " " << c.button;
        EXPECT_EQ(e.getButtons(), c.held) << c.type << " " << c.button;
        EXPECT_EQ(e.getClickCount(), c.clicks) << c.type << " " << c.button;
    }
}

// Modifiers do add up as bits: shift 1, meta 2, alt 4 and control 8, so shift with control is 9
// and all four are 15.
TEST_F(awUIQtEventUtilTest, ModifiersFollowTheApplicationsKeys)
{
    struct Case {
        Qt::KeyboardModifiers qt;
        int toolkit;
    } const cases[] = {
        {Qt::ShiftModifier | Qt::ControlModifier, 9},
        {Qt::MetaModifier, 2},
        {Qt::AltModifier, 4},
        {Qt::ControlModifier, 8},
        {Qt::NoModifier, 0},
        {Qt::ShiftModifier | Qt::MetaModifier | Qt::AltModifier | Qt::ControlModifier, 15},
    };
    for (Case const& c : cases) {
        QMouseEvent qe(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton, c.qt);
        EXPECT_EQ(awUIQtEventUtil::createMouseEvent(nullptr, &view, qe).getModifiers(), c.toolkit) << c.toolkit;
    }
}

// Local y is 50 - 10 = 40. Screen positions add the local ones to the view's flipped frame. Window
// y is the exception: it still runs downwards and is in device pixels, 10 times the pixel ratio.
TEST_F(awUIQtEventUtilTest, PositionsHaveYUpwards)
{
    QMouseEvent qe(QEvent::MouseButtonPress, QPointF(5, 10), QPointF(15, 30), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
    const awUI::MouseEvent e = awUIQtEventUtil::createMouseEvent(nullptr, &view, qe);
    EXPECT_DOUBLE_EQ(e.getLocalXY().x, 5);
    EXPECT_DOUBLE_EQ(e.getLocalXY().y, 40);
    const awUI::Rectangle frame = awUIQtUtil::fromQtScreenRect(view.geometry());
    EXPECT_DOUBLE_EQ(e.getScreenXY().x, frame.x() + 5);
    EXPECT_DOUBLE_EQ(e.getScreenXY().y, frame.y() + 40);
    EXPECT_DOUBLE_EQ(e.getWindowXY().y, 10 * view.devicePixelRatioF());
}

// Qt reports 120 units a notch, so 240 gives 2.0 and -60 gives -0.5, sign kept. Only the larger
// axis survives, and the tie (360, -360) goes to the horizontal one.
TEST_F(awUIQtEventUtilTest, WheelTakesTheLargerAxisInNotches)
{
    struct Case {
        QPoint angle;
        bool vertical;
        double delta;
    } const cases[] = {
        {QPoint(360, -360), false, 3.0},
        {QPoint(120, -360), true, -3.0},
        {QPoint(0, 240), true, 2.0},
        {QPoint(-60, 0), false, -0.5},
    };
    for (Case const& c : cases) {
        QWheelEvent qe(QPointF(5, 10), QPointF(15, 30), QPoint(), c.angle, Qt::NoButton, Qt::AltModifier,
                       Qt::NoScrollPhase, false);
        const awUI::WheelEvent e = awUIQtEventUtil::createWheelEvent(nullptr, &view, qe);
        EXPECT_EQ(e.isVertical(), c.vertical) << c.angle.x() << "," << c.angle.y();
        EXPECT_DOUBLE_EQ(e.getDelta(), c.delta) << c.angle.x() << "," << c.angle.y();
        EXPECT_EQ(e.getModifiers(), 4);
        EXPECT_EQ(e.getButtons(), 0);
    }
}

} // namespace

namespace {

// The switch to xcb needs both a Wayland and an X display, and a platform already named is left
// alone. The QApplication exists by now and has read its platform, so changing the variable here
// does not move the running tests to another one.
TEST(awUIQtUtil, PanelsPreferXcbUnderWaylandUnlessThePlatformIsSet)
{
    struct Case {
        char const* platform;
        char const* wayland;
        char const* display;
        bool chosen;
        char const* result;
    } const cases[] = {
        {nullptr, "wayland-0", ":0", true, "xcb"},
        {"", "wayland-0", ":0", true, "xcb"},
        {"wayland", "wayland-0", ":0", false, "wayland"},
        {"offscreen", "wayland-0", ":0", false, "offscreen"},
        {nullptr, "wayland-0", nullptr, false, nullptr},
        {nullptr, nullptr, ":0", false, nullptr},
    };
    for (Case const& c : cases) {
        ScopedEnv platform("QT_QPA_PLATFORM", c.platform);
        ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
        ScopedEnv display("DISPLAY", c.display);
        EXPECT_EQ(awUIQtUtil::preferXcbForPanels(), c.chosen) << (c.platform ? c.platform : "(unset)");
        // The choice takes effect through the environment, so the variable is read back as well as
        // the return value; a null result means it must still be unset.
        char const* now = std::getenv("QT_QPA_PLATFORM");
        if (c.result)
            EXPECT_STREQ(now, c.result);
        else
            EXPECT_TRUE(now == nullptr) << now;
    }
}

} // namespace
