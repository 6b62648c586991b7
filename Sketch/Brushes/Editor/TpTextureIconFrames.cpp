/*
 * Computes the background, hover and press frames and the mask for brush texture icons, pixel by
 * pixel, and writes them to a folder at scales 1 and 2. Shapes are given in points and multiplied
 * by the scale, and frameDisc supplies the soft edges for round tiles, rings and the mask alike.
 */
#include "TpTextureIconFrames.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

std::uint32_t framePixel(int r, int g, int b, int a)
{
    // Red goes in the lowest byte and alpha in the highest. Values must lie in 0 to 255, since a
    // larger one would spill into the next channel.
    return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 | std::uint32_t(a) << 24;
}

// Coverage of a pixel by a disc of radius r about the picture's centre, with one pixel of soft
// edge.
float frameDisc(int x, int y, int side, float r)
{
    const float c = side * 0.5f;
    // Measures from the pixel's centre. For r 16, a distance of 15.5 gives 1, 16 gives 0.5 and
    // 16.5 gives 0.
    const float d = std::hypot(x + 0.5f - c, y + 0.5f - c);
    return std::clamp(r - d + 0.5f, 0.0f, 1.0f);
}

// A frame: a rounded tile of fill, a ring of edge around the texture's place (the mask's disc),
// and nothing outside the tile.
TpPicture frameTile(const char* name, int scale, int fill, int edge, int edgeAlpha, bool round)
{
    const int side = TpTextureIconFrames::kSide * scale;
    TpPicture picture{name, side, side, {}};
    if (scale == 2) {
        std::string n = name;
        n.insert(n.rfind('.'), "@2x");
        picture.name = n;
    }
    picture.pixels.resize(std::size_t(side) * std::size_t(side));
    const float inner = 16.0f * scale;
    const float outer = 18.5f * scale;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            float tile = 1.0f;
            if (round)
                tile = frameDisc(x, y, side, 19.5f * scale);
            else {
                // A square with corners rounded by 4 points.
                const float k = 4.0f * scale;
                // dx and dy are zero except near the sides, so rounding bites only where both
                // count. At scale 1 the corner pixel has 3.5 for both, a distance of 4.95, and
                // comes out clear.
                const float dx = std::max(0.0f, std::max(k - (x + 0.5f), (x + 0.5f) - (side - k)));
                const float dy = std::max(0.0f, std::max(k - (y + 0.5f), (y + 0.5f) - (side - k)));
                tile = std::clamp(k - std::hypot(dx, dy) + 0.5f, 0.0f, 1.0f);
            }
            const float ring = frameDisc(x, y, side, outer) - frameDisc(x, y, side, inner);
            const int a = int(std::lround(255.0f * tile));
            // Blends from fill to edge by the ring's coverage: fill 214 and edge 150 give 214 off
            // the ring, 182 at half coverage and 150 on it.
            const int v = int(std::lround(fill + (edge - fill) * ring * edgeAlpha / 255.0f));
            // Blue gets 8 extra unless the edge is brighter than the fill. The lightest fill used
            // is 240, so the sum stays within a byte.
            picture.pixels[std::size_t(y) * std::size_t(side) + std::size_t(x)] = framePixel(v, v, v + (edge > fill ? 0 : 8), a);
        }
    return picture;
}

TpPicture frameMask(int scale)
{
    const int side = TpTextureIconFrames::kSide * scale;
    TpPicture picture{scale == 2 ? "palette_customTexture_mask@2x.png" : "palette_customTexture_mask.png", side, side, {}};
    picture.pixels.resize(std::size_t(side) * std::size_t(side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // The radius matches the inner edge of the ring in frameTile; change both together, or
            // the texture will not meet its ring.
            const int a = int(std::lround(255.0f * frameDisc(x, y, side, 16.0f * scale)));
            picture.pixels[std::size_t(y) * std::size_t(side) + std::size_t(x)] = framePixel(255, 255, 255, a);
        }
    return picture;
}

} // namespace

std::vector<TpPicture> TpTextureIconFrames::all(int scale)
{
    return {frameTile("palette_customTexture_background.png", scale, 214, 150, 255, false),
            frameTile("palette_customTexture_over.png", scale, 232, 90, 255, false),
            frameTile("palette_customTexture_press.png", scale, 170, 60, 255, false),
            frameMask(scale),
            frameTile("TextureMM_background.png", scale, 224, 120, 255, true),
            frameTile("TextureMM_over.png", scale, 240, 70, 255, true)};
}

awUtil::Error TpTextureIconFrames::writeAll(const awString::IString& folder)
{
    std::vector<TpPicture> pictures = all(1);
    // The "@2x" names keep this second set from replacing the first in the same folder.
    for (TpPicture& picture : all(2))
        pictures.push_back(std::move(picture));
    return TpInterfacePictures::writeInto(folder, pictures);
}
