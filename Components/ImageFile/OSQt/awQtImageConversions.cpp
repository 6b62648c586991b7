/*
 * Copies pixels between bottom-up RGBA pictures and Qt images. Going to Qt, the picture is first
 * reordered and flipped in its own memory, then copied by toQImage, and finally put back if the
 * caller asked for that. Coming from Qt, the rows are reversed during the copy and the source
 * stays untouched. Unsuitable input gives a null image or reference rather than an error.
 */
#include "awQtImageConversions.h"

#include "ilSPMemoryImg.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

bool qtConvertible(ilSPMemoryImg* image)
{
    return image && image->getDataPtr() && image->getNumChans() == 4 && image->getDataType() == ilUChar &&
           image->getXsize() > 0 && image->getYsize() > 0;
}

// R G B A becomes A B G R; with alphaFirst the exchange comes first and the result is G B A R.
// qtRestoreOrder has to run the same two steps backwards.
void qtReorder(ilSPMemoryImg* image, bool alphaFirst)
{
    if (alphaFirst)
        image->SwapABGRToARGB();
    image->SwapABGRToRGBA();
}

// Undoes qtReorder: the reversal is its own inverse, then the exchange.
void qtRestoreOrder(ilSPMemoryImg* image, bool alphaFirst)
{
    image->SwapABGRToRGBA();
    if (alphaFirst)
        image->SwapABGRToARGB();
}

} // namespace

QImage awQtImageConversions::fromIlSPMemoryImg(ilSPMemoryImg* image, bool keepBytes, bool restore, bool alphaFirst, bool flip)
{
    return fromIlSPMemoryImg(image, 1.0f, keepBytes, restore, alphaFirst, flip);
}

QImage awQtImageConversions::fromIlSPMemoryImg(ilSPMemoryImg* image, float scale, bool keepBytes, bool restore,
                                               bool alphaFirst, bool flip)
{
    // Rejected before the picture is touched, so there is nothing to restore. Writing the test as
    // a negation also turns away a NaN scale.
    if (!qtConvertible(image) || !(scale > 0.0f))
        return {};
    if (!keepBytes)
        qtReorder(image, alphaFirst);
    if (flip)
        image->VerticalFlip();
    QImage out = toQImage(image);
    // The width in points is rounded to a whole number and the ratio derived from it: 101 pixels
    // at scale 2 give 51 points and a ratio of about 1.98, not 2.
    const int pointsWide = int(float(image->getXsize()) / scale + 0.5f);
    if (!out.isNull() && pointsWide > 0)
        out.setDevicePixelRatio(double(image->getXsize()) / double(pointsWide));
    // The undo runs even when the copy came out null. It is safe for the result because toQImage
    // has copied the bytes already.
    if (restore) {
        if (flip)
            image->VerticalFlip();
        if (!keepBytes)
            qtRestoreOrder(image, alphaFirst);
    }
    return out;
}

std::vector<QImage> awQtImageConversions::fromIlSPMemoryImgHD(ilSPMemoryImg* image, ilSPMemoryImg* image2x, bool keepBytes,
                                                              bool restore, bool alphaFirst, bool flip)
{
    std::vector<QImage> out;
    QImage first = fromIlSPMemoryImg(image, 1.0f, keepBytes, restore, alphaFirst, flip);
    if (first.isNull())
        return out;
    out.push_back(first);
    // An unusable second picture is dropped and the first is still returned.
    if (image2x) {
        QImage second = fromIlSPMemoryImg(image2x, 1.0f, keepBytes, restore, alphaFirst, flip);
        if (!second.isNull()) {
            // The same size in points as the first picture.
            second.setDevicePixelRatio(double(image2x->getXsize()) / double(image->getXsize()));
            out.push_back(second);
        }
    }
    return out;
}

QImage awQtImageConversions::toQImage(ilSPMemoryImg* image)
{
    if (!qtConvertible(image))
        return {};
    QImage out(image->getXsize(), image->getYsize(), QImage::Format_RGBA8888_Premultiplied);
    if (out.isNull())
        return out;
    const auto* src = static_cast<const std::uint8_t*>(image->getDataPtr());
    const std::size_t rowBytes = std::size_t(image->getXsize()) * 4;
    for (int y = 0; y < out.height(); ++y)
        std::memcpy(out.scanLine(y), src + std::size_t(y) * rowBytes, rowBytes);
    return out;
}

aw::Reference<ilSPMemoryImg> awQtImageConversions::toIlSPMemoryImg(const QImage& image)
{
    if (image.isNull())
        return {};
    const std::int64_t w = image.width(), h = image.height();
    // Both sides and the area are limited: 6400 by 6400 is exactly 40960000 and passes, 6401 by
    // 6400 does not.
    if (w > 30000 || h > 30000 || w * h > 40960000)
        return {};
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    aw::Reference<ilSPMemoryImg> out;
    try {
        out = new ilSPMemoryImg(ilSize(int(w), int(h), 1, 4), ilUChar, ilInterleaved);
    } catch (const std::bad_alloc&) {
        return {};
    }
    auto* dst = static_cast<std::uint8_t*>(out->getDataPtr());
    if (!dst)
        return {};
    const std::size_t rowBytes = std::size_t(w) * 4;
    // With three rows, Qt's row 0 lands in picture row 2.
    for (int y = 0; y < int(h); ++y)
        std::memcpy(dst + std::size_t(h - 1 - y) * rowBytes, rgba.constScanLine(y), rowBytes);
    return out;
}
