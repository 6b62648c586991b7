/*
 * Converts the folder manager's pictures to Qt types in a chain: the cursor is built from the
 * pixmap, the pixmap from the QImage, and that from the loaded memory image. A failure at any step
 * travels on as a null result until loadCursor replaces it with the wait cursor.
 */
#include "awQtResourceManager.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdint>
#include <cstring>

awQtResourceManager::awQtResourceManager(const awString::IString& folder) : awFolderResourceManager(folder) {}

QImage awQtResourceManager::toQImage(ilSPMemoryImg& image)
{
    const auto* pixels = static_cast<const std::uint8_t*>(image.getDataPtr());
    // The row copy below relies on this exact layout: four bytes a pixel, one plane, bottom row
    // first.
    if (!pixels || image.getNumChans() != 4 || image.getDataType() != ilUChar || image.getOrder() != ilInterleaved ||
        image.getZsize() != 1 || image.getCoordSpace() != ilLowerLeftOrigin)
        return QImage();
    const int width = image.getXsize(), height = image.getYsize();
    if (width <= 0 || height <= 0)
        return QImage();
    // Memory order red, green, blue, alpha with colour premultiplied: the image's packed words.
    QImage out(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (out.isNull())
        return out;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(out.scanLine(height - 1 - y), pixels + rowBytes * static_cast<std::size_t>(y), rowBytes);
    return out;
}

QImage awQtResourceManager::loadQImage(const awString::IString& name)
{
    const aw::Reference<ilSPMemoryImg> image = loadImage(name);
    return image ? toQImage(*image) : QImage();
}

QPixmap awQtResourceManager::loadPixmap(const awString::IString& name)
{
    bool high = false;
    // Resolved here as well as in the load, because only this call tells whether the
    // high-resolution file was chosen.
    const awString::IString path = resolveImagePath(name, &high);
    if (path.length() == 0)
        return QPixmap();
    QPixmap pixmap = QPixmap::fromImage(loadQImage(name));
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
    // A fractional ratio such as 1.25 already selects high resolution; without a screen the mode
    // is normal.
    setHDMode(screen && screen->devicePixelRatio() > 1.0 ? eHighResolution : eNormalResolution);
}

awQtResourceManager& awQtResourceManager::makeMeTheOne()
{
    static awQtResourceManager theOne;
    awResourceManager::installPlatformManager(&theOne);
    awResourceManager::makeMeTheOne();
    return theOne;
}
