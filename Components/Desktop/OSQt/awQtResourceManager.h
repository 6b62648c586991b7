#pragma once
// The desktop's resource manager: the folder manager plus the Qt forms of its pictures
// (QImage, QPixmap, QCursor). A high-resolution picture ("@2x") comes back with a device pixel
// ratio of 2, so it has the point size of the normal one. Main thread only.
//
// The application calls makeMeTheOne() once the QApplication exists (awQtDesktop::install does);
// from then on awResourceManager::_theOne is this manager.

#include "awFolderResourceManager.h"

#include <QCursor>
#include <QImage>
#include <QPixmap>

class awQtResourceManager : public awFolderResourceManager {
public:
    explicit awQtResourceManager(const awString::IString& folder = awString::IString());

    // The picture as a QImage (premultiplied RGBA, top row first); a null image when missing or
    // unreadable.
    QImage loadQImage(const awString::IString& name);
    QPixmap loadPixmap(const awString::IString& name);
    // A cursor made from the picture, hot spot in points from the top-left corner; the standard
    // wait cursor when the picture is missing.
    QCursor loadCursor(const awString::IString& name, int hotSpotX, int hotSpotY);

    // eHighResolution when the primary screen has more than one device pixel per point.
    void updateHDModeFromScreen();

    // Makes the one Qt manager (a static object) on the first call, installs it as the platform
    // manager and sets awResourceManager::_theOne to it.
    static awQtResourceManager& makeMeTheOne();

    // A copy of a picture image (four unsigned 8-bit channels interleaved, premultiplied, in the
    // lower-left space: row 0 at the bottom) with its rows in Qt's top-first order. A null QImage
    // for an image of any other layout or space, or one that failed its check.
    static QImage toQImage(ilSPMemoryImg& image);
};
