// The bytes another program offers on the clipboard as a picture, read as a paste reads them:
// either a picture within the canvas limits, or none with the cause said. The canvas limits are
// small (256 a side), so that no input decodes more than a quarter of a megabyte of pixels.

#include "PaintManager.h"
#include "TpClipboard.h"
#include "TpQtClipboard.h"
#include "awQtImageConversions.h"
#include "ilSPMemoryImg.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool limited = [] {
        PaintCore.SetCanvasLimits(256, 256 * 256);
        return true;
    }();
    (void)limited;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString why;
    const QImage picture = TpQtClipboard::decode(bytes, why);
    if (picture.isNull()) {
        if (why.isEmpty())
            __builtin_trap();
        return 0;
    }
    if (!why.isEmpty() || !PaintCore.isValidSize(picture.width(), picture.height()))
        __builtin_trap();
    const aw::Reference<ilSPMemoryImg> image = awQtImageConversions::toIlSPMemoryImg(picture);
    if (!TpClipboard::sIsUsable(image.get()))
        __builtin_trap();
    return 0;
}
