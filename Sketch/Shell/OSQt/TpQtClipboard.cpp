#include "TpQtClipboard.h"

#include "awQtImageConversions.h"
#include "ilSPMemoryImg.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

bool TpQtClipboard::copyImgToClipboard(ilSPMemoryImg* image)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr || image == nullptr || image->getDataPtr() == nullptr)
        return false;
    // Top row first for Qt; the caller's picture is put back as it was.
    QImage picture = awQtImageConversions::fromIlSPMemoryImg(image, true, true, false, true);
    if (picture.isNull())
        return false;
    clipboard->setImage(picture.copy());
    return true;
}

aw::Reference<ilSPMemoryImg> TpQtClipboard::getImage()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr)
        return aw::Reference<ilSPMemoryImg>();
    // The formats first: one question to the clipboard's owner, answered or given up within the
    // window system's time-out. Asking for the picture straight away tries every image format in
    // turn, each waiting that long on an owner that stopped answering (over a minute in all).
    const QMimeData* data = clipboard->mimeData();
    if (data == nullptr || !data->hasImage())
        return aw::Reference<ilSPMemoryImg>();
    const QImage picture = clipboard->image();
    if (picture.isNull())
        return aw::Reference<ilSPMemoryImg>();
    return awQtImageConversions::toIlSPMemoryImg(picture);
}

bool TpQtClipboard::hasImage()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data != nullptr && data->hasImage();
}
