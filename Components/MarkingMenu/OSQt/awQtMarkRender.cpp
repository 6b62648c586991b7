/*
 * Draws a marking-menu item's picture and name through the caller's painter. Positions arrive
 * relative to the menu's centre with y up; each draw adds the centre's offset first and flips y
 * last, because the flip is measured from the view's full height.
 */
#include "awQtMarkRender.h"

#include "awMarkItem.h"
#include "awQtString.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

awQtMarkRender::awQtMarkRender(QPainter* painter, float xOffset, float yOffset, float viewHeight, QWidget* view)
    : m_painter(painter), m_xOffset(xOffset), m_yOffset(yOffset), m_viewHeight(viewHeight), m_view(view)
{
}

void awQtMarkRender::drawImage(const awMarkImage* image, float x, float y)
{
    if (!m_painter || !image || image->image.isNull())
        return;
    const QSizeF size = image->image.deviceIndependentSize();
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The model's point is the picture's lower-left corner but QPainter wants the upper-left, so
    // the height comes off after the flip: viewHeight 640, yOffset 320, y 36 and height 32 give
    // 640 - 356 - 32 = 252.
    m_painter->drawImage(QPointF(x + m_xOffset, toQtY(y + m_yOffset) - size.height()), image->image);
}

void awQtMarkRender::drawTextItem(const awMarkItem* item, float x, float y)
{
    if (!m_painter || !item)
        return;
    QFont font = m_painter->font();
    font.setBold(true);
    font.setPointSize(12);
    m_painter->save();
    m_painter->setFont(font);
    const QString text = awQtString::fromIString(item->name());
    const QPointF at(x + m_xOffset, toQtY(y + m_yOffset));
    // The shadow offset (-4, 4) is y up, so up-left in Qt; a hard shadow stands in for the blur.
    m_painter->setPen(Qt::black);
    m_painter->drawText(at + QPointF(-4.0, -4.0), text);
    m_painter->setPen(Qt::white);
    m_painter->drawText(at, text);
    m_painter->restore();
}

QRect awQtMarkRender::screenGeometryAt(QPointF global)
{
    const QScreen* screen = QGuiApplication::screenAt(global.toPoint());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}
