#pragma once
// The pop-up of one marking-menu interaction: a frameless, translucent Qt::Popup, 640 points
// square, centred on the pen. It draws the mark line, the items and the current item's tooltip,
// and turns pen moves into model calls (relative to the menu's centre, y up).
// Made and deleted by awQtMarkMenu for each interaction; main thread only.
//
// The menu has one centre: every pen point is read from it (which item is current, the mark's
// direction) and everything is drawn around it (the items, the line). While marking it is where
// the pen went down; nothing but the mark shows. Near the screen's edge the items show moved
// inward, the least that shows every picture and label whole on the screen (the pointer is never
// moved: a tablet's pen cannot be), and the centre moves with them: the item current and chosen is
// the one under the pen, or in its direction from the centre the items are drawn around.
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
    // How far the items show moved from the pen to lie whole on the screen (Qt global points);
    // they are drawn around the view's middle.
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
    QPointF lineEnd() const { return m_endPoint - m_centre; }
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
    static QPointF middle();                     // of the view, either way up
    // The menu's centre, view coordinates (y down): the pen's point while marking, the view's
    // middle once the items show.
    QPointF centre() const;
    QPointF toModel(QPointF viewPoint) const;    // y-up point of the view, from the menu's centre
    // The pen's point as the menu reads it (view coordinates, y up): the centre while the pen
    // rests where it went down before the items showed somewhere else.
    QPointF penPoint() const;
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
    QPointF m_centre;                // of the menu, view coordinates, y up (see centre())
    QPointF m_centreOnScreen;        // where the pen went down, Qt global coordinates
    QPoint m_shift;                  // of the menu from the pen, Qt global points
    QPointF m_lastCursor, m_lastEndPoint;
    QPointF m_cursor, m_endPoint;    // view coordinates, y up
    bool m_shouldShowPreview;
    bool m_isGesturing = true;
    bool m_menuIsDirty = true;
    bool m_wasDragged = false;
    // Whether the pen points at the shown menu: it moved, or went down once the items showed.
    // Until then it rests where it went down, the centre while marking; when the items then show
    // moved clear of the screen's edge it counts as at their centre, so that holding still and
    // lifting the pen chooses nothing, as it does with the menu around the pen.
    bool m_pointing = false;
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
