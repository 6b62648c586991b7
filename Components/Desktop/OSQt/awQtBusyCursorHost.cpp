/*
 * Turns a named picture into a Qt cursor and pushes it on the application's override stack, from
 * which a pop takes the newest entry.
 */
#include "awQtBusyCursorHost.h"

#include "awQtResourceManager.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>

void awQtBusyCursorHost::pushCursor(const awString::IString& pictureName, int hotSpotX, int hotSpotY)
{
    if (!awResourceManager::_theOne)
        awResourceManager::makeMeTheOne();
    // Stays in use when the picture can't be loaded or converted, so each push still adds the
    // entry its pop will remove.
    QCursor cursor(Qt::WaitCursor);
    if (auto* qt = dynamic_cast<awQtResourceManager*>(awResourceManager::_theOne)) {
        cursor = qt->loadCursor(pictureName, hotSpotX, hotSpotY);
    } else if (const aw::Reference<ilSPMemoryImg> image = awResourceManager::_theOne->loadImage(pictureName)) {
        if (const QImage picture = awQtResourceManager::toQImage(*image); !picture.isNull())
            cursor = QCursor(QPixmap::fromImage(picture), hotSpotX, hotSpotY);
    }
    QGuiApplication::setOverrideCursor(cursor);
}

void awQtBusyCursorHost::popCursor() { QGuiApplication::restoreOverrideCursor(); }
