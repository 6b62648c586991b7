// The floor of the pen-to-screen benchmark: the least a Qt program does to show a stroke. A
// window of 1280 x 900 whose image takes each pressed move as a 3-pixel black line, repainting
// only the line's box; nothing else runs.

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

namespace {
class FloorCanvas final : public QWidget {
public:
    FloorCanvas() : m_image(1280, 900, QImage::Format_RGB32)
    {
        m_image.fill(Qt::white);
        resize(m_image.size());
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.drawImage(event->rect(), m_image, event->rect());
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        m_last = event->position();
        line(m_last);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (event->buttons() & Qt::LeftButton)
            line(event->position());
    }

private:
    void line(QPointF to)
    {
        QPainter painter(&m_image);
        painter.setPen(QPen(Qt::black, 3.0, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(m_last, to);
        update(QRectF(m_last, to).normalized().toAlignedRect().adjusted(-3, -3, 3, 3));
        m_last = to;
    }

    QImage m_image;
    QPointF m_last;
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    FloorCanvas canvas;
    canvas.show();
    return app.exec();
}
