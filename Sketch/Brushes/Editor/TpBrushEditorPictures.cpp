/*
 * Draws two small status pictures from formulas instead of image files. Each paint function maps a
 * point in a 40 by 40 square to a colour, clear where nothing is drawn, and the sampler calls it
 * to fill the pixels for the wanted scale. Positions are in points, so the shapes need no change
 * between scales.
 */
#include "TpBrushEditorPictures.h"

#include <cmath>

namespace {

constexpr float kEditorPictureSide = 40.0f;

TpPictureRgba missingPaint(float x, float y)
{
    const TpPictureRgba clear{0.0f, 0.0f, 0.0f, 0.0f};
    const TpPictureRgba grey{0.55f, 0.55f, 0.55f, 1.0f};
    // A dashed square outline 4 points in, 2 points wide.
    const bool onEdgeX = (x >= 4.0f && x < 6.0f) || (x >= 34.0f && x < 36.0f);
    const bool onEdgeY = (y >= 4.0f && y < 6.0f) || (y >= 34.0f && y < 36.0f);
    const bool insideX = x >= 4.0f && x < 36.0f;
    const bool insideY = y >= 4.0f && y < 36.0f;
    // Upright sides are cut into dashes by y, level sides by x, in steps of 4 points: 4 to 8 gives
    // 1, a gap, and 8 to 12 gives 2, drawn.
    const bool dash = (static_cast<int>((onEdgeX ? y : x) / 4.0f) % 2) == 0;
    if (((onEdgeX && insideY) || (onEdgeY && insideX)) && dash)
        return grey;
    // A ring and a dot in the middle.
    const float r = std::hypot(x - 20.0f, y - 17.0f);
    // The ring is cut off at y 19, where the stem below takes over.
    if (r >= 5.0f && r < 7.5f && y < 19.0f)
        return grey;
    if (x >= 19.0f && x < 21.5f && y >= 19.0f && y < 24.0f)
        return grey;
    if (std::hypot(x - 20.25f, y - 28.0f) < 1.6f)
        return grey;
    return clear;
}

TpPictureRgba invalidPaint(float x, float y)
{
    const TpPictureRgba red{0.82f, 0.12f, 0.10f, 1.0f};
    const float dx = x - kEditorPictureSide / 2.0f;
    const float dy = y - kEditorPictureSide / 2.0f;
    const float r = std::hypot(dx, dy);
    // The ring ends 4 points short of the picture's edge. The bar's limit of 2.2 applies to dx -
    // dy, which makes the bar about 3.1 points thick measured across.
    if (r >= 13.0f && r < 16.0f)
        return red;
    // The bar from top left to bottom right, inside the ring.
    if (r < 13.0f && std::fabs(dx - dy) < 2.2f)
        return red;
    return TpPictureRgba{0.0f, 0.0f, 0.0f, 0.0f};
}

} // namespace

std::vector<TpPicture> TpBrushEditorPictures::all(int scale)
{
    std::vector<TpPicture> pictures;
    const int side = static_cast<int>(kEditorPictureSide);
    pictures.push_back(TpInterfacePictures::sampled("palette_missing", side, side, scale, missingPaint));
    pictures.push_back(TpInterfacePictures::sampled("palette_invalid", side, side, scale, invalidPaint));
    return pictures;
}
