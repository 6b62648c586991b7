#pragma once
// The marker colour library window in Qt: a floating tool window (close button only) whose one
// view shows the library picture composed by TpFerloLibraryImage and turns mouse and wheel
// events into library operations. Palette units are the view's x and its height minus y,
// truncated; the picture is composed in pixels (the screen's whole scale, 1 or 2) and shown at
// its size in points. The window hides while the application is inactive or the document
// window is minimised and comes back with it; its place is kept on every move. Main thread.

#include "awReference.h"
#include "awStringIString.h"

#include <QCursor>
#include <QImage>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

namespace awQtScreen {
class KeptPlace;
}
class ilSPMemoryImg;
class TpFerloLibraryController;
class TpFerloLibraryImage;
class TpQtPanelFollower;

class TpQtFerloLibraryImageView : public QWidget {
public:
    explicit TpQtFerloLibraryImageView(QWidget* parent);
    ~TpQtFerloLibraryImageView() override;

    void setController(TpFerloLibraryController* controller) { m_controller = controller; }
    // Makes the library picture at the view's scale, builds and lays it out.
    void initFerloImage();
    // A new target image of the picture's size, then updateImage.
    void buildImage();
    // Composes for the current scale and shows the result.
    void updateImage();
    // rebuild: from the store (picking the selected colour again) and laid out anew.
    void handleColorChanged(bool rebuild);
    // The picture's size in points; 128 x 1000 before there is one.
    QSize contentSize() const;
    int viewScale() const;
    QSize sizeHint() const override { return contentSize(); }

    TpFerloLibraryImage* ferloImage() const { return m_ferloImage.get(); }
    const QImage& shownImage() const { return m_shown; }
    bool isDragging() const { return m_isFerloColorDragging; }
    const QCursor& dragCursor() const { return m_cursor; }
    const QCursor& copyCursor() const { return m_copyBrushCursor; }

    // Tooltip rectangles in palette units.
    void addToolTipRect(int x, int y, int width, int height, const awString::IString& text);
    void removeAllToolTips() { m_toolTips.clear(); }
    // The tooltip at a point of the view, empty for none.
    QString toolTipAt(const QPoint& point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct ToolTipRect {
        QRect rect; // palette units, y up
        QString text;
    };

    // The point in palette units.
    QPoint paletteAt(const QPointF& position) const;
    bool penIsFaked() const;
    void mouseDown(QPoint p);
    void mouseDragged(QPoint p, Qt::KeyboardModifiers modifiers);
    void mouseUp(QPoint p);
    void mouseMoved(QPoint p);
    void scrollWheel(int deltaY);
    void prepareCursor();
    void startTimer();

    std::unique_ptr<TpFerloLibraryImage> m_ferloImage;
    TpFerloLibraryController* m_controller = nullptr;
    bool m_isFerloColorDragging = false;
    QCursor m_cursor;
    QCursor m_copyBrushCursor;
    int m_oldViewScale = 0;
    bool m_isDrawBlocked = false;
    QTimer m_updateTimer;
    aw::Reference<ilSPMemoryImg> m_target;
    QImage m_shown;
    std::vector<ToolTipRect> m_toolTips;
    int m_wheelSum = 0;
};

class TpQtFerloLibraryDialog : public QWidget {
public:
    TpQtFerloLibraryDialog();
    ~TpQtFerloLibraryDialog() override;

    void setController(TpFerloLibraryController* controller);
    void initFerloImage();
    // Places the window at its stored place when its title bar would be usable there, else
    // against the canvas: flush with its right edge (a third of the window's width right of its
    // left edge when left-handed), 16 points below its top, or the clear place nearest there
    // that hides nothing a person needs (awQtScreen::clearPlace).
    void positionDialog();
    bool showWindow();
    bool hideWindow();
    bool isLibraryVisible() const { return isVisible(); }
    void notifyFerloChanged(bool rebuild);
    // The window's size follows the picture's, its top-left corner staying.
    void notifyNeedsResize();
    void addToolTipRect(int x, int y, int width, int height, const awString::IString& text);
    void removeAllToolTips();
    // The frame's left edge and 15 points below its top.
    void getLeftTopCorner(int& x, int& y) const;
    void updateUI();
    int viewScale() const { return m_imageView->viewScale(); }
    TpQtFerloLibraryImageView* imageView() const { return m_imageView; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TpQtFerloLibraryImageView* m_imageView;
    TpFerloLibraryController* m_controller = nullptr;
    std::unique_ptr<TpQtPanelFollower> m_follower;
    awQtScreen::KeptPlace* m_place = nullptr; // its place from one run to the next; owned by this window
    bool m_shownOnce = false;
};
