/*
 * Shows the marker library picture in a floating Qt window and turns pointer, wheel and tooltip
 * events into selections and redraws. The view converts each point to palette units, asks the
 * picture which hot spot and tablet lie there, and passes the result to the controller, whose
 * press flags tell a tab from a colour bar. Changes come back through handleColorChanged, which
 * either recomposes the picture or rebuilds it and has the window resized. The window around the
 * view takes care of placing, showing and closing. setController has to run before initFerloImage.
 */
#include "TpQtFerloLibraryDialog.h"

#include "TpFerloLibraryController.h"
#include "TpFerloLibraryImage.h"
#include "TpFerloPresets.h"

#include "ImageBlender.h"
#include "TpBrushIconOverlay.h"
#include "TpBrushPresetIconManager.h"
#include "TpColor.h"
#include "TpModelessDialogManager.h"
#include "TpQtPenPanels.h"
#include "TpQtQuitWatch.h"
#include "TpSketchToolManager.h"
#include "TpZazevaDeroController.h"
#include "awQtImageConversions.h"
#include "awQtScreen.h"
#include "awQtString.h"
#include "awUIQtFakeMainWindow.h"
#include "awUserPreference.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

namespace {

// The span of x over which the library's two colour bars take the pointer.
bool onBarSpan(int x) { return x >= 5 && x <= 141; }

// The image is converted at the given scale and then marked with that pixel ratio, so it appears
// at its size in points: 64 pixels at scale 2 cover 32 points.
QPixmap libraryPixmap(ilSPMemoryImg* image, int scale)
{
    QImage shown = awQtImageConversions::fromIlSPMemoryImg(image, static_cast<float>(scale), true, true, false, true);
    QPixmap pixmap = QPixmap::fromImage(shown);
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

} // namespace

// --- The view

TpQtFerloLibraryImageView::TpQtFerloLibraryImageView(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Qt does not clear the background of an opaque widget, so paintEvent has to cover the whole
    // rectangle itself, which it does by filling it with white first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Single shot, so one start gives one repaint 50 ms later.
    m_updateTimer.setSingleShot(true);
    m_updateTimer.setInterval(50);
    connect(&m_updateTimer, &QTimer::timeout, this, [this]() { update(); });
}

TpQtFerloLibraryImageView::~TpQtFerloLibraryImageView() = default;

// Rounds the screen's ratio to a whole number, at least 1: 1.25 gives 1, and 1.5 gives 2.
int TpQtFerloLibraryImageView::viewScale() const { return std::max(1, static_cast<int>(devicePixelRatioF() + 0.5)); }

QSize TpQtFerloLibraryImageView::contentSize() const
{
    if (!m_ferloImage)
        return QSize(128, 1000);
    return QSize(m_ferloImage->contentWidth(), m_ferloImage->visibleContentHeight());
}

void TpQtFerloLibraryImageView::initFerloImage()
{
    // The picture is given the controller pointer here. A later setController changes the view's
    // pointer only and is not passed on to this picture.
    m_ferloImage = std::make_unique<TpFerloLibraryImage>(m_controller, viewScale());
    m_ferloImage->InitFerloLibrary();
    buildImage();
    m_ferloImage->refresh();
}

void TpQtFerloLibraryImageView::buildImage()
{
    if (!m_ferloImage)
        return;
    // The size is read from the picture, so InitFerloLibrary or reset comes before this. m_target
    // holds the reference to the new image, while the picture is handed the bare pointer.
    m_target = TpBrushTablet::newImage(m_ferloImage->imageWidth(), m_ferloImage->visibleImageHeight());
    m_ferloImage->SetImage(m_target.get());
    updateImage();
}

void TpQtFerloLibraryImageView::updateImage()
{
    if (!m_ferloImage)
        return;
    // The scale is read afresh each time, so composing, converting and the pixel ratio all agree.
    // If no image comes back, m_shown becomes null and paintEvent leaves the view white.
    const int scale = viewScale();
    m_ferloImage->ForceUpdate(scale);
    aw::Reference<ilSPMemoryImg> composed = m_ferloImage->GetImage();
    if (composed)
        m_shown = awQtImageConversions::fromIlSPMemoryImg(composed.get(), static_cast<float>(scale), true, true, false, true);
    else
        m_shown = QImage();
    m_shown.setDevicePixelRatio(scale);
    update();
}

void TpQtFerloLibraryImageView::handleColorChanged(bool rebuild)
{
    if (!m_ferloImage)
        return;
    // The order matters: reset comes before buildImage, which sizes the target from the picture.
    // The resize request goes through the controller to the window, which reads contentSize and
    // resizes this view too, so it waits until the picture is laid out. The updateImage at the end
    // composes once more, to take in what was done after buildImage.
    if (rebuild) {
        m_ferloImage->reset(false);
        buildImage();
        if (m_controller)
            if (const TpFerloPreset* selected = TpFerloPresets::theOne().selectedPreset())
                m_controller->pickColor(selected->GetColor());
        m_ferloImage->refresh();
        if (m_controller)
            m_controller->notifyNeedsResize();
    }
    updateImage();
}

void TpQtFerloLibraryImageView::addToolTipRect(int x, int y, int width, int height, const awString::IString& text)
{
    m_toolTips.push_back(ToolTipRect{QRect(x, y, width, height), awQtString::fromIString(text)});
}

QString TpQtFerloLibraryImageView::toolTipAt(const QPoint& point) const
{
    // Searched from the newest entry back, so where rectangles overlap the one added last wins. A
    // rectangle at y 10 with height 5 takes palette y 10 to 14.
    const QPoint p = paletteAt(QPointF(point));
    for (auto it = m_toolTips.rbegin(); it != m_toolTips.rend(); ++it)
        if (it->rect.contains(p))
            return it->text;
    return {};
}

QPoint TpQtFerloLibraryImageView::paletteAt(const QPointF& position) const
{
    // Flips y so that it grows upwards: in a view 1000 high, a pointer at y 10.4 gives 989.6,
    // truncated to 989. The top edge gives 1000 and the bottom edge 0.
    return QPoint(static_cast<int>(position.x()), static_cast<int>(height() - position.y()));
}

bool TpQtFerloLibraryImageView::penIsFaked() const
{
    // While this holds, presses, releases, hover moves and wheel turns are ignored.
    return TpSketchToolManager::inited() && TpSketchToolManager::instance()->isFakePenDown();
}

void TpQtFerloLibraryImageView::startTimer()
{
    // A start while the timer is running would put the repaint off again, so a pending one is left
    // to finish.
    if (!m_updateTimer.isActive())
        m_updateTimer.start();
}

void TpQtFerloLibraryImageView::paintEvent(QPaintEvent*)
{
    // The rebuild further down can resize and update this view. The flag keeps a paint that
    // arrives during it from starting a second rebuild.
    if (m_isDrawBlocked)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!m_shown.isNull())
        painter.drawImage(QPoint(0, 0), m_shown);
    // m_oldViewScale starts at 0 and viewScale is at least 1, so the first paint with a picture
    // always goes on to the rebuild.
    const int scale = viewScale();
    if (scale == m_oldViewScale || !m_ferloImage)
        return;
    // The first draw, and the first on a screen of another scale, rebuild the picture for it.
    m_isDrawBlocked = true;
    // Recorded before the rebuild, so later paints at this scale stop at the test above.
    m_oldViewScale = scale;
    m_ferloImage->setViewScale(scale);
    handleColorChanged(true);
    if (!m_shown.isNull())
        painter.drawImage(QPoint(0, 0), m_shown);
    m_isDrawBlocked = false;
    // The rebuild may have changed the view's size after this painter was opened, so a full
    // repaint follows from the timer.
    startTimer();
}

void TpQtFerloLibraryImageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || penIsFaked())
        return;
    mouseDown(paletteAt(event->position()));
}

void TpQtFerloLibraryImageView::mouseMoveEvent(QMouseEvent* event)
{
    // A move event has no button of its own, so the buttons held down tell a drag from a hover.
    if (event->buttons() & Qt::LeftButton)
        mouseDragged(paletteAt(event->position()), event->modifiers());
    else if (!penIsFaked())
        mouseMoved(paletteAt(event->position()));
}

void TpQtFerloLibraryImageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || penIsFaked())
        return;
    // Released outside the window: the point lies beyond the content.
    mouseUp(paletteAt(event->position()));
}

void TpQtFerloLibraryImageView::wheelEvent(QWheelEvent* event)
{
    if (penIsFaked())
        return;
    // A notch (120) counts as 5; small touchpad steps add up until they make one, a turn the other
    // way starting again.
    const int angle = event->angleDelta().y();
    if ((angle > 0 && m_wheelSum < 0) || (angle < 0 && m_wheelSum > 0))
        m_wheelSum = 0;
    // Three steps of 40 give d = 1, 3 and 5: scrollWheel ignores the first two, and the third
    // moves one group and empties the sum. A single turn of 240 gives 10 and still moves only one
    // group.
    m_wheelSum += angle;
    const int d = m_wheelSum * 5 / 120;
    if (d >= 5 || d <= -5 || event->angleDelta().y() == 0)
        m_wheelSum = 0;
    scrollWheel(d);
    event->accept();
}

void TpQtFerloLibraryImageView::focusInEvent(QFocusEvent* event)
{
    // Without tracking, Qt sends moves only while a button is held, so roll-over works only while
    // the view has the focus.
    setMouseTracking(true);
    QWidget::focusInEvent(event);
}

void TpQtFerloLibraryImageView::focusOutEvent(QFocusEvent* event)
{
    setMouseTracking(false);
    QWidget::focusOutEvent(event);
}

bool TpQtFerloLibraryImageView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // An empty text means no rectangle was hit, and a tip still showing from elsewhere is then
        // taken down.
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

void TpQtFerloLibraryImageView::mouseDown(QPoint p)
{
    if (!m_ferloImage || !m_controller)
        return;
    const int x = p.x(), y = p.y();
    const int id = m_ferloImage->getHotSpotId(x, y);
    const int tablet = m_ferloImage->getTabletIndex(x, y);
    // -1 from both lookups means that nothing was hit, and the selection stays as it was.
    if (id == -1 && tablet == -1)
        return;
    m_controller->setSelectedIdonMouseDown(id);
    m_controller->setSelected(id, tablet);
    // Comes after setSelected because it draws the colour the controller now reports as selected.
    // The cursors are thus ready before the first drag move needs them.
    prepareCursor();
    const bool pressed = m_ferloImage->SetPressedMenu(tablet, id);
    // A press on the complementary bar is handled even when SetPressedMenu returns false.
    if (pressed || m_controller->complementaryBarPressed) {
        if (m_controller->tabPressed) {
            m_ferloImage->ResetFerloButton(tablet, id);
            handleColorChanged(true);
        } else if (m_controller->colorBarPressed) {
            // Bar presses count only for x from 5 to 141. Outside that the method ends here,
            // without the reset and redraw at its end.
            if (!onBarSpan(x))
                return;
            // Pressing the bar again where its pointer already stands does not need a rebuild.
            if (x != m_controller->colorBarPointerX) {
                m_controller->colorBarPointerX = x;
                m_ferloImage->ResetFerloButton(tablet, id);
                handleColorChanged(true);
            }
        } else if (m_controller->complementaryBarPressed) {
            if (!onBarSpan(x))
                return;
            m_controller->complementaryBarPointerX = x;
            m_ferloImage->ResetFerloButton(tablet, id);
            handleColorChanged(true);
        }
    }
    if (m_ferloImage->ResetFerloButton(tablet, id)) {
        handleColorChanged(true);
        m_ferloImage->SetRollOverGroup(tablet);
    }
    updateImage();
}

void TpQtFerloLibraryImageView::mouseDragged(QPoint p, Qt::KeyboardModifiers modifiers)
{
    if (!m_ferloImage || !m_controller)
        return;
    const int x = p.x(), y = p.y();
    const int id = m_ferloImage->getHotSpotId(x, y);
    const int tablet = m_ferloImage->getTabletIndex(x, y);
    // Over tablet 1 the pressed state is left alone, unless the drag began on the colour bar.
    if (!(tablet == 1 && !m_controller->colorBarPressed))
        if (m_ferloImage->SetPressedMenu(tablet, id))
            updateImage();
    m_ferloImage->SetRollOverGroup(tablet);
    // Shift is read on each move, so pressing or releasing it in mid-drag changes the cursor with
    // the next move. A drag on the colour bar rebuilds only when x changes, so moving straight up
    // or down costs nothing.
    if (m_controller->isSelectedAllowDraged()) {
        m_isFerloColorDragging = true;
        setCursor((modifiers & Qt::ShiftModifier) ? m_copyBrushCursor : m_cursor);
    } else if (m_controller->colorBarPressed && onBarSpan(x) && x != m_controller->colorBarPointerX) {
        m_controller->colorBarPointerX = x;
        m_ferloImage->ResetFerloButton(tablet, id);
        handleColorChanged(true);
    }
}

void TpQtFerloLibraryImageView::mouseUp(QPoint p)
{
    if (!m_ferloImage || !m_controller)
        return;
    if (m_isFerloColorDragging) {
        unsetCursor();
        m_isFerloColorDragging = false;
    }
    const int x = p.x(), y = p.y();
    const int id = m_ferloImage->getHotSpotId(x, y);
    const int tablet = m_ferloImage->getTabletIndex(x, y);
    // A release on an empty spot inside the content ends here. One beyond the content goes on with
    // tablet -1, which the next test lets through to changeSelected.
    if (id == -1 && tablet == -1 && x >= 0 && x <= m_ferloImage->contentWidth() && y >= 0 &&
        y <= m_ferloImage->contentHeight())
        return;
    // Tablet 0 never changes the selection here, and a higher one does so only if it allows
    // editing.
    if (tablet < 0 || (tablet > 0 && m_ferloImage->isAllowEdit(tablet)))
        m_controller->changeSelected(id, tablet);
    // Read again because changeSelected may have changed it.
    const int selected = m_controller->getSelectedColorId();
    if (!m_ferloImage->isColorBarID(selected))
        m_ferloImage->SetPressedMenu(tablet, selected);
    m_ferloImage->SetRollOverGroup(tablet);
    m_controller->tabPressed = m_controller->colorBarPressed = m_controller->complementaryBarPressed = false;
    updateImage();
}

void TpQtFerloLibraryImageView::mouseMoved(QPoint p)
{
    if (!m_ferloImage)
        return;
    const int x = p.x(), y = p.y();
    const int id = m_ferloImage->getHotSpotId(x, y);
    TpCurrentColorInfoView* view = m_ferloImage->getCurrentColorInfoView();
    // selectedSegment is the bar segment under the pointer, or -1 for none. The picture is marked
    // dirty and composed again only when that value changes, not on every move.
    if (TpFerloColorBar* bar = view ? view->getComplemantaryColorBar() : nullptr) {
        if (bar->isColorBarSelected(id)) {
            if (!onBarSpan(x))
                return;
            const int index = bar->getSelectColorBarIndex(x);
            if (index != bar->selectedSegment) {
                bar->selectedSegment = index;
                m_ferloImage->MarkDirty();
                updateImage();
            }
        } else if (bar->selectedSegment != -1) {
            bar->selectedSegment = -1;
            m_ferloImage->MarkDirty();
            updateImage();
        }
    }
    // Recomposed only when the hot spot under the pointer makes a difference to the roll-over
    // state.
    if (m_ferloImage->SetRollOverMenu(m_ferloImage->getHotSpot(x, y)))
        updateImage();
}

void TpQtFerloLibraryImageView::scrollWheel(int d)
{
    if (d == 0)
        return;
    TpFerloPresets& store = TpFerloPresets::theOne();
    TpFerloGroup* tab = store.getCurrentTabGroup();
    if (tab == nullptr)
        return;
    // Moves one sub-group at a time and stops at both ends: with 4 groups and index 3, d = 5
    // leaves next at 3 and nothing is rebuilt. Values between -5 and 5 also change nothing.
    const int i = tab->getSelectIndex(), n = tab->GetChildCount();
    int next = i;
    if (d >= 5 && i < n - 1)
        next = i + 1;
    else if (d <= -5 && i > 0)
        next = i - 1;
    if (next == i)
        return;
    store.selectSubGroupByIndex(next, nullptr);
    handleColorChanged(true);
}

void TpQtFerloLibraryImageView::prepareCursor()
{
    // When the selected colour may not be dragged out, the cursors from an earlier press are left
    // as they are.
    if (!m_controller || !m_ferloImage || !m_controller->isAllowDragOut(m_controller->getSelectedColorId()))
        return;
    const int scale = viewScale();
    aw::Reference<ilSPMemoryImg> colour;
    // The hot spot's own picture is preferred. Without a hot spot for the id, a swatch is made
    // from the selected preset's colour.
    if (TpBrushIconOverlay* overlay = m_ferloImage->getHotSpot(m_controller->getSelectedColorId())) {
        colour = overlay->GetImage(TpBrushIconOverlay::eNormal);
    } else if (const TpFerloPreset* selected = TpFerloPresets::theOne().selectedPreset()) {
        TpFerloImageIconGenerator swatch(awString::IString(L"palette_ferlo_normal_mask.png"),
                                         awString::IString(L"palette_ferlo_color.png"),
                                         awString::IString(L"palette_ferlo_color_rollover.png"),
                                         awString::IString(L"palette_ferlo_color_pressed.png"), scale);
        colour = swatch.getNormalImage(TpColor::GetPacked(selected->GetColor()));
    }
    // A swatch that did not load makes no cursor.
    if (!colour)
        return;
    m_cursor = QCursor(libraryPixmap(colour.get(), scale), 16, 16);
    aw::Reference<ilSPMemoryImg> badge = TpBrushPresetIconManager::sInstance().loadImage(awString::IString(L"palette_CopyBrush.png"));
    aw::Reference<ilSPMemoryImg> copy;
    if (badge) {
        copy = TpBrushTablet::newImage(badge->getWidth(), badge->getHeight());
        // The badge is drawn first, and the colour is then blended over it. The y offset is the
        // difference in height, so the far edges meet: a badge 48 high and a colour 32 high give
        // 16.
        aw::Reference<ImageBlender> blender(new ImageBlender(copy.get()));
        TpBrushTablet::drawPixels(blender.get(), copy.get(), badge.get(), 0, 0);
        blender->SetBlendFunc(ImageBlender::eOver);
        TpBrushTablet::drawPixels(blender.get(), copy.get(), colour.get(), 0, copy->getHeight() - colour->getHeight());
    }
    // Without the badge the copy cursor is the colour alone: nothing is composited over a
    // picture that did not load.
    m_copyBrushCursor = QCursor(libraryPixmap(copy ? copy.get() : colour.get(), copy ? 1 : scale), 16, 16);
}

// --- The window

TpQtFerloLibraryDialog::TpQtFerloLibraryDialog()
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    // Short enough to show whole in the narrow window's title bar, beside the icon and the
    // minimise, maximise and close boxes a window manager may put there.
    setWindowTitle(QStringLiteral("Ferlo"));
    awQtScreen::floatOverDrawingWindow(this);
    m_imageView = new TpQtFerloLibraryImageView(this);
    m_imageView->move(0, 0);
    // No picture exists yet, so this is the stand-by size of 128 x 1000 until initFerloImage calls
    // notifyNeedsResize.
    setFixedSize(m_imageView->contentSize());
    m_imageView->resize(m_imageView->contentSize());
    m_follower = std::make_unique<TpQtPanelFollower>(this);
    // Stores the frame's position, the same one that positionDialog reads back.
    m_place = new awQtScreen::KeptPlace(this, [](const QPoint& frame) {
        TpModelessDialogManager::theOne().setFerloLibraryPosition(frame.x(), frame.y());
    });
    TpQtQuitWatch::watch();
}

TpQtFerloLibraryDialog::~TpQtFerloLibraryDialog() = default;

void TpQtFerloLibraryDialog::setController(TpFerloLibraryController* controller)
{
    m_controller = controller;
    m_imageView->setController(controller);
}

void TpQtFerloLibraryDialog::initFerloImage()
{
    m_imageView->initFerloImage();
    // Sized before it is placed, because the placing measures the window.
    notifyNeedsResize();
    positionDialog();
}

void TpQtFerloLibraryDialog::positionDialog()
{
    // Starts far off to the lower right. If the manager leaves the values alone, the title bar
    // test is expected to fail and the place is worked out from the canvas.
    int x = 32767, y = 32767;
    TpModelessDialogManager::theOne().getFerloLibraryPosition(x, y);
    TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController();
    float cx = 0.0f, cy = 0.0f;
    if (canvas)
        canvas->topLeftCornerScreenCoords(cx, cy);
    // The stored place is tested against the canvas's screen, or the primary screen when there is
    // no canvas or no screen is found for its corner.
    QScreen* screen = canvas ? awQtScreen::screenForPoint(QPoint(static_cast<int>(cx), static_cast<int>(cy))) : nullptr;
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    QPoint place;
    if (awQtScreen::containsTitleBarOfWindow(screen, this, QPoint(x, y))) {
        place = QPoint(x, y);
    } else {
        const int width = frameGeometry().width();
        const int canvasWidth = canvas ? canvas->width() : 0;
        const bool leftHanded = *awTypedUserPreference<bool>::sGet(L"Left Handed");
        // With the canvas at x 100 and 1000 wide and a window 150 wide, this gives 950, or 150
        // when left-handed.
        const int left = leftHanded ? static_cast<int>(cx) + width / 3 : static_cast<int>(cx) + canvasWidth - width;
        // From there, where it hides nothing a person needs.
        place = awQtScreen::clearPlace(this, QRect(QPoint(left, static_cast<int>(cy) + 16), awQtScreen::framedSize(this)));
    }
    m_place->place(place);
}

bool TpQtFerloLibraryDialog::showWindow()
{
    m_follower->follow();
    // Placed as it first shows, among the windows shown then.
    const bool first = !m_shownOnce;
    // Set before the window is shown, so later calls keep the place a person has moved it to.
    m_shownOnce = true;
    if (first)
        positionDialog();
    show();
    // Placed again with the frame when the window system framed it as it showed it. A window
    // manager frames it later: a move before that would place the window's content where its
    // frame should go.
    if (first && frameGeometry() != geometry())
        positionDialog();
    raise();
    activateWindow();
    // Focus turns on mouse tracking in focusInEvent, which the roll-over needs.
    m_imageView->setFocus();
    return true;
}

bool TpQtFerloLibraryDialog::hideWindow()
{
    awUI::QtFakeMainWindow::hideHandingBackActivation(this);
    return true;
}

void TpQtFerloLibraryDialog::notifyFerloChanged(bool rebuild) { m_imageView->handleColorChanged(rebuild); }

void TpQtFerloLibraryDialog::notifyNeedsResize()
{
    // No layout manages the view, so it and the window are both given the new size here.
    const QSize size = m_imageView->contentSize();
    m_imageView->resize(size);
    setFixedSize(size);
}

void TpQtFerloLibraryDialog::addToolTipRect(int x, int y, int width, int height, const awString::IString& text)
{
    // An empty text is not stored: the newest match wins in toolTipAt, so it would hide an older
    // tip beneath it.
    if (text.length() == 0)
        return;
    m_imageView->addToolTipRect(x, y, width, height, text);
}

void TpQtFerloLibraryDialog::removeAllToolTips() { m_imageView->removeAllToolTips(); }

void TpQtFerloLibraryDialog::getLeftTopCorner(int& x, int& y) const
{
    const QRect frame = frameGeometry();
    x = frame.left();
    y = frame.top() + 15;
}

void TpQtFerloLibraryDialog::updateUI()
{
    // The rebuild also resizes the window through the controller, so the placing after it works
    // with the new size.
    m_imageView->handleColorChanged(true);
    positionDialog();
}

void TpQtFerloLibraryDialog::closeEvent(QCloseEvent* event)
{
    // The application's quit closes its windows: let it, or the quit fails.
    if (TpQtQuitWatch::quitting()) {
        QWidget::closeEvent(event);
        return;
    }
    // Hidden through the recorded display-editors action, like the menu command.
    event->ignore();
    // A close event starts out accepted, so without the ignore above Qt would hide the window by
    // itself. With no controller the window simply stays open.
    if (m_controller)
        m_controller->onClose();
}
