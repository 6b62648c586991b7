// The selection tools in the drawing window, tried as a new user would: the mouse drags a
// rectangle over the canvas; the marching ants run round it where the mouse went (not mirrored),
// and the window's picture matches what the memory viewer paints over the same stack. Then the
// longer run: the transform puck comes up under the pointer, a drag in its ring turns the
// selection while the angle shows, Ctrl+C and Ctrl+V (the window's menu bar, the system
// clipboard) float the copy in the middle of the view, the Image menu's crop tool crops to a
// dragged rectangle by its button and Ctrl+Z restores the canvas. Real window, real OpenGL, under
// Xvfb (label gl).

#include "CanvasQtFixture.h"
#include "PuckTestSupport.h"
#include "SketchWindowTestSupport.h"
#include "ToolDragFixture.h"
#include "ToolWindowFixture.h"

#include "TpRectCrop.h"
#include "TpRectSelect.h"
#include "TpXFormSelection.h"

#include "TpQtClipboard.h"
#include "TpQtDrawImage.h"
#include "TpQtHotkeyHandler.h"
#include "TpQtSketchMenuDispatcher.h"
#include "TpQtSketchWindow.h"
#include "TpQtZazevaDero.h"

#include "ManualRunLoop.h"

#include "EventCompressHelper.h"
#include "TpActionCatalogue.h"
#include "TpEngineTimers.h"
#include "TpEventFactory.h"
#include "TpHostCallbacks.h"
#include "TpGrowCanvasCommand.h"
#include "TpLSVBase.h"

#include "PaintManager.h"
#include "PntUndoOper.h"
#include "awEventFactory.h"
#include "awAlertMessage.h"
#include "awTestDisplay.h"
#include "awTestImageCompare.h"
#include "awUndoGroup.h"
#include "awUndoManager.h"
#include "ilSPMemoryImg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <xcb/xcb.h>

using namespace sketchwindowtest;

// The system clipboard, counting what went on it.
class SelectWindowClipboard final : public TpClipboard {
public:
    bool copyImgToClipboard(ilSPMemoryImg* image) override
    {
        if (image != nullptr) {
            lastWidth = image->getWidth();
            lastHeight = image->getHeight();
        }
        ++copies;
        return qt.copyImgToClipboard(image);
    }
    aw::Reference<ilSPMemoryImg> getImage() override { return qt.getImage(); }
    bool hasImage() override { return qt.hasImage(); }
    awString::IString refusal() const override { return qt.refusal(); }
    TpQtClipboard qt;
    int copies = 0, lastWidth = 0, lastHeight = 0;
};

class TpSelectWindowTest : public ToolDragFixture<DocumentToolWindowFixture> {
protected:
    void registerTools() override
    {
        TpRectSelect::sRegister();
        TpRectCrop::sRegister();
    }
    void afterShow() override
    {
        // The system clipboard and the window's menu bar, as the application has them.
        TpClipboard::install(&clipboard);
        TpQtDrawImage::sInstall();
        dispatcher = new TpQtSketchMenuDispatcher(window->menuBar(), &menus);
        // The menu shortcuts need the window to have the keyboard focus of the display.
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window.get());
        tools->activateTool(static_cast<unsigned>(eToolRectSelect));
        ASSERT_NE(select(), nullptr);
    }
    void beforeWindowGoes() override
    {
        TpClipboard::install(nullptr);
        TpDrawImage::sInstallFactory(nullptr);
        DocumentToolWindowFixture::beforeWindowGoes();
    }

    TpRectSelect* select() { return dynamic_cast<TpRectSelect*>(tools->getTool(eToolRectSelect)); }
    TpRectCrop* crop() { return dynamic_cast<TpRectCrop*>(tools->getTool(eToolCrop)); }
    TpSelect* current() { return dynamic_cast<TpSelect*>(tools->currentTool()); }
    static constexpr int kSlot = PaintManager::kCurrentSlot;
    // The widget position of a screen pixel (y up) and back.
    QPoint widget(double sx, double sy)
    {
        const double ratio = canvas()->devicePixelRatioF();
        return QPoint(static_cast<int>(std::lround(sx / ratio)),
                      static_cast<int>(std::lround((canvas()->heightInPixel() - sy) / ratio)));
    }
    QPointF screenPixel(QPoint at)
    {
        const TpPenEvent e = canvas()->penEvent(QPointF(at), 1.0f, Qt::NoModifier, TpPenEvent::eDeviceMouse);
        return QPointF(e.x * e.viewScale, e.y * e.viewScale);
    }
    // The canvas grown to width x height (the window makes it as large as its view was before it
    // showed) and an opaque gradient over it, on the current layer; no undo steps.
    void paintCanvas(int width, int height)
    {
        ASSERT_TRUE(TpGrowCanvasCommand::performCommand(TpCropCommand::sCanvasTile(), ilTile(0, 0, 0, width, height, 1)));
        ASSERT_EQ(canvasSize(), QSize(width, height));
        std::vector<unsigned char> bytes(static_cast<std::size_t>(width) * height * 4u);
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i) {
                unsigned char* p = &bytes[(static_cast<std::size_t>(j) * width + i) * 4u];
                p[0] = static_cast<unsigned char>(i), p[1] = static_cast<unsigned char>(j), p[2] = 160, p[3] = 255;
            }
        ilImage* image = PaintCore.GetCurrentLayerImage(kSlot);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->setTile3D(0, 0, 0, width, height, 1, bytes.data()), ilStatusOK);
        PaintCore.DamageRegion(ilTile(0, 0, 0, width, height, 1), kSlot);
        if (awUndo::Manager* undo = awUndo::getInstalledManager())
            undo->clearAllGroups();
    }
    // The current layer's pixels over the canvas.
    static std::vector<unsigned char> canvasBytes()
    {
        int x = 0, y = 0, w = 0, h = 0;
        PaintCore.GetCanvasBounds(x, y, w, h, kSlot);
        std::vector<unsigned char> bytes(static_cast<std::size_t>(w) * h * 4u);
        ilImage* image = PaintCore.GetCurrentLayerImage(kSlot);
        if (image == nullptr || image->getTile3D(x, y, 0, w, h, 1, bytes.data()) != ilStatusOK)
            return {};
        return bytes;
    }
    static QSize canvasSize()
    {
        int x = 0, y = 0, w = 0, h = 0;
        PaintCore.GetCanvasBounds(x, y, w, h, kSlot);
        return QSize(w, h);
    }
    SelectWindowClipboard clipboard;
    TpQtSketchMenuDispatcher* dispatcher = nullptr; // the menu bar's
    EventCompressHelper* dragCompressor() override { return current() ? current()->compressor() : nullptr; }
    // Pure black pixels of the grab within a box of widget positions.
    static int blackIn(const QImage& screen, QRect box)
    {
        int n = 0;
        box = box.intersected(screen.rect());
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if ((screen.pixel(x, y) & 0xFFFFFFu) == 0u)
                    ++n;
        return n;
    }

    PuckPictures pictures;
};

TEST_F(TpSelectWindowTest, ADraggedRectangleShowsItsAntsWhereTheMouseWent)
{
    // Over the canvas, in the lower part of the window, so that a mirrored outline would lie higher.
    const ilTile shown = PaintCore.GetCanvasScrnBounds(PaintManager::kCurrentSlot);
    const double ratio = canvas()->devicePixelRatioF();
    const int viewHeight = canvas()->heightInPixel();
    auto widget = [&](double sx, double sy) {
        return QPoint(static_cast<int>(sx / ratio), static_cast<int>((viewHeight - sy) / ratio));
    };
    const QPoint from = widget(shown.x + shown.nx * 0.2, shown.y + shown.ny * 0.35);
    const QPoint to = widget(shown.x + shown.nx * 0.8, shown.y + shown.ny * 0.1);
    dragFromTo(from, to);
    ASSERT_TRUE(select()->isRegionSelected());
    // The transform puck popped at the release fades away; the outline shows without it.
    TpPuck::sCancelFade();
    const QImage screen = grab();
    const QRect drawn(QPoint(static_cast<int>(from.x() * ratio), static_cast<int>(from.y() * ratio)),
                      QPoint(static_cast<int>(to.x() * ratio), static_cast<int>(to.y() * ratio)));
    const QRect topEdge(drawn.left() + 8, drawn.top() - 2, drawn.width() - 16, 5);
    const int mirroredTop = screen.height() - 1 - drawn.top();
    const QRect mirroredEdge(drawn.left() + 8, mirroredTop - 2, drawn.width() - 16, 5);
    EXPECT_GT(blackIn(screen, topEdge), drawn.width() / 4) << "the ants along the dragged edge";
    EXPECT_EQ(blackIn(screen, mirroredEdge), 0) << "nothing where a mirrored outline would be";
    // The outline runs along pixel edges, where OpenGL and the memory viewer may pick the pixel
    // on either side: the two pictures may differ along it, nowhere else.
    int over = 0;
    EXPECT_GE(canvasqt::differenceFromMemoryViewer(*canvas(), screen, {}, 2, &over), 0);
    EXPECT_LE(over, 2 * (drawn.width() + drawn.height() + 2)) << "the window shows what the engine's viewer paints";
}

TEST_F(TpSelectWindowTest, ANewUserSelectsTurnsCopiesPastesCropsAndUndoes)
{
    paintCanvas(480, 320);
    awUndo::Manager* undo = awUndo::getInstalledManager();
    ASSERT_NE(undo, nullptr);
    const ilTile shown = PaintCore.GetCanvasScrnBounds(kSlot);
    const int layers = PaintCore.GetLayerCount(kSlot);

    // A rectangle dragged over the left half of the canvas: it floats, the ants run round it.
    const QPoint from = widget(shown.x + shown.nx * 0.15, shown.y + shown.ny * 0.75);
    const QPoint to = widget(shown.x + shown.nx * 0.45, shown.y + shown.ny * 0.3);
    dragFromTo(from, to);
    ASSERT_EQ(select()->mode(), TpSelect::eModeFloating);
    EXPECT_EQ(PaintCore.GetLayerCount(kSlot), layers + 1) << "the pixels float in a layer of their own";
    TpPuck::sCancelFade();
    const QImage plain = grab();
    (void)plain.save(QString::fromStdString(awTest::testOutputFolder() + "/select_ants.png"));
    const double ratio = canvas()->devicePixelRatioF();
    const QRect drawn(QPoint(static_cast<int>(from.x() * ratio), static_cast<int>(from.y() * ratio)),
                      QPoint(static_cast<int>(to.x() * ratio), static_cast<int>(to.y() * ratio)));
    EXPECT_GT(blackIn(plain, QRect(drawn.left() + 8, drawn.bottom() - 2, drawn.width() - 16, 5)), drawn.width() / 4)
        << "the ants along the bottom edge";
    EXPECT_GT(blackIn(plain, QRect(drawn.left() - 2, drawn.top() + 8, 5, drawn.height() - 16)), drawn.height() / 4)
        << "the ants along the left edge";

    // The pointer over the selection brings up the transform puck under it.
    const QPoint middle = (from + to) / 2;
    hover(middle);
    hover(middle + QPoint(1, 0));
    TpTransformPuck& puck = select()->transformPuck();
    ASSERT_TRUE(puck.isActive());
    const QImage withPuck = grab();
    const QPoint puckAt = widget(puck.centerX(), puck.centerY());
    const int r = static_cast<int>(puck.getRadius());
    EXPECT_GT(changedPixels(plain, withPuck, 0, QRect(puckAt * ratio - QPoint(r, r), QSize(2 * r, 2 * r))), r * r / 2)
        << "the puck shows on the screen";

    // A drag in its ring (30 pixels right of its middle) turns the selection; the angle shows
    // while the mouse button is down.
    const QPoint ring = puckAt + QPoint(static_cast<int>(30 / ratio), 0);
    hover(ring);
    ASSERT_EQ(puck.highlightArea(), 2) << "the ring";
    std::string angleShown;
    bool boxOnScreen = false;
    QRect boxShown;
    QImage turning;
    const QPoint swung = ring + QPoint(0, static_cast<int>(60 / ratio));
    dragThrough({ring, swung, swung + QPoint(-static_cast<int>(20 / ratio), static_cast<int>(20 / ratio))}, [&] {
        TpXFormSelection* turn = select()->operation();
        ASSERT_NE(dynamic_cast<TpXFormRotateSelection*>(turn), nullptr);
        angleShown = turn->textBoxShown().asUTF8();
        int x = 0, y = 0, z = 0;
        ilTile bounds;
        float opacity = 0.0f;
        boxOnScreen = turn->textBoxImage() != nullptr &&
                      canvas()->viewer()->getManipOverlayInformation(turn->textBoxImage(), x, y, bounds, opacity, z);
        if (boxOnScreen) {
            // The overlay's place in screen pixels (y up) as a rectangle of the grab (y down).
            const int w = turn->textBoxImage()->getWidth(), h = turn->textBoxImage()->getHeight();
            boxShown = QRect(x, canvas()->heightInPixel() - y - h, w, h);
        }
        turning = grab();
        (void)turning.save(QString::fromStdString(awTest::testOutputFolder() + "/select_turning.png"));
    });
    EXPECT_NE(angleShown.find("\u00B0"), std::string::npos) << "the angle in degrees: " << angleShown;
    ASSERT_TRUE(boxOnScreen) << "the value box over the canvas";
    EXPECT_EQ(select()->operation(), nullptr) << "the turn ended with the release";
    const float angle = select()->xform().asLayerStackTransform().rotation;
    EXPECT_GT(std::fabs(angle), 5.0f) << "turned";
    EXPECT_EQ(select()->mode(), TpSelect::eModeFloating);
    const QImage turned = grab();
    EXPECT_GT(changedPixels(plain, turned, 0, drawn), drawn.width() * drawn.height() / 8) << "the turn shows";
    EXPECT_GT(changedPixels(turning, turned, 0, boxShown), boxShown.width() * boxShown.height() / 20)
        << "the value box was drawn while the button was down and went with the release";

    // Ctrl+C puts the turned pixels on the clipboard (their bounding box grew with the turn);
    // Ctrl+V floats the copy in the middle of the view.
    QTest::keyClick(canvas(), Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(clipboard.copies, 1) << "Ctrl+C reached Copy";
    EXPECT_TRUE(TpClipboard::sHasImage());
    EXPECT_GT(clipboard.lastWidth, drawn.width() / ratio) << "the turned selection's box";
    const int copiedWidth = clipboard.lastWidth, copiedHeight = clipboard.lastHeight;
    QTest::keyClick(canvas(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(select()->mode(), TpSelect::eModeFloating) << "the copy floats";
    EXPECT_EQ(PaintCore.GetLayerCount(kSlot), layers + 1) << "the turned selection put down, the copy lifted";
    const ilTile pasted = select()->region();
    EXPECT_EQ(pasted.nx, copiedWidth);
    EXPECT_EQ(pasted.ny, copiedHeight);
    float vx = static_cast<float>(canvas()->widthInPixel()) * 0.5f, vy = static_cast<float>(canvas()->heightInPixel()) * 0.5f;
    PaintCore.ScreenToLayerStackCoords(vx, vy, kSlot);
    EXPECT_NEAR(pasted.x + pasted.nx * 0.5, vx, 2.0) << "mid-view";
    EXPECT_NEAR(pasted.y + pasted.ny * 0.5, vy, 2.0) << "mid-view";

    // The Image menu's crop tool: the paste is put down, a dragged rectangle shows the crop
    // button beside it, and a click on the button crops the canvas to the rectangle.
    QAction* cropItem = dispatcher->action("onImageTransformCrop");
    ASSERT_NE(cropItem, nullptr);
    cropItem->trigger();
    ASSERT_EQ(current(), crop()) << "the crop tool is current";
    EXPECT_EQ(PaintCore.GetLayerCount(kSlot), layers) << "the paste was put down";
    const std::vector<unsigned char> beforeCrop = canvasBytes();
    const QSize sizeBeforeCrop = canvasSize();
    const QPoint c0 = widget(shown.x + shown.nx * 0.55, shown.y + shown.ny * 0.7);
    const QPoint c1 = widget(shown.x + shown.nx * 0.8, shown.y + shown.ny * 0.35);
    dragFromTo(c0, c1);
    ASSERT_TRUE(crop()->isCropRegionSelected());
    const ilTile region = crop()->region();
    ilSPMemoryImg* button = crop()->buttonImage();
    ASSERT_NE(button, nullptr);
    const QPoint onButton = widget(crop()->buttonX() + button->getWidth() / 2, crop()->buttonY() + button->getHeight() / 2);
    hover(onButton);
    EXPECT_TRUE(crop()->buttonHover()) << "the button lights up under the pointer";
    const QImage withButton = grab();
    (void)withButton.save(QString::fromStdString(awTest::testOutputFolder() + "/select_crop_button.png"));
    click(onButton);
    EXPECT_EQ(canvasSize(), QSize(region.nx, region.ny)) << "cropped to the rectangle";
    EXPECT_EQ(std::string(undo->getGroup(-1)->getName()), "Crop");

    // Ctrl+Z: the canvas and its pixels are back.
    QTest::keyClick(canvas(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(canvasSize(), sizeBeforeCrop);
    EXPECT_TRUE(canvasBytes() == beforeCrop) << "the pixels before the crop";
}

namespace {

// Another program's hold on the clipboard that never answers a question about it (a program that
// hangs): an X client of its own that takes the selection and then reads nothing.
class SilentClipboardOwner {
public:
    SilentClipboardOwner() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, 9, "CLIPBOARD"), nullptr);
        if (screens.rem == 0 || atom == nullptr) {
            std::free(atom);
            return;
        }
        m_selection = atom->atom;
        std::free(atom);
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screens.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(m_connection, m_window, m_selection, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }
    ~SilentClipboardOwner() { xcb_disconnect(m_connection); }
    SilentClipboardOwner(const SilentClipboardOwner&) = delete;
    SilentClipboardOwner& operator=(const SilentClipboardOwner&) = delete;

    bool ownsClipboard() const
    {
        if (m_window == XCB_NONE)
            return false;
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr);
        const bool owns = owner != nullptr && owner->owner == m_window;
        std::free(owner);
        return owns;
    }

private:
    xcb_connection_t* m_connection;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
    xcb_window_t m_window = XCB_NONE;
};

// The message boxes shown, answered at once.
class RecordingAlerts final : public awAlertBackend {
public:
    int run(const Request& request) override
    {
        shown.push_back(std::string(request.title.asUTF8()) + " | " + request.message.asUTF8());
        return 0;
    }
    void beep() override {}
    std::vector<std::string> shown;
};

} // namespace

// Ctrl+V while another program holds the clipboard and has stopped answering: the paste gives up
// within seconds (each question to the window system would otherwise wait 5 s, over a minute in
// all), says why, and leaves the drawing as it was; Paste stays offered for the next try.
TEST_F(TpSelectWindowTest, APasteFromAClipboardOwnerThatNeverAnswersGivesUpWithinSecondsAndSaysWhy)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    paintCanvas(120, 80);
    const std::vector<unsigned char> before = canvasBytes();
    const int layers = PaintCore.GetLayerCount(kSlot);
    SilentClipboardOwner owner;
    ASSERT_TRUE(owner.ownsClipboard());
    RecordingAlerts alerts;
    awAlertBackend& previous = awAlertMessage::backend();
    awAlertMessage::setBackend(&alerts);
    QElapsedTimer took;
    took.start();
    QTest::keyClick(canvas(), Qt::Key_V, Qt::ControlModifier);
    const qint64 milliseconds = took.elapsed();
    awAlertMessage::setBackend(&previous);
    EXPECT_LT(milliseconds, 4000) << "bounded well below the window system's own 5 s a question";
    ASSERT_EQ(alerts.shown.size(), 1u) << "the paste says why nothing came";
    EXPECT_NE(alerts.shown[0].find("The program holding the clipboard did not answer within 2 seconds"),
              std::string::npos)
        << alerts.shown[0];
    EXPECT_NE(select()->mode(), TpSelect::eModeFloating) << "nothing floats";
    EXPECT_EQ(PaintCore.GetLayerCount(kSlot), layers);
    EXPECT_EQ(canvasBytes(), before);
    EXPECT_TRUE(TpClipboard::sHasImage()) << "Paste stays offered";
}
