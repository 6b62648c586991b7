/*
 * Turns the pictures of the folder resource manager into Qt images, pixmaps and cursors. A cursor
 * is built from a pixmap, a pixmap from an image and an image from the decoded picture; a failure
 * travels up as a null object until loadCursor() replaces it with the wait cursor.
 */
#include "awQtResourceManager.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstring>

awQtResourceManager::awQtResourceManager(const awString::IString& folder) : awFolderResourceManager(folder) {}

QImage awQtResourceManager::toQImage(const awRGBAPicture& picture)
{
    if (picture.width <= 0 || picture.height <= 0)
        return QImage();
    QImage image(picture.width, picture.height, QImage::Format_RGBA8888);
    if (image.isNull())
        return image;
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 4;
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(image.scanLine(picture.height - 1 - y), picture.pixels.data() + rowBytes * static_cast<std::size_t>(y), rowBytes);
    return image;
}

QImage awQtResourceManager::loadQImage(const awString::IString& name)
{
    const aw::Reference<awRGBAPicture> picture = loadImage(name);
    return picture ? toQImage(*picture) : QImage();
}

QPixmap awQtResourceManager::loadPixmap(const awString::IString& name)
{
    bool high = false;
    const awString::IString path = resolveImagePath(name, &high);
    if (path.length() == 0)
        return QPixmap();
    QPixmap pixmap = QPixmap::fromImage(loadQImage(name));
    // A high-resolution picture 64 pixels wide thus takes 32 logical units.
    if (high && !pixmap.isNull())
        pixmap.setDevicePixelRatio(2.0);
    return pixmap;
}

QCursor awQtResourceManager::loadCursor(const awString::IString& name, int hotSpotX, int hotSpotY)
{
    const QPixmap pixmap = loadPixmap(name);
    if (pixmap.isNull())
        return QCursor(Qt::WaitCursor);
    return QCursor(pixmap, hotSpotX, hotSpotY);
}

void awQtResourceManager::updateHDModeFromScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    setHDMode(screen && screen->devicePixelRatio() > 1.0 ? eHighResolution : eNormalResolution);
}

awQtResourceManager& awQtResourceManager::makeMeTheOne()
{
    // A function-local static, so the installed pointer stays valid until program exit and
    // repeated calls install the same object.
    static awQtResourceManager theOne;
    awResourceManager::installPlatformManager(&theOne);
    awResourceManager::makeMeTheOne();
    return theOne;
}
