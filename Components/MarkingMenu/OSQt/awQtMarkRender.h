#pragma once
// The Qt renderer of marking-menu items: a painter over a view whose coordinates the model sees
// y up, with the menu centre at (xOffset, yOffset) of the view. Lives for one drawing.

#include "awMarkRender.h"

#include <QImage>
#include <QRect>

class QPainter;
class QWidget;

// The Qt form of the picture an item draws.
class awMarkImage {
public:
    QImage image;
};

class awQtMarkRender final : public awMarkRender {
public:
    // view may be null (no screen to keep tooltips on); viewHeight is in points.
    awQtMarkRender(QPainter* painter, float xOffset, float yOffset, float viewHeight, QWidget* view = nullptr);

    float xOffset() const { return m_xOffset; }
    float yOffset() const { return m_yOffset; }
    QPainter* painter() const { return m_painter; }
    QWidget* view() const { return m_view; }
    // Qt's y (down) of a y-up view coordinate, and back.
    float toQtY(float y) const { return m_viewHeight - y; }
    // The screen holding the Qt global point, the primary one when none does; empty without one.
    static QRect screenGeometryAt(QPointF global);

    void drawImage(const awMarkImage* image, float x, float y) override;   // source over
    void drawTextItem(const awMarkItem* item, float x, float y) override;
    void drawLine(float, float, float, float) override {}
    void drawBox(float, float, float, float) override {}
    void drawDefaultMenuCenter(bool) override {}
    void drawOptionBox(float, float, float, int) override {}
    void offset(float, float) override {}

private:
    QPainter* m_painter;
    float m_xOffset;
    float m_yOffset;
    float m_viewHeight;
    QWidget* m_view;
};
