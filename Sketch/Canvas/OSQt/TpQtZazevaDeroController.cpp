/*
 * Answers the engine's view controller calls with a Qt canvas view, an optional scroll bar host
 * and the installed canvas window. sInstall registers the factory that makes the controller, and
 * init then binds the view and the scroll bars. Until a view is bound, size queries return fixed
 * fallbacks and redraw or window commands do nothing. Sizes and points pass between view units,
 * backing pixels and global screen positions here, so each conversion has its own unit and y
 * direction. Cursor pictures are loaded on first use and kept by name, and simulated pen events
 * join the ordinary pen path unless a real press is under way.
 */
#include "TpQtZazevaDeroController.h"

#include "TpQtZazevaDero.h"

#include "TpCanvasWindow.h"
#include "TpHotkeyLink.h"
#include "TpLSVBase.h"
#include "TpTabletManager.h"
#include "TpToolLink.h"

#include "PaintManager.h"
#include "awImageFileManager.h"
#include "awQtImageConversions.h"
#include "awResourceManager.h"
#include "awUserPreference.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QToolTip>
#include <QWidget>

TpQtScrollerHost::~TpQtScrollerHost() = default;

namespace {
TpZazevaDeroController* makeQtController() { return new TpQtZazevaDeroController(); }

// The hot spot is counted in picture pixels from the top left corner, as QCursor takes it.
struct CursorPicture {
    const char* name;
    int hotX, hotY;
};
// By cursor id; 0 is the brush cursor when shown, 9 the system arrow.
constexpr CursorPicture kCursors[] = {
    {"brushCursor.png", 9, 10},   {"selectCursor.png", 13, 6},      {"lassoCursor.png", 11, 25},
    {"panCursor.png", 7, 7},      {"moveCursor.png", 4, 4},         {"rotateCursor.png", 11, 13},
    {"scaleCursor.png", 11, 11},  {"zoomCursor.png", 7, 7},         {"resizeCursor.png", 11, 25},
    {"", 0, 0},                   {"cropCursor.png", 13, 6},        {"eyedropperCursor.png", 2, 12},
    {"eyedropperUnavailableCursor.png", 2, 12}, {"dontCursor.png", 7, 7}, {"floodfillCursor.png", 5, 30},
    {"warp_moveCursor.png", 4, 4}, {"warp_rotateCursor.png", 11, 13},
};
// Taken from the table, so a new row widens the ids that cursorImageName and setCursor accept. An
// id is a row's position, so rows must keep their order.
constexpr int kCursorCount = static_cast<int>(sizeof kCursors / sizeof kCursors[0]);
} // namespace

TpQtZazevaDeroController::TpQtZazevaDeroController()
{
    // Both handlers capture this, so the connections, made under m_signalClient, must not outlast
    // the controller.
    TpPenSignals& pens = TpToolLink::sPenSignals();
    pens.fakePenDownSignal.connect(m_signalClient, [this](const TpPenEvent& e) { onFakePenDown(e); });
    pens.fakePenUpSignal.connect(m_signalClient, [this](const TpPenEvent& e) { onFakePenUp(e); });
}

TpQtZazevaDeroController::~TpQtZazevaDeroController()
{
    // The view holds a plain pointer back to this controller, which would dangle if it were not
    // cleared here.
    if (m_view)
        m_view->setController(nullptr);
}

// Only hands over the factory function; no controller is made at this point.
void TpQtZazevaDeroController::sInstall() { sInstallFactory(&makeQtController); }

// A null view is refused before anything is changed. Null scrollers are accepted: the scroll bar
// methods test for them. The view must be stored before setCursor runs, or the cursor would be
// chosen but not put on the view.
bool TpQtZazevaDeroController::init(TpQtZazevaDero* view, TpQtScrollerHost* scrollers)
{
    if (!view)
        return false;
    m_view = view;
    m_scrollers = scrollers;
    view->setController(this);
    onResized(view->widthInPixel(), view->heightInPixel());
    // The lagoon's start-up actions wait for the brush tool, which the application makes over
    // this controller (TpQtApplication); it calls createLagoon() then.
    setCursor();
    return true;
}

// --- Forwarded to the view

bool TpQtZazevaDeroController::blockRedraw(bool block) { return m_view && m_view->blockRedraw(block); }

void TpQtZazevaDeroController::pumpMessages()
{
    if (m_view)
        m_view->pumpMessages();
}

bool TpQtZazevaDeroController::isRedrawBlocked() { return m_view && m_view->isRedrawBlocked(); }

void TpQtZazevaDeroController::redrawAll()
{
    if (m_view)
        m_view->redrawAll();
}

void TpQtZazevaDeroController::redrawAllNoDamage()
{
    if (m_view)
        m_view->redrawAllNoDamage();
}

void TpQtZazevaDeroController::redrawTile(ilTile* tile)
{
    if (m_view && tile)
        m_view->redrawTile(*tile);
}

// Fallbacks without a view: sizes are 0, the scale is 1 so that multiplying or dividing by it
// stays harmless, and the stack handle is -1.
int TpQtZazevaDeroController::width() { return m_view ? m_view->viewWidth() : 0; }

int TpQtZazevaDeroController::height() { return m_view ? m_view->viewHeight() : 0; }

int TpQtZazevaDeroController::widthInPixel() { return m_view ? m_view->widthInPixel() : 0; }

int TpQtZazevaDeroController::heightInPixel() { return m_view ? m_view->heightInPixel() : 0; }

float TpQtZazevaDeroController::viewScale() { return m_view ? m_view->viewScale() : 1.0f; }

void TpQtZazevaDeroController::getViewSizeNoScrollBars(int& w, int& h)
{
    // The view's full pixel size, with nothing subtracted for scroll bars.
    w = widthInPixel();
    h = heightInPixel();
}

void TpQtZazevaDeroController::glMakeCurrent()
{
    if (m_view)
        m_view->makeCurrent();
}

int TpQtZazevaDeroController::layerStackHandle() { return m_view ? m_view->layerStackHandle() : -1; }

// --- Coordinates and the window

void TpQtZazevaDeroController::convertViewportToScreenCoord(float& x, float& y)
{
    if (!m_view)
        return;
    // The input is in view units with y up, while Qt counts y down, hence the flip: in a view 600
    // units high, y = 100 becomes local y = 500 before mapping to the screen.
    const QPointF global = m_view->mapToGlobal(QPointF(x, m_view->height() - y));
    x = static_cast<float>(global.x());
    y = static_cast<float>(global.y());
}

void TpQtZazevaDeroController::convertViewportToMenuPoint(float& x, float& y)
{
    if (!m_view)
        return;
    convertViewportToScreenCoord(x, y);
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QRect screen = primary ? primary->geometry() : QRect();
    // Measures y upward from the primary screen's bottom edge. With a screen from 0 to 1080, a
    // global y of 300 becomes 780. With no primary screen the rectangle is empty and y is merely
    // negated.
    y = static_cast<float>(screen.top() + screen.height()) - y;
}

void TpQtZazevaDeroController::convertScreenCoordToViewport(float& x, float& y)
{
    if (!m_view)
        return;
    const QPointF local = m_view->mapFromGlobal(QPointF(x, y));
    // The result is in backing pixels from the view's top left corner, y down: at scale 2, a point
    // 10 units right of and 5 below the corner gives (20, 10).
    x = static_cast<float>(local.x()) * viewScale();
    y = static_cast<float>(local.y()) * viewScale();
}

void TpQtZazevaDeroController::topLeftCornerScreenCoords(float& x, float& y)
{
    x = y = 0.0f;
    if (!m_view)
        return;
    // The origin of the window's contents, in logical pixels; a title bar or border lies outside
    // it, unlike in getWindowRectangle, which uses the frame.
    const QPoint corner = m_view->window()->mapToGlobal(QPoint(0, 0));
    x = static_cast<float>(corner.x());
    y = static_cast<float>(corner.y());
}

void TpQtZazevaDeroController::setWindowRectangle(int x, int y, int w, int h)
{
    if (m_view)
        m_view->window()->setGeometry(x, y, w, h); // a request: Wayland places windows itself
}

void TpQtZazevaDeroController::getWindowRectangle(int& x, int& y, int& w, int& h)
{
    x = y = w = h = 0;
    if (!m_view)
        return;
    const QRect frame = m_view->window()->frameGeometry();
    // The frame is in logical pixels and is scaled to backing pixels, dropping fractions: x = 101
    // at scale 1.5 gives 151.
    const qreal scale = m_view->viewScale();
    x = static_cast<int>(frame.x() * scale);
    y = static_cast<int>(frame.y() * scale);
    w = static_cast<int>(frame.width() * scale);
    h = static_cast<int>(frame.height() * scale);
}

void TpQtZazevaDeroController::setWindowVisibility(float alpha)
{
    if (m_view)
        m_view->window()->setWindowOpacity(alpha);
}

float TpQtZazevaDeroController::getWindowVisibility()
{
    return m_view ? static_cast<float>(m_view->window()->windowOpacity()) : 0.0f;
}

void TpQtZazevaDeroController::setCullingEnabled(bool on)
{
    // These attributes belong to the whole application, so the setting reaches beyond this view.
    // Both are set together, which lets isCullingEnabled read just one.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, on);
    QCoreApplication::setAttribute(Qt::AA_CompressTabletEvents, on);
}

bool TpQtZazevaDeroController::isCullingEnabled()
{
    return QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents);
}

void TpQtZazevaDeroController::resetPressureRange() { TpTabletManager::resetPressureRange(); }

void TpQtZazevaDeroController::setDocumentIsDirty(bool dirty)
{
    if (TpCanvasWindow* window = TpCanvasWindow::sInstalled())
        window->setDocumentEdited(dirty);
}

// --- Scroll bars

void TpQtZazevaDeroController::setScrollBars(float hPos, float hProp, float vPos, float vProp)
{
    if (m_scrollers)
        m_scrollers->setScrollers(hPos, hProp, vPos, vProp);
}

void TpQtZazevaDeroController::getScrollBarPositions(float& h, float& v)
{
    // Set first, so that -1 remains as the answer when there is no scroll bar host.
    h = v = -1.0f;
    if (m_scrollers)
        m_scrollers->getScrollers(h, v);
}

void TpQtZazevaDeroController::getScrollBarSizes(int& w, int& h)
{
    w = h = m_scrollers ? m_scrollers->scrollerWidth() : 0;
}

// --- Keys

bool TpQtZazevaDeroController::handleKeyEvent(const TpKeyEvent& key) { return m_keyMap.handleKeyEvent(key); }

// Claims a key press only when hotkeys are installed and the key has a code. Instantaneous codes
// are looked up with the modifiers. Clutch codes depend on the key alone, so they are refused
// while Command is held; otherwise a Command shortcut on the same key would be taken as a clutch.
bool TpQtZazevaDeroController::wantsKey(const TpKeyEvent& key)
{
    if (key.type != TpKeyEvent::eKeyDown || !TpHotkeyLink::sInstalled())
        return false;
    if (TpHotkeyKeyMap::instantaneousCode(key.key, key.modifiers) != -1)
        return true;
    return !(key.modifiers & TpKeyEvent::eCommand) && TpHotkeyKeyMap::clutchCode(key.key) != -1;
}

// --- Cursors and tool tip

QString TpQtZazevaDeroController::cursorImageName(int id, bool showBrushCursor, int& hotX, int& hotY)
{
    hotX = hotY = 0;
    // The hidden brush has a picture name of its own, so setCursor stores it apart from the
    // visible brush although both have id 0.
    if (id == 0 && !showBrushCursor) {
        hotX = hotY = 7;
        return QStringLiteral("emptyCursor.png");
    }
    // The table counts 0 to 16 with 9 the arrow (no picture).
    if (id < 0 || id >= kCursorCount)
        return QString();
    hotX = kCursors[id].hotX;
    hotY = kCursors[id].hotY;
    return QString::fromLatin1(kCursors[id].name);
}

void TpQtZazevaDeroController::setCursor()
{
    const int id = currentCursor();
    if (id < 0 || id >= kCursorCount)
        return; // any other id leaves the cursor in place
    int hotX = 0, hotY = 0;
    const QString name = cursorImageName(id, *m_showBrushCursor != 0, hotX, hotY);
    // Out of range ids have already returned, so an empty name here can only be id 9, the arrow.
    if (name.isEmpty()) {
        m_cursor = QCursor(Qt::ArrowCursor);
    } else if (auto found = m_loadedCursors.find(name); found != m_loadedCursors.end()) {
        m_cursor = found->second;
    } else {
        // The load below goes through _theOne, so the manager has to exist first.
        if (!awResourceManager::_theOne)
            awResourceManager::makeMeTheOne();
        aw::Reference<ilSPMemoryImg> picture =
            awResourceManager::_theOne->loadImage(awString::IString(name.toStdWString().c_str()));
        // A missing picture shows the arrow (or nothing for the empty cursor) rather than a gap.
        QCursor cursor(name == QStringLiteral("emptyCursor.png") ? Qt::BlankCursor : Qt::ArrowCursor);
        if (picture) {
            const QImage image = awQtImageConversions::fromIlSPMemoryImg(picture.get(), false, false, false, true);
            cursor = QCursor(QPixmap::fromImage(image), hotX, hotY);
        }
        // The fallback is stored too, so a picture that failed to load is not tried again on later
        // cursor changes.
        m_cursor = m_loadedCursors.emplace(name, cursor).first->second;
    }
    if (m_view)
        m_view->setCursor(m_cursor);
}

void TpQtZazevaDeroController::showToolTip(const awString::IString& text)
{
    if (!m_view)
        return;
    // Copies, because the conversion overwrites its arguments and the stored cursor position must
    // stay in view coordinates.
    float x = m_cursorX, y = m_cursorY;
    convertViewportToScreenCoord(x, y);
    QToolTip::showText(QPoint(static_cast<int>(x), static_cast<int>(y)), QString::fromWCharArray(text.asWChar()), m_view);
}

void TpQtZazevaDeroController::hideToolTip(bool) { QToolTip::hideText(); }

bool TpQtZazevaDeroController::toolTipShown() const { return QToolTip::isVisible(); }

// --- Drops

bool TpQtZazevaDeroController::canDropFilenames(const std::list<awString::IString>& files)
{
    // While a modal dialog is open, no drop is accepted.
    if (QApplication::activeModalWidget())
        return false;
    awImageFileManager* images = awImageFileManager::makeMeTheOne();
    // One unreadable file rejects the whole drop. An empty list passes.
    for (const awString::IString& file : files)
        if (!images->canReadImageFileType(images->guessImageFileType(file)))
            return false;
    return true;
}

bool TpQtZazevaDeroController::onDropFilenames(const std::list<awString::IString>& files)
{
    TpCanvasWindow* window = TpCanvasWindow::sInstalled();
    return window && window->onDropFiles(files);
}

// --- The simulated pen

bool TpQtZazevaDeroController::isFakeMouseDown()
{
    TpToolLink* tools = TpToolLink::sInstalled();
    return tools && tools->fakePenIsDown();
}

void TpQtZazevaDeroController::onFakePenDown(const TpPenEvent& event)
{
    // A real press takes precedence, so a simulated one cannot start a second stroke inside it.
    // Without a view, no real press is assumed.
    if ((m_view && m_view->isMouseDown()) || m_showMMOnDown)
        return;
    onPenDown(event);
}

void TpQtZazevaDeroController::onFakePenUp(const TpPenEvent& event)
{
    // During a real press, a simulated release would otherwise reach onPenUp in the middle of that
    // stroke.
    if (m_view && m_view->isMouseDown())
        return;
    onPenUp(event);
}
