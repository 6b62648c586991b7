/*
 * Wraps a toolkit cursor as a QCursor and puts it on Qt's application-wide override stack.
 * loadImpl() must succeed before setImpl() has any effect; popImpl() undoes a set and also runs on
 * destruction. The flag m_overriding ties the two together, so a cursor that was not set never
 * pops an entry.
 */
#include "awUIQtCursor.h"

#include "awQtImageConversions.h"
#include "awQtString.h"
#include "awUICursor.h"
#include "awUIImage.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>

namespace awUI {

bool mapCursorKind(Cursor const* cursor, Qt::CursorShape& shape)
{
    if (!cursor)
        return false;
    switch (cursor->kind()) {
    case Cursor::eArrow:
        shape = Qt::ArrowCursor;
        return true;
    case Cursor::eCross:
        shape = Qt::CrossCursor;
        return true;
    case Cursor::eIBeam:
        shape = Qt::IBeamCursor;
        return true;
    case Cursor::ePointingHand:
        shape = Qt::PointingHandCursor;
        return true;
    case Cursor::eLeftRightResize:
        shape = Qt::SizeHorCursor;
        return true;
    case Cursor::eUpDownResize:
        shape = Qt::SizeVerCursor;
        return true;
    // For any other kind shape keeps the value the caller gave it.
    default:
        return false;
    }
}

QtCursor::QtCursor(Cursor* cursor) : m_cursor(cursor) {}

QtCursor::~QtCursor()
{
    // A cursor destroyed while set would otherwise leave its shape on the whole application.
    popImpl();
}

bool QtCursor::loadImpl()
{
    // Dropped first, so a failed reload leaves no old cursor behind and setImpl() then does
    // nothing.
    m_qtCursor.reset();
    if (!m_cursor->isCustom() && !m_cursor->isMemImage()) {
        Qt::CursorShape shape = Qt::ArrowCursor;
        if (mapCursorKind(m_cursor, shape))
            m_qtCursor = std::make_unique<QCursor>(shape);
        return m_qtCursor != nullptr;
    }
    QPixmap pixmap;
    // A cursor that is both custom and a memory image loads from its resource name.
    if (m_cursor->isCustom()) {
        pixmap.load(awQtString::fromIString(m_cursor->getResourceName()));
    } else if (Image* image = m_cursor->memImage()) {
        pixmap = QPixmap::fromImage(
            awQtImageConversions::fromIlSPMemoryImg(image->memImg(), image->scaleFactor(), true, true, false, true));
    }
    // Catches an image file that did not load as well as a missing memory image.
    if (pixmap.isNull())
        return false;
    const awLinear::Point2& hot = m_cursor->getHotspot();
    m_qtCursor = std::make_unique<QCursor>(pixmap, static_cast<int>(hot.x), static_cast<int>(hot.y));
    // Only a size of 0 by 0 is filled in; a size already given stays. The size is in points: a 64
    // pixel wide pixmap with a device pixel ratio of 2 gives 32.
    if (m_cursor->getSize().x == 0 && m_cursor->getSize().y == 0) {
        const QSizeF points = pixmap.deviceIndependentSize();
        m_cursor->setSize(awLinear::Tuple2(points.width(), points.height()));
    }
    return true;
}

void QtCursor::setImpl()
{
    // Override cursors belong to QGuiApplication, so under a plain QCoreApplication the cast gives
    // null and nothing is set.
    if (!m_qtCursor || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    // One override entry per toolkit cursor that is current: a later set of another cursor
    // replaces the shape instead of piling entries up.
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(*m_qtCursor);
    else
        QGuiApplication::setOverrideCursor(*m_qtCursor);
    m_overriding = true;
}

void QtCursor::popImpl()
{
    if (!m_overriding)
        return;
    m_overriding = false;
    // Cursors share one stack entry, so another cursor's pop may already have removed it; then
    // there is nothing to restore.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

} // namespace awUI
