/*
 * Shows a named picture as the application-wide busy cursor. Qt keeps override cursors on a stack,
 * so each push needs one matching pop; a picture that cannot be loaded still pushes the wait
 * cursor, which keeps the pairs balanced.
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
    QCursor cursor(Qt::WaitCursor);
    if (auto* qt = dynamic_cast<awQtResourceManager*>(awResourceManager::_theOne)) {
        cursor = qt->loadCursor(pictureName, hotSpotX, hotSpotY);
    } else if (const aw::Reference<awRGBAPicture> picture = awResourceManager::_theOne->loadImage(pictureName)) {
        cursor = QCursor(QPixmap::fromImage(awQtResourceManager::toQImage(*picture)), hotSpotX, hotSpotY);
    }
    QGuiApplication::setOverrideCursor(cursor);
}

void awQtBusyCursorHost::popCursor() { QGuiApplication::restoreOverrideCursor(); }
