/*
 * Composes images by handing rectangles of pixels to an ImageBlender. The overloads form layers:
 * those taking images check them and make a blender for the one call, while those taking a blender
 * convert the geometry and issue the fill or copy with whatever rule that blender already has.
 * Missing arguments end an operation early with the same true as success, and the blender's own
 * results are discarded, so callers cannot learn from the answer whether anything was drawn.
 */
#include "awUIImageUtil.h"

#include "ImageBlender.h"
#include "awUIColor.h"
#include "awUIRectangle.h"
#include "ilSPMemoryImg.h"

#include <algorithm>
#include <vector>

namespace awUI {

namespace {

// Rectangle values become whole pixels by adding 0.5 and truncating.
int toPixels(double v)
{
    // For example, 2.4 gives 2 and 2.5 gives 3.
    return static_cast<int>(v + 0.5);
}

// A blender over target for one call, released afterwards.
class ScopedBlender {
public:
    ScopedBlender(ilImage* target, bool replace) : m_blender(new ImageBlender(target))
    {
        m_blender->SetBlendFunc(replace ? ImageBlender::eCopy : ImageBlender::eOver);
    }
    ImageBlender* get() const { return m_blender.get(); }

private:
    aw::Reference<ImageBlender> m_blender;
};

} // namespace

aw::Reference<Image> awUIImageUtil::create(int width, int height, unsigned char* pixels)
{
    const ilSize size(width, height, 1, 4);
    ilSPMemoryImg* memory =
        pixels ? new ilSPMemoryImg(pixels, size, ilUChar, ilInterleaved) : new ilSPMemoryImg(size, ilUChar, ilInterleaved);
    return aw::Reference<Image>(new Image(memory, 1.0f));
}

std::uint32_t awUIImageUtil::packedPixel(Color const& color)
{
    // Room for every value the array holds; missing ones count as 0.
    std::vector<int> v(std::max(4, color.values()->count()), 0);
    // The mask on each channel below keeps a value wider than eight bits out of its neighbours, so
    // 256 packs as 0. Integer values 255, 0, 0, 255 give 0xFF0000FF: alpha in the top byte, red in
    // the lowest.
    color.eval(v.data(), color.holdsIntValues() ? 1.0 : 255.0);
    return (static_cast<std::uint32_t>(v[0]) & 0xFFu) | (static_cast<std::uint32_t>(v[1]) & 0xFFu) << 8 |
           (static_cast<std::uint32_t>(v[2]) & 0xFFu) << 16 | (static_cast<std::uint32_t>(v[3]) & 0xFFu) << 24;
}

bool awUIImageUtil::fillColor(Image* image, Color* color, Rectangle const& rect, bool replace)
{
    if (!image || !image->memImg() || !color)
        return true;
    ScopedBlender blender(image->memImg(), replace);
    return fillColor(blender.get(), color, rect);
}

bool awUIImageUtil::fillColor(Image* image, Color* color, bool replace)
{
    if (!image)
        return true;
    // Without a memory image the width and height are -1, but the overload called here returns
    // before using the rectangle.
    return fillColor(image, color, Rectangle(0, 0, image->width(), image->height()), replace);
}

bool awUIImageUtil::fillColor(ImageBlender* blender, Color* color, Rectangle const& rect)
{
    if (!blender || !color)
        return true;
    unsigned pixel = packedPixel(*color);
    (void)blender->fillTile(toPixels(rect.x()), toPixels(rect.y()), toPixels(rect.width()), toPixels(rect.height()),
                            &pixel);
    return true;
}

bool awUIImageUtil::drawImage(Image* target, Image* source, int x, int y)
{
    if (!target || !target->memImg() || !source || !source->memImg())
        return true;
    ScopedBlender blender(target->memImg(), false);
    return drawImage(blender.get(), source->memImg(), x, y);
}

bool awUIImageUtil::drawImage(ImageBlender* blender, ilSPMemoryImg* source, int x, int y)
{
    if (!blender || !source)
        return true;
    (void)blender->copyTile(x, y, source->getWidth(), source->getHeight(), source, 0, 0, nullptr);
    return true;
}

bool awUIImageUtil::drawImage(ImageBlender* blender, ilSPMemoryImg* source, int x, int y, Rectangle const& part)
{
    if (!blender || !source)
        return true;
    // The same offset goes to the destination and the source, so a pixel lands where drawing the
    // whole source would put it: with x = 10 and a part starting at 3, source column 3 goes to
    // column 13. Fractions are cut off here, 2.7 giving 2.
    const int px = static_cast<int>(part.x()), py = static_cast<int>(part.y());
    const int pw = static_cast<int>(part.width()), ph = static_cast<int>(part.height());
    (void)blender->copyTile(x + px, y + py, pw, ph, source, px, py, nullptr);
    return true;
}

bool awUIImageUtil::fillImage(Image* target, Image* tile, Rectangle const& rect)
{
    if (!target || !tile)
        return true;
    // Either memory image may be null here; the next overload checks both.
    return fillImage(target->memImg(), tile->memImg(), rect, false);
}

bool awUIImageUtil::fillImage(ilSPMemoryImg* target, ilSPMemoryImg* tile, Rectangle const& rect, bool replace)
{
    if (!target || !tile)
        return true;
    ScopedBlender blender(target, replace);
    return fillImage(blender.get(), rect, tile);
}

bool awUIImageUtil::fillImage(ImageBlender* blender, Rectangle const& rect, ilSPMemoryImg* tile)
{
    if (!blender || !tile)
        return true;
    const int tw = tile->getWidth(), th = tile->getHeight();
    // A tile without pixels (a failed load) would divide by zero below.
    if (tw <= 0 || th <= 0)
        return true;
    const int w = toPixels(rect.width()), h = toPixels(rect.height());
    const int x0 = toPixels(rect.x()), y0 = toPixels(rect.y());
    // Division rounded up, so a remainder gets a column of its own: a width of 25 with a tile 10
    // wide gives 2 + 1 = 3 columns, and a width of 20 gives 2. A rectangle that rounds to no width
    // or height gives 0 and draws nothing.
    const int columns = w / tw + (w % tw != 0 ? 1 : 0);
    const int rows = h / th + (h % th != 0 ? 1 : 0);
    if (columns <= 0 || rows <= 0)
        return true;
    for (int i = 0; i < columns; ++i) {
        // The last column is narrowed just when there is a remainder: for 25 over 10 the pieces
        // are 10, 10 and 5, while for 20 over 10 the last one stays 10 wide.
        const int pieceW = (i == columns - 1 && w % tw != 0) ? w % tw : tw;
        for (int j = 0; j < rows; ++j) {
            const int pieceH = (j == rows - 1 && h % th != 0) ? h % th : th;
            (void)blender->copyTile(x0 + tw * i, y0 + th * j, pieceW, pieceH, tile, 0, 0, nullptr);
        }
    }
    return true;
}

} // namespace awUI
