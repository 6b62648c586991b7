#pragma once
// The one content view of a Qt panel: it owns the panel's picture (device pixels, row 0 at the
// bottom), collects the rectangles the toolkit marks dirty, lets the layout repaint those parts
// and draws the picture with the panel's rounded corners. Pointer input becomes toolkit events
// for the panel: presses and releases at once, moves and drags through the deferred dispatch
// unless the panel runs modally, and no enter or leave between a press and its release. A release
// that cannot come (a modal window, a grab or a lost focus in between) is given at once, so no
// drag outlives the button. Only the left button belongs to the panel. Toolkit geometry in the view is in points with y upwards.

#include "awReference.h"
#include "awUIImage.h"
#include "awUIRectangle.h"

#include <QPainterPath>
#include <QWidget>

#include <optional>
#include <vector>

namespace awUI {

class PanelWindow;
class QtPanelWindow;

class QtPaneView : public QWidget {
public:
    QtPaneView(QWidget* parent, QRectF const& frame, PanelWindow* window, QtPanelWindow* impl);
    ~QtPaneView() override;

    // Remakes the picture when the pixel size for rect's size changes (then the view takes
    // rect's size); otherwise nothing.
    void updateFrame(QRectF const& rect);
    // A rectangle under one point wide or high marks the whole view.
    void markUpdate(Rectangle const& rect);
    // Repaints the dirty parts of the picture when anything was marked.
    void updateItems();
    // The picture brought up to date; null without one.
    Image* update();

    Image* image() const { return m_image.get(); }
    std::vector<Rectangle> const& dirtyRects() const { return m_dirty; }
    bool updateNeeded() const { return m_updateNeed; }
    bool reportsEnterLeave() const { return m_trackMouseExit; }
    // True while a paint of the view runs (a repaint then can only be scheduled).
    bool isDrawing() const { return m_inDraw; }
    void setPanelWindow(PanelWindow* window) { m_window = window; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The left button's release will not come (a modal window opened, the window lost the
    // pointer or the focus): the panel gets it now, where the pointer last was.
    void releaseLost();
    // Presses and releases of the left button go to the panel at once.
    void forwardButton(QMouseEvent* event, bool pressed);
    std::optional<QPainterPath> drawBackground(QPainter& painter, QRect const& dirty, bool& rounded);
    // Mode 0 fills and strokes, 1 strokes (over what is there), 2 clears and fills.
    std::optional<QPainterPath> drawRoundRect(QPainter& painter, QRectF const& rect, int mode, int leftTop,
                                              int leftBottom, int rightTop, int rightBottom);

    aw::Reference<Image> m_image;
    QtPanelWindow* m_impl;
    PanelWindow* m_window;
    std::vector<Rectangle> m_dirty;
    bool m_updateNeed = true;
    bool m_inDraw = false;
    bool m_trackMouseExit = true;
    // The left button is down on the view since its press; where the pointer last was.
    bool m_held = false;
    QPointF m_lastPos;
    QPointF m_lastGlobal;
    QObject* m_watchedWindow = nullptr;
};

} // namespace awUI
