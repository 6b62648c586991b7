#include "TpQtDrawImage.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
QColor qtColour(const PaintColor& c)
{
    QColor colour;
    colour.setRgbF(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f),
                   std::clamp(c.a, 0.0f, 1.0f));
    return colour;
}

QPen qtPen(const TpDrawImage::Stroke& stroke)
{
    QPen pen(qtColour(stroke.colour), stroke.width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    if (stroke.dash && stroke.dashCount > 0) {
        // Qt measures dashes in line widths.
        QList<qreal> pattern;
        for (int i = 0; i < stroke.dashCount; ++i)
            pattern.append(std::max(stroke.dash[i], 0.0f) / stroke.width);
        if (pattern.size() % 2)
            pattern.append(pattern);
        pen.setDashPattern(pattern);
        pen.setDashOffset(0.0);
    }
    return pen;
}

// Text is measured on an image like those it is drawn on: of the dots per inch a new image
// takes, the ones a font made without a device is measured at (the screen's logical resolution).
QImage& measuringDevice()
{
    static QImage device(1, 1, QImage::Format_RGBA8888_Premultiplied);
    return device;
}

// The family by name as fontconfig matches it (a metric-compatible face for "Arial"), else the
// default face, at style.size pixels. Qt keeps one font engine per pixel size and answers the
// point size of whichever request made it (QFontInfo; the menus draw their labels at that size):
// drawn on a device of another resolution, a font would leave an engine claiming a point size
// the screen's fonts of that pixel size do not have ("Steady Str...othness" in a menu drawn
// larger than it was laid out). So sizes go through the point size at the screen's resolution.
QFont qtFont(const TpDrawImage::TextStyle& style)
{
    QFont font;
    if (style.font && style.font->length() > 0)
        font.setFamily(QString::fromUtf8(style.font->asUTF8()));
    font.setPointSizeF(static_cast<qreal>(style.size) * 72.0 / std::max(measuringDevice().logicalDpiY(), 1));
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    font.setStrikeOut(style.strikethrough);
    return font;
}

QString qtText(const awString::IString& text)
{
    QString s = QString::fromUtf8(text.asUTF8());
    // Line breaks end a text layer's run; they draw and measure as nothing.
    s.remove(QLatin1Char('\n'));
    return s;
}
} // namespace

struct TpQtDrawImage::Impl {
    QImage target;
    std::unique_ptr<QPainter> painter;
};

TpQtDrawImage::TpQtDrawImage(int width, int height) : TpDrawImage(width, height), m_impl(std::make_unique<Impl>()) {}

TpQtDrawImage::~TpQtDrawImage() = default;

void TpQtDrawImage::sInstall()
{
    TpDrawImage::sInstallFactory([](int width, int height) -> TpDrawImage* { return new TpQtDrawImage(width, height); });
}

bool TpQtDrawImage::backendCanDraw() const { return m_impl->painter != nullptr; }

void TpQtDrawImage::backendBegin()
{
    m_impl->target = QImage(static_cast<uchar*>(getDataPtr()), getWidth(), getHeight(), getWidth() * 4,
                            QImage::Format_RGBA8888_Premultiplied);
    m_impl->painter = std::make_unique<QPainter>(&m_impl->target);
    m_impl->painter->setRenderHint(QPainter::Antialiasing);
    m_impl->painter->setRenderHint(QPainter::TextAntialiasing);
}

void TpQtDrawImage::backendEnd()
{
    if (m_impl->painter)
        m_impl->painter->end();
    m_impl->painter.reset();
    m_impl->target = QImage();
}

namespace {
// Image coordinates (y up from the bottom) onto the top-down rows.
void useImageSpace(QPainter& painter, int height)
{
    painter.resetTransform();
    painter.translate(0.0, height);
    painter.scale(1.0, -1.0);
}
} // namespace

void TpQtDrawImage::backendPolyLine(const Point* points, int count, bool closed, const Stroke& stroke)
{
    QPainter& p = *m_impl->painter;
    useImageSpace(p, getHeight());
    QPainterPath path(QPointF(points[0].x, points[0].y));
    for (int i = 1; i < count; ++i)
        path.lineTo(points[i].x, points[i].y);
    if (closed)
        path.closeSubpath();
    p.strokePath(path, qtPen(stroke));
}

void TpQtDrawImage::backendRectangle(const Rect& rect, const PaintColor* fill, const Stroke* stroke)
{
    QPainter& p = *m_impl->painter;
    useImageSpace(p, getHeight());
    const QRectF r(rect.x, rect.y, rect.width, rect.height);
    if (fill)
        p.fillRect(r, qtColour(*fill));
    if (stroke) {
        QPainterPath path;
        path.addRect(r);
        p.strokePath(path, qtPen(*stroke));
    }
}

void TpQtDrawImage::backendEllipse(float cx, float cy, float radius, float aspect, float angle, const PaintColor* fill,
                                   const Stroke* stroke)
{
    QPainter& p = *m_impl->painter;
    useImageSpace(p, getHeight());
    p.translate(cx, cy);
    if (aspect < 1.0f) {
        p.rotate(angle);
        p.scale(1.0, aspect);
    }
    QPainterPath path;
    path.addEllipse(QPointF(0.0, 0.0), radius, radius);
    path.closeSubpath();
    if (fill)
        p.fillPath(path, qtColour(*fill));
    if (stroke) {
        // Stroked in image space, so a squished ring keeps its line width.
        const QPainterPath mapped = p.transform().map(path);
        p.resetTransform();
        p.strokePath(mapped, qtPen(*stroke));
    }
}

bool TpQtDrawImage::backendTextBox(const awString::IString& text, const TextStyle& style, float& left, float& bottom,
                                   float& right, float& top)
{
    const QFontMetricsF metrics(qtFont(style), &measuringDevice());
    left = 0.0f;
    right = static_cast<float>(metrics.horizontalAdvance(qtText(text)));
    bottom = static_cast<float>(-metrics.descent());
    top = static_cast<float>(metrics.ascent());
    return true;
}

void TpQtDrawImage::backendText(const awString::IString& text, float x, float y, const TextStyle& style,
                                const PaintColor& colour)
{
    QPainter& p = *m_impl->painter;
    // Glyphs upright: only the baseline origin is mapped to the top-down rows.
    p.resetTransform();
    p.setFont(qtFont(style));
    p.setPen(qtColour(colour));
    p.drawText(QPointF(x, getHeight() - y), qtText(text));
}
