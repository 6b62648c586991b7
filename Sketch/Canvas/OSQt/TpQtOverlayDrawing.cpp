#include "TpQtOverlayDrawing.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstring>

namespace {
// The image's pixels as a QImage (no copy). Our rows run bottom up, a QImage's top down: the
// painter is flipped so that image coordinates keep their origin at the lower left.
QImage wrap(ilSPMemoryImg* image)
{
    return QImage(static_cast<uchar*>(image->getDataPtr()), image->getWidth(), image->getHeight(),
                  image->getWidth() * 4, QImage::Format_RGBA8888_Premultiplied);
}

QFont overlayFont()
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(12);
    return font;
}
} // namespace

void TpQtOverlayDrawing::textSize(const char* utf8, int& width, int& height)
{
    const QFontMetrics metrics(overlayFont());
    width = metrics.horizontalAdvance(QString::fromUtf8(utf8)) + 4;
    height = metrics.height() + 2;
}

void TpQtOverlayDrawing::drawText(ilSPMemoryImg* image, const char* utf8)
{
    if (!image || !image->getDataPtr())
        return;
    // Drawn upright into a scratch image, then stored bottom row first.
    QImage upright(image->getWidth(), image->getHeight(), QImage::Format_RGBA8888_Premultiplied);
    upright.fill(Qt::transparent);
    {
        QPainter painter(&upright);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(overlayFont());
        painter.setPen(Qt::white);
        painter.drawText(upright.rect().adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8(utf8));
    }
    const QImage flipped = upright.mirrored(false, true);
    auto* out = static_cast<uchar*>(image->getDataPtr());
    for (int row = 0; row < image->getHeight(); ++row)
        std::memcpy(out + static_cast<std::size_t>(row) * image->getWidth() * 4, flipped.constScanLine(row),
                    static_cast<std::size_t>(image->getWidth()) * 4);
}

void TpQtOverlayDrawing::strokeEllipse(ilSPMemoryImg* image, float cx, float cy, float radius, float squish,
                                       float angle, const float rgba[4], float width)
{
    if (!image || !image->getDataPtr() || radius <= 0.0f)
        return;
    QImage target = wrap(image);
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing);
    // Lower-left origin, y up, so the angle turns counter-clockwise as on the canvas.
    painter.translate(0.0, image->getHeight());
    painter.scale(1.0, -1.0);
    painter.translate(cx, cy);
    painter.rotate(angle);
    QColor colour;
    colour.setRgbF(rgba[0], rgba[1], rgba[2], rgba[3]);
    painter.setPen(QPen(colour, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(0.0, 0.0), static_cast<qreal>(radius), static_cast<qreal>(radius * squish));
}

void TpQtOverlayDrawing::sInstall()
{
    static TpQtOverlayDrawing s_drawing;
    TpOverlayDrawing::sInstall(&s_drawing);
}
