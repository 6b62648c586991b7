#include "awQtMarkImageItem.h"

#include "awQtMarkCallbacks.h"
#include "awQtMarkSettings.h"
#include "awQtString.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

QImage loadMarkImage(const awString::IString& name) { return awQtMarkCallbacks::imageLoaderCallBack()(name); }

// The stand-in for a missing picture: the application's window icon at the usual item size.
QImage applicationIconImage()
{
    const QIcon icon = QApplication::windowIcon();
    QImage image = icon.isNull() ? QImage() : icon.pixmap(32, 32).toImage();
    if (image.isNull()) {
        image = QImage(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    return image;
}

// Where an item's text boxes go: the Qt renderer (null for another), the menu's centre in the
// view and the padding around the text, points.
struct BoxFrame {
    awQtMarkRender* qtRender;
    float ox, oy, paddingH, paddingV;
};

BoxFrame boxFrame(awMarkRender& render, const QSettings& settings)
{
    auto* qtRender = dynamic_cast<awQtMarkRender*>(&render);
    return {qtRender, qtRender ? qtRender->xOffset() : 0.0f, qtRender ? qtRender->yOffset() : 0.0f,
            awQtMarkSettings::floatValue(settings, QStringLiteral("MMTooltipPaddingH"), 3.0f),
            awQtMarkSettings::floatValue(settings, QStringLiteral("MMTooltipPaddingV"), 2.0f)};
}

// The screen the view (the menu) is on.
QRect screenOfView(const QWidget* view)
{
    return awQtMarkRender::screenGeometryAt(view->mapToGlobal(QPointF(view->width() / 2.0, view->height() / 2.0)));
}

}  // namespace

awQtMarkImageItem::awQtMarkImageItem(const awString::IString& normal, const awString::IString& selected,
                                     const awString::IString& disabled, const awString::IString& tooltip,
                                     int command, const awMarkPosition& position, void* userData)
    : awMarkImageItem(normal, selected, disabled, tooltip, command, position, userData)
{
    loadImages();
    m_tooltipText = createTooltipText();
}

awMarkImageItem* awQtMarkImageItem::make(const awString::IString& normal, const awString::IString& selected,
                                         const awString::IString& disabled, const awString::IString& tooltip,
                                         int command, const awMarkPosition& position, void* userData)
{
    return new awQtMarkImageItem(normal, selected, disabled, tooltip, command, position, userData);
}

void awQtMarkImageItem::loadImages()
{
    QImage normal = loadMarkImage(normalImageName());
    if (normal.isNull())
        normal = applicationIconImage();
    QImage disabled = loadMarkImage(disabledImageName());
    QImage selected = loadMarkImage(selectedImageName());
    m_images[eNormal].image = normal;
    m_images[eDisabled].image = disabled.isNull() ? normal : disabled;
    m_images[eSelected].image = selected.isNull() ? normal : selected;
}

float awQtMarkImageItem::width() const { return float(m_images[eNormal].image.deviceIndependentSize().width()); }
float awQtMarkImageItem::height() const { return float(m_images[eNormal].image.deviceIndependentSize().height()); }

awMarkImageItem* awQtMarkImageItem::setNormalImageName(const awString::IString& name)
{
    if (name == normalImageName())
        return this;
    awMarkImageItem::setNormalImageName(name);
    loadImages();
    return this;
}

awMarkImageItem* awQtMarkImageItem::setSelectedImageName(const awString::IString& name)
{
    if (name == selectedImageName())
        return this;
    awMarkImageItem::setSelectedImageName(name);
    loadImages();
    return this;
}

awMarkImageItem* awQtMarkImageItem::setDisabledImageName(const awString::IString& name)
{
    if (name == disabledImageName())
        return this;
    awMarkImageItem::setDisabledImageName(name);
    loadImages();
    return this;
}

awMarkItem* awQtMarkImageItem::setTooltip(const awString::IString& tooltip)
{
    awMarkImageItem::setTooltip(tooltip);
    m_tooltipText = createTooltipText();
    return this;
}

awQtMarkImageItem::TooltipText awQtMarkImageItem::createTooltipText() const
{
    using namespace awQtMarkSettings;
    const std::unique_ptr<QSettings> settings(open());
    TooltipText t;
    t.text = awQtString::fromIString(tooltip());
    t.usesShadow = boolValue(*settings, QStringLiteral("MMTooltipUsesShadows"), false);
    // The shadow colour is read from the window-size key's colour components; the name is the
    // stored key, kept as it is.
    t.shadowColor = colorForKey(*settings, QStringLiteral("MMWindowSize"), QColor(0, 0, 0));
    t.shadowOffset = QPointF(floatValue(*settings, QStringLiteral("MMTooltipShadowOffsetX"), 0.0f),
                             floatValue(*settings, QStringLiteral("MMTooltipShadowOffsetY"), -1.0f));
    t.shadowBlurRadius = floatValue(*settings, QStringLiteral("MMTooltipShadowBlurRadius"), 3.0f);
    t.color = colorForKey(*settings, QStringLiteral("MMTooltipTextColor"), QColor(0, 0, 0));
    t.background = colorForKey(*settings, QStringLiteral("MMTooltipTextBackColor"), QColor(251, 251, 198));
    t.font = QToolTip::font();
    const QVariant family = settings->value(QStringLiteral("MMTooltipTextFont"));
    const QVariant size = settings->value(QStringLiteral("MMTooltipTextSize"));
    if (family.isValid() && size.isValid() && size.toDouble() > 0.0) {
        t.font = QFont(family.toString());
        t.font.setPointSizeF(size.toDouble());
    }
    t.size = QFontMetricsF(t.font).size(0, t.text);
    return t;
}

void awQtMarkImageItem::drawSelf(awMarkRender& render, bool withTooltip)
{
    render.drawImage(&m_images[selectionState()], left(), bottom());
    if (withTooltip)
        drawTooltip(render);
}

void awQtMarkImageItem::drawGestureSelection(float x, float y, awMarkRender& render)
{
    const awMarkImage& image = m_images[selectionState()];
    const QSizeF size = image.image.deviceIndependentSize();
    render.drawImage(&image, x - float(size.width()) / 2.0f, y - float(size.height()) / 2.0f);
}

// Moves a text box (view coordinates, y up) the least so that it lies whole on the screen.
static void keepOnScreen(awQtMarkRender* qtRender, QRectF& box)
{
    if (!qtRender || !qtRender->view())
        return;
    QWidget* view = qtRender->view();
    const QPointF topLeft(box.x(), qtRender->toQtY(float(box.y() + box.height())));
    const QPointF global = view->mapToGlobal(topLeft);
    const QRect screen = screenOfView(view);
    const qreal x = std::clamp(global.x(), qreal(screen.left()), qreal(screen.left() + screen.width()) - box.width());
    const qreal y = std::clamp(global.y(), qreal(screen.top()), qreal(screen.top() + screen.height()) - box.height());
    // Moved by the difference only, so that a box on the screen stays exactly where it was.
    box.translate(x - global.x(), global.y() - y);
}

void awQtMarkImageItem::drawTooltip(awMarkRender& render)
{
    using namespace awQtMarkSettings;
    // A box without words would only cover the canvas.
    if (m_tooltipText.text.isEmpty())
        return;
    const std::unique_ptr<QSettings> settings(open());
    const auto [qtRender, ox, oy, paddingH, paddingV] = boxFrame(render, *settings);
    const float w = width();
    const float tw = float(m_tooltipText.size.width());
    const float th = float(m_tooltipText.size.height());

    // All in view coordinates, y up.
    const float x1 = ox + left() + w - 5.0f;
    const float y1 = oy + bottom() + 5.0f - th;
    QRectF box(x1 - paddingH, y1 - paddingV, tw + 2.0f * paddingH, th + 2.0f * paddingV);

    keepOnScreen(qtRender, box);
    if (x1 + tw > 2.0f * ox)
        box.moveLeft(2.0f * ox - tw - w);

    const int repeat = settings->value(QStringLiteral("MMTooltipTextDrawRepeat"), 1).toInt();
    m_lastTooltipBox = box;
    m_lastTooltipTextDraws = std::max(repeat, 0);

    QPainter* painter = qtRender ? qtRender->painter() : nullptr;
    if (!painter)
        return;
    paintTextBox(*painter, *settings,
                 QRectF(box.x(), qtRender->toQtY(float(box.y() + box.height())), box.width(), box.height()), repeat);
}

QRectF awQtMarkImageItem::labelBox() const
{
    if (m_tooltipText.text.isEmpty())
        return {};
    const std::unique_ptr<QSettings> settings(awQtMarkSettings::open());
    const float paddingH = awQtMarkSettings::floatValue(*settings, QStringLiteral("MMTooltipPaddingH"), 3.0f);
    const float paddingV = awQtMarkSettings::floatValue(*settings, QStringLiteral("MMTooltipPaddingV"), 2.0f);
    const float bw = float(m_tooltipText.size.width()) + 2.0f * paddingH;
    const float bh = float(m_tooltipText.size.height()) + 2.0f * paddingV;
    const float w = width(), h = height();
    // The picture's middle, relative to the menu's centre, y up.
    const float cx = left() + w / 2.0f, cy = bottom() + h / 2.0f;
    constexpr float kGap = 3.0f;
    if (std::fabs(cx) < w / 2.0f)
        return QRectF(cx - bw / 2.0f, cy > 0.0f ? bottom() + h + kGap : bottom() - kGap - bh, bw, bh);
    return QRectF(cx > 0.0f ? left() + w + kGap : left() - kGap - bw, cy - bh / 2.0f, bw, bh);
}

awQtMarkImageItem::LabelPlace awQtMarkImageItem::labelPlace(awMarkRender& render) const
{
    LabelPlace place;
    if (m_tooltipText.text.isEmpty())
        return place;
    auto* qtRender = dynamic_cast<awQtMarkRender*>(&render);
    const float ox = qtRender ? qtRender->xOffset() : 0.0f, oy = qtRender ? qtRender->yOffset() : 0.0f;
    QRectF& box = place.box;  // view coordinates, y up; (x, y) its lower-left corner
    box = labelBox().translated(ox, oy);
    const double bw = box.width();
    // The view is centred on the menu: 2 * ox is its width.
    if (ox > 0.0f)
        box.moveLeft(std::clamp(box.x(), 0.0, std::max(0.0, 2.0 * ox - bw)));
    // The menu moves clear of the screen's edge (awQtMarkMenuView); on a screen too small for
    // that the labels are still kept whole on it.
    const QRectF beside = box;
    keepOnScreen(qtRender, box);
    place.pushed = box != beside;
    return place;
}

void awQtMarkImageItem::drawLabelIn(awMarkRender& render, const QRectF& box)
{
    m_lastLabelBox = m_tooltipText.text.isEmpty() ? QRectF() : box;
    if (m_lastLabelBox.isEmpty())
        return;
    const std::unique_ptr<QSettings> settings(awQtMarkSettings::open());
    auto* qtRender = dynamic_cast<awQtMarkRender*>(&render);
    QPainter* painter = qtRender ? qtRender->painter() : nullptr;
    if (!painter)
        return;
    paintTextBox(*painter, *settings,
                 QRectF(box.x(), qtRender->toQtY(float(box.y() + box.height())), box.width(), box.height()),
                 settings->value(QStringLiteral("MMTooltipTextDrawRepeat"), 1).toInt());
}

namespace {

// The part of the view (y up) that lies on the screen, where a label may go.
QRectF labelArea(awQtMarkRender* qtRender)
{
    if (!qtRender || !qtRender->view())
        return {};
    QWidget* view = qtRender->view();
    const QRect screen = screenOfView(view);
    const QRectF viewOnScreen = QRectF(view->mapToGlobal(QPointF(0, 0)), QSizeF(view->size()));
    const QRectF visible = viewOnScreen.intersected(QRectF(screen));
    if (visible.isEmpty())
        return {};
    const QPointF topLeft = view->mapFromGlobal(visible.topLeft());
    return QRectF(topLeft.x(), qtRender->toQtY(float(topLeft.y() + visible.height())), visible.width(),
                  visible.height());
}

bool touchesAny(const QRectF& box, const std::vector<QRectF>& others)
{
    return std::any_of(others.begin(), others.end(), [&](const QRectF& o) { return box.intersects(o); });
}

// How far a box lies from the picture it names: the gap between their nearest edges.
double distanceBetween(const QRectF& a, const QRectF& b)
{
    const double dx = std::max({0.0, b.left() - a.right(), a.left() - b.right()});
    const double dy = std::max({0.0, b.top() - a.bottom(), a.top() - b.bottom()});
    return std::hypot(dx, dy);
}

// The free place for a box of the given size nearest to the picture it names: beside an edge of
// one of the obstacles or where it was wanted, whole inside the area and clear of every obstacle.
// Empty when none is free.
QRectF nearestFreePlace(const QRectF& wanted, const QRectF& picture, const std::vector<QRectF>& obstacles,
                        const QRectF& area)
{
    constexpr double kGap = 2.0;
    const double bw = wanted.width(), bh = wanted.height();
    std::vector<double> xs{wanted.x(), area.left(), area.right() - bw};
    std::vector<double> ys{wanted.y(), area.top(), area.bottom() - bh};
    for (const QRectF& o : obstacles) {
        xs.insert(xs.end(), {o.right() + kGap, o.left() - kGap - bw});
        ys.insert(ys.end(), {o.bottom() + kGap, o.top() - kGap - bh});
    }
    QRectF best;
    double bestScore = 0.0;
    for (double x : xs)
        for (double y : ys) {
            const QRectF box(x, y, bw, bh);
            if (!area.adjusted(-0.01, -0.01, 0.01, 0.01).contains(box) || touchesAny(box, obstacles))
                continue;
            // Nearest to the picture; among equals the one that moved least from where it was wanted.
            const double score = distanceBetween(box, picture) * 1000.0 + std::hypot(x - wanted.x(), y - wanted.y());
            if (best.isEmpty() || score < bestScore) {
                best = box;
                bestScore = score;
            }
        }
    return best;
}

}  // namespace

void awQtMarkImageItem::drawLabels(awMarkRender& render, const std::vector<awQtMarkImageItem*>& items)
{
    auto* qtRender = dynamic_cast<awQtMarkRender*>(&render);
    const float ox = qtRender ? qtRender->xOffset() : 0.0f, oy = qtRender ? qtRender->yOffset() : 0.0f;
    std::vector<LabelPlace> places;
    std::vector<QRectF> pictures;
    for (awQtMarkImageItem* item : items) {
        places.push_back(item->labelPlace(render));
        pictures.emplace_back(ox + item->left(), oy + item->bottom(), item->width(), item->height());
    }
    // The labels beside their pictures keep their places: laid out around the menu, they cover
    // no picture and no other label. One pushed inward by the screen's edge goes to the free place
    // nearest its picture, clear of the pictures and the labels placed already; where nothing is
    // that free, clear of the labels at least.
    const QRectF area = labelArea(qtRender);
    std::vector<QRectF> placed;
    for (const LabelPlace& place : places)
        if (!place.pushed && !place.box.isEmpty())
            placed.push_back(place.box);
    for (std::size_t i = 0; i < items.size(); ++i) {
        LabelPlace& place = places[i];
        if (!place.pushed || area.isEmpty())
            continue;
        std::vector<QRectF> obstacles = placed;
        for (std::size_t j = 0; j < pictures.size(); ++j)
            if (j != i)
                obstacles.push_back(pictures[j]);
        QRectF free = nearestFreePlace(place.box, pictures[i], obstacles, area);
        if (free.isEmpty())
            free = nearestFreePlace(place.box, pictures[i], placed, area);
        if (!free.isEmpty())
            place.box = free;
        placed.push_back(place.box);
    }
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i]->drawLabelIn(render, places[i].box);
}

void awQtMarkImageItem::paintTextBox(QPainter& painter, const QSettings& settings, const QRectF& qtBox, int repeat) const
{
    using namespace awQtMarkSettings;
    const float paddingH = floatValue(settings, QStringLiteral("MMTooltipPaddingH"), 3.0f);
    const float paddingV = floatValue(settings, QStringLiteral("MMTooltipPaddingV"), 2.0f);
    painter.save();
    // Antialiased, the border is centred on the box's edge and the fill then covers its inner half.
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (boolValue(settings, QStringLiteral("MMTooltipShouldDrawBorder"), true)) {
        const QColor border = colorForKey(settings, QStringLiteral("MMTooltipBorderColor"), QColor(194, 194, 194));
        painter.setPen(QPen(border, floatValue(settings, QStringLiteral("MMTooltipBorderSize"), 1.0f)));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(qtBox);
    }
    if (boolValue(settings, QStringLiteral("MMTooltipShouldDrawBackground"), true))
        painter.fillRect(qtBox, m_tooltipText.background);
    const QRectF textRect(qtBox.x() + paddingH, qtBox.y() + paddingV, m_tooltipText.size.width(),
                          m_tooltipText.size.height());
    painter.setFont(m_tooltipText.font);
    for (int i = 0; i < repeat; ++i) {
        if (m_tooltipText.usesShadow) {
            painter.setPen(m_tooltipText.shadowColor);
            painter.drawText(textRect.translated(m_tooltipText.shadowOffset.x(), -m_tooltipText.shadowOffset.y()),
                             Qt::AlignLeft | Qt::AlignTop, m_tooltipText.text);
        }
        painter.setPen(m_tooltipText.color);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, m_tooltipText.text);
    }
    painter.restore();
}
