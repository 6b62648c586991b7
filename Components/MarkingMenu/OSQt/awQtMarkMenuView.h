#pragma once
// The pop-up of one marking-menu interaction: a frameless, translucent Qt::Popup, 640 points
// square, centred on the pen. It draws the mark line, the items and the current item's tooltip,
// and turns pen moves into model calls (relative to the point where the pen went down, y up).
// Made and deleted by awQtMarkMenu for each interaction; main thread only.
//
// Near the screen's edge the whole menu moves inward, the least that shows every picture and
// label whole on the screen (the pointer is never moved: a tablet's pen cannot be). Items are
// still chosen by the pen's travel from where it went down, so a mark keeps its meaning: the line
// starts at the pen while marking, and at the menu's centre once the items show, where it follows
// the pen's travel and so points at the item that travel chooses.
//
// The window covers only the pixels a frame paints (its mask follows each frame), so around the
// items and the line the screen keeps showing the canvas live, whatever it draws meanwhile.
// Without a compositing manager the X server shows a translucent window's pixels unblended: the
// half-covered pixels at the drawing's edges are painted over what the screen showed under the
// view as it opened (taken before it shows; where the screen cannot be read they stay translucent).
//
// Gesture mode (items hidden, deactivation radius 10000) becomes menu mode when the pen rests for
// the gesture time; a release in menu mode closes at once, one in gesture mode after the stay time
// (the result stays drawn at the end of the line). Escape, grab loss, deactivation and the pen
// leaving proximity cancel: the interaction answers 0.

#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <functional>

class awMarkMenu;

class awQtMarkMenuView final : public QWidget {
public:
    static constexpr int kWindowWidth = 640;   // points
    static constexpr float kLineCapRadius = 3.0f;

    // centre is the pen point in Qt's global coordinates; onClose runs once, when the view closes.
    awQtMarkMenuView(awMarkMenu* menu, QPointF centre, bool shouldPreview, std::function<void()> onClose,
                     QWidget* transientParent);
    ~awQtMarkMenuView() override;

    void popUp();                      // shows the view and grabs the mouse
    void cancel();                     // ends the interaction answering 0
    // Another application taking over cancels (QGuiApplication::applicationStateChanged).
    void applicationStateChanged(Qt::ApplicationState state);
    void clobberItem(QRectF boxAroundCentre);  // y up, relative to the centre

    bool isClosed() const { return m_closed; }
    bool wasCancelled() const { return m_cancelled; }
    bool isGesturing() const { return m_isGesturing; }
    bool isAcceptingMouseEvents() const { return m_acceptingMouseEvents; }
    Qt::MouseButton penButton() const { return m_penButton; }
    awMarkMenu* menu() const { return m_menu; }
    QPointF centreOnScreen() const { return m_centreOnScreen; }   // where the pen went down
    // How far the menu moved from the pen to lie whole on the screen (Qt global points); its
    // centre is the view's middle.
    QPoint shift() const { return m_shift; }
    QPointF cursorOnScreen() const;    // the pen's last point, Qt global coordinates

    // The timers fire through these, so tests need not wait; each does nothing unless its timer
    // is running.
    bool isGestureTimerActive() const { return m_gestureTimer.isActive(); }
    bool isTrailingTimerActive() const { return m_trailingTimer.isActive(); }
    void fireGestureTimer();
    void fireTrailingTimer();

    // What the drawing did, for tests: frames painted, items drawn in the last one, whether it
    // drew the line, and the line's end relative to its start (y up).
    int framesPainted() const { return m_framesPainted; }
    int itemsDrawnInLastFrame() const { return m_itemsDrawnInLastFrame; }
    bool lineDrawnInLastFrame() const { return m_lineDrawnInLastFrame; }
    QPointF lineEnd() const { return m_endPoint - m_lineStart; }
    QColor lineColour() const { return m_lineColour; }
    QColor haloColour() const { return m_haloColour; }
    float lineThickness() const { return m_lineThickness; }
    float haloThickness() const { return m_haloThickness; }
    float maxLineLength() const { return m_maxMenuLineLength; }
    // What the screen showed under the view as it opened (null where it could not be read).
    const QPixmap& backdrop() const { return m_backdrop; }
    // The part of the view the last frame painted, which the window covers (points, y down).
    const QRegion& shape() const { return m_shape; }
    // The points of frame holding a pixel with any coverage, as banded rectangles.
    static QRegion paintedRegion(const QImage& frame);
    int gestureTimeMs() const { return m_gestureTimer.interval(); }

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void readSettings();
    void takeBackdrop();
    QPointF toModel(QPointF viewPoint) const;    // y-up point of the view, from the pen's origin
    void penDown(QPointF qtPoint, Qt::MouseButton button);
    void penMoved(QPointF qtPoint);
    void penUp();
    void selectEventPoint();
    void displayItems();
    void cleanAndDestroy();
    void calculateLineEnd();
    void drawFrame(QPainter& painter);
    void renderFrame();                 // the next frame into m_frame, and the window's shape
    void frameChanged(bool now);        // renders, then paints now or on the next pass
    int drawItems(QPainter& painter);
    void drawLine(QPainter& painter);
    void drawItemAtEndOfLine(QPainter& painter);

    awMarkMenu* m_menu;
    QPixmap m_backdrop;      // covers m_backdropRect of the view
    QRect m_backdropRect;
    QRegion m_shape;
    bool m_shapeSet = false;
    QImage m_frame;                     // what the next paint shows, at the device's scale
    bool m_frameValid = false;
    std::function<void()> m_onClose;
    QTimer m_trailingTimer;
    QTimer m_gestureTimer;
    QPointF m_centre;                // of the menu, view coordinates, y up
    QPointF m_origin;                // where the pen went down, view coordinates, y up
    QPointF m_centreOnScreen;        // where the pen went down, Qt global coordinates
    QPoint m_shift;                  // of the menu from the pen, Qt global points
    QPointF m_lastCursor, m_lastEndPoint;
    QPointF m_cursor, m_endPoint;    // view coordinates, y up
    QPointF m_lineStart;             // view coordinates, y up
    bool m_shouldShowPreview;
    bool m_isGesturing = true;
    bool m_menuIsDirty = true;
    bool m_wasDragged = false;
    bool m_acceptingMouseEvents = true;
    bool m_closed = false;
    bool m_cancelled = false;
    Qt::MouseButton m_penButton = Qt::LeftButton;
    QColor m_lineColour;
    QColor m_haloColour;
    float m_lineThickness = 3.0f;
    float m_haloThickness = 1.0f;
    float m_maxMenuLineLength = 267.0f;
    float m_maxMenuLineLengthSquared = 267.0f * 267.0f;
    int m_gestureStayTimeMs = 100;
    bool m_shouldAlwaysDrawItemAtEndOfLine = false;
    int m_framesPainted = 0;
    int m_itemsDrawnInLastFrame = 0;
    bool m_lineDrawnInLastFrame = false;
};
