#pragma once
// The gallery's scrolling view: draws the visible part of the gallery picture (TpGalleryImage)
// and turns the mouse into roll-over, selection and, in open mode, opening by double click.
// The picture is made for the screen's scale (1 or 2) and made again when that changes, keeping
// the pressed thumbnail. Main thread.

#include <QPoint>
#include <QWidget>

#include <memory>

class QScrollArea;
class QTimer;
class TpGalleryController;
class TpGalleryImage;

class TpQtGalleryImageView final : public QWidget {
public:
    explicit TpQtGalleryImageView(QWidget* parent = nullptr);
    ~TpQtGalleryImageView() override;

    void setController(TpGalleryController* controller) { m_controller = controller; }
    void setScrollArea(QScrollArea* area) { m_scrollArea = area; }
    // Only in open mode does a double click on a thumbnail open it.
    void setOpenMode(bool open) { m_openMode = open; }
    // Rebuilds the picture from the controller's thumbnails; one redraw follows 50 ms later.
    void loadGalleryImage();
    void updateImage();
    TpGalleryImage* galleryImage() const { return m_image.get(); }
    // The redraws the update timer asked for.
    int timedRedraws() const { return m_timedRedraws; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // In open mode a double click on a thumbnail opens it, when it comes where the last click
    // was let go.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // The window no longer active: nothing stays rolled over.
    void changeEvent(QEvent* event) override;

private:
    int viewScale() const;
    void clearRollOver();

    std::unique_ptr<TpGalleryImage> m_image;
    TpGalleryController* m_controller = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QTimer* m_updateTimer;
    int m_oldViewScale = 0;
    QPoint m_lastUp{-1, -1}; // where the last click was let go, in the window
    int m_timedRedraws = 0;
    bool m_drawBlocked = false;
    bool m_openMode = true;
};
