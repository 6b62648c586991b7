#include "TpGalleryPictures.h"

#include "TpGalleryIconGenerator.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using GalleryRgba = TpPictureRgba;

// The look of a frame: a rim hugging the box and a glow (or shadow) fading outwards from it.
struct GalleryFrameLook {
    GalleryRgba rim;
    float rimWidth; // points
    GalleryRgba glow;
    float glowWidth; // points beyond the rim
};

// In the order of the piece names: rolled over, pressed, normal.
const GalleryFrameLook kGalleryLooks[3] = {
    {{0.62f, 0.80f, 1.0f, 1.0f}, 2.0f, {0.62f, 0.80f, 1.0f, 0.55f}, 7.0f},
    {{0.16f, 0.50f, 1.0f, 1.0f}, 3.5f, {0.16f, 0.50f, 1.0f, 0.50f}, 6.5f},
    {{0.86f, 0.86f, 0.86f, 0.90f}, 1.0f, {0.0f, 0.0f, 0.0f, 0.45f}, 6.0f},
};

// The colour of the whole frame at (x, y), points from the top-left corner of the 152-point
// frame, by the distance from the box: corners come out rounded, sides the same all along.
GalleryRgba galleryFrameAt(const GalleryFrameLook& look, float x, float y)
{
    constexpr float lo = TpGalleryPictures::kBorder, hi = TpGalleryPictures::kBorder + TpGalleryPictures::kBox;
    const float dx = std::max({lo - x, x - hi, 0.0f}), dy = std::max({lo - y, y - hi, 0.0f});
    const float d = std::hypot(dx, dy);
    if (d <= look.rimWidth)
        return look.rim;
    const float t = (d - look.rimWidth) / look.glowWidth;
    if (t >= 1.0f)
        return {0, 0, 0, 0};
    GalleryRgba glow = look.glow;
    glow.a *= (1.0f - t) * (1.0f - t);
    return glow;
}

// Where each piece lies in the frame, in the order of the names within a state: top, bottom,
// left, right, bottom left, bottom right, top left, top right.
struct GalleryPieceWindow {
    int x, y, width, height;
};
constexpr int kB = TpGalleryPictures::kBorder, kK = TpGalleryPictures::kBox;
const GalleryPieceWindow kGalleryWindows[8] = {
    {kB, 0, kK, kB},
    {kB, kB + kK, kK, kB},
    {0, kB, kB, kK},
    {kB + kK, kB, kB, kK},
    {0, kB + kK, kB, kB},
    {kB + kK, kB + kK, kB, kB},
    {0, 0, kB, kB},
    {kB + kK, 0, kB, kB},
};

// Behind the grid: a dark wash, lighter at the top.
GalleryRgba galleryBackgroundAt(float, float y)
{
    const float t = std::clamp(y / 408.0f, 0.0f, 1.0f);
    const float v = 0.30f - 0.12f * t;
    return {v, v + 0.01f, v + 0.03f, 1.0f};
}

} // namespace

std::vector<TpPicture> TpGalleryPictures::all(int scale)
{
    std::vector<TpPicture> out;
    for (int i = 0; i < 24; ++i) {
        const GalleryFrameLook& look = kGalleryLooks[i / 8];
        const GalleryPieceWindow& w = kGalleryWindows[i % 8];
        std::string base = TpGalleryIconGenerator::sm_pieceNames[i];
        base.resize(base.size() - 4); // ".png"
        out.push_back(TpInterfacePictures::sampled(base, w.width, w.height, scale, [&look, &w](float x, float y) {
            return galleryFrameAt(look, x + static_cast<float>(w.x), y + static_cast<float>(w.y));
        }));
    }
    out.push_back(TpInterfacePictures::sampled("gallery_background", 16, 408, scale, galleryBackgroundAt));
    return out;
}

awUtil::Error TpGalleryPictures::writeAll(const awString::IString& folder)
{
    std::vector<TpPicture> pictures = all(1);
    for (TpPicture& picture : all(2))
        pictures.push_back(std::move(picture));
    return TpInterfacePictures::writeInto(folder, pictures);
}
