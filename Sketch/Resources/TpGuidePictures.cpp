/*
 * Draws the guides' handles and template pictures pixel by pixel. A handle is a disc combined with
 * a sign, a small function that says whether a point belongs to the mark; handlePicture samples it
 * at the wanted scale, and all() pairs the signs with file names, plain and lit. The templates are
 * filled directly in pixels, and the French curves come from their outline tables. Pixel words
 * hold alpha in the highest byte and red in the lowest, rows top first, so code that works with y
 * upwards flips the rows. writeAll gathers the lot and leaves the writing to TpInterfacePictures.
 */
#include "TpGuidePictures.h"

#include "TpFrenchCurveTables.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <functional>
#include <string>

namespace {
// The half must stay half of the side, as it moves the origin to the centre. The disc's radius of
// 17 leaves a transparent margin of 4 points all round.
constexpr float kHandleSide = 42.0f;
constexpr float kHandleHalf = 21.0f;
constexpr float kDiscRadius = 17.0f;

// Whether the point (points from the centre, y up) belongs to a handle's sign.
using GuideSign = std::function<bool(float x, float y)>;

bool guideOnSegment(float x, float y, float ax, float ay, float bx, float by, float halfWidth)
{
    const float dx = bx - ax, dy = by - ay;
    // The nearest place on the segment, held between its ends, which makes the ends round: a bar
    // to x = 10 with half width 1.2 reaches 11.2. The two ends must differ, or this divides by
    // zero.
    const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy)) <= halfWidth;
}

// An arrow head at (tx, ty) pointing along (ux, uy), 5 points long.
bool guideArrowHead(float x, float y, float tx, float ty, float ux, float uy)
{
    // How far the point lies behind the tip, and below how far to the side. (ux, uy) must have
    // length 1. The head widens by 0.8 to either side per point, to 4 points at its base.
    const float along = (tx - x) * ux + (ty - y) * uy;
    const float across = std::fabs((x - tx) * -uy + (y - ty) * ux);
    return along >= 0.0f && along <= 5.0f && across <= along * 0.8f;
}

const GuideSign kMoveSign = [](float x, float y) {
    // The bars end at 10 and the tips stand at 12; a head's base lies at 7, so bar and head
    // overlap without a gap.
    return guideOnSegment(x, y, -10, 0, 10, 0, 1.2f) || guideOnSegment(x, y, 0, -10, 0, 10, 1.2f) ||
           guideArrowHead(x, y, 12, 0, 1, 0) || guideArrowHead(x, y, -12, 0, -1, 0) || guideArrowHead(x, y, 0, 12, 0, 1) ||
           guideArrowHead(x, y, 0, -12, 0, -1);
};
const GuideSign kRotateSign = [](float x, float y) {
    const float d = std::hypot(x, y);
    const float angle = std::atan2(y, x);
    // A ring of radius 8, open from -pi to -1.2 radians, the lower left. The head's tip is at
    // (-1.12, -7.5) and its base at x = 3.88 covers the ring's end near (2.9, -7.5), so the arrow
    // points on into the gap.
    return (std::fabs(d - 8.0f) <= 1.3f && angle > -1.2f) || guideArrowHead(x, y, 8.0f * 0.36f - 4.0f, -7.5f, -1, 0);
};
const GuideSign kRulerEndSign = [](float x, float y) {
    const float d = std::hypot(x, y);
    return d <= 4.0f || std::fabs(d - 9.0f) <= 1.0f;
};
const GuideSign kScaleSign = [](float x, float y) {
    const float ax = std::fabs(x), ay = std::fabs(y);
    // The larger of the two distances makes a square: an outline 14 points wide with sides 2
    // points thick.
    return std::max(ax, ay) <= 7.0f && std::max(ax, ay) >= 5.0f;
};
const GuideSign kProportionSign = [](float x, float y) {
    return guideOnSegment(x, y, -9, 0, 9, 0, 1.2f) || guideArrowHead(x, y, 12, 0, 1, 0) || guideArrowHead(x, y, -12, 0, -1, 0);
};
GuideSign dotsSign(int count)
{
    // The count is captured by value, so the sign stays valid after this function returns.
    return [count](float x, float y) {
        for (int i = 0; i < count; ++i) {
            // Dots stand 8 points apart, centred on the handle: two at -4 and 4, three at -8, 0
            // and 8.
            const float cx = (static_cast<float>(i) - static_cast<float>(count - 1) * 0.5f) * 8.0f;
            if (std::hypot(x - cx, y) <= 2.8f)
                return true;
        }
        return false;
    };
}
const GuideSign kFlipSign = [](float x, float y) {
    const float ax = std::fabs(x);
    // Two triangles mirrored about the line, their bases 3 points from it and 7.2 high to either
    // side, their tips pointing outwards at 11.
    return guideOnSegment(x, y, 0, -10, 0, 10, 0.8f) || (ax >= 3.0f && ax <= 11.0f && std::fabs(y) <= (11.0f - ax) * 0.9f);
};
const GuideSign kCloseSign = [](float x, float y) {
    return guideOnSegment(x, y, -7, -7, 7, 7, 1.5f) || guideOnSegment(x, y, -7, 7, 7, -7, 1.5f);
};

// One handle: a dark disc (blue when lit) with a light rim and the sign in white; averages 4 x 4
// samples per pixel. Rows run top first.
TpPicture handlePicture(const std::string& base, int scale, const GuideSign& sign, bool lit)
{
    TpPicture p;
    p.name = base + (scale == 2 ? "@2x.png" : ".png");
    p.width = p.height = static_cast<int>(kHandleSide) * scale;
    p.pixels.assign(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height), 0u);
    for (int py = 0; py < p.height; ++py)
        for (int px = 0; px < p.width; ++px) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    // Sample positions in points from the centre. At scale 1 the first sample of
                    // pixel 0 lies at 0.125 - 21 = -20.875; y is subtracted the other way round
                    // because rows run down while signs have y up.
                    const float x = (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / 4.0f) / static_cast<float>(scale) - kHandleHalf;
                    const float y = kHandleHalf - (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / 4.0f) / static_cast<float>(scale);
                    const float d = std::hypot(x, y);
                    if (d > kDiscRadius)
                        continue;
                    float cr = 0.15f, cg = 0.15f, cb = 0.17f, ca = 0.75f;
                    if (lit)
                        cr = 0.2f, cg = 0.45f, cb = 0.9f, ca = 0.85f;
                    // The commas keep all four assignments under the if. The outermost 1.5 points
                    // form the rim, and rim and sign override the disc's colour, lit or not.
                    if (d > kDiscRadius - 1.5f || sign(x, y))
                        cr = cg = cb = 0.97f, ca = 1.0f;
                    // Colours are summed weighted by alpha, so samples outside the disc do not
                    // darken the edge.
                    r += cr * ca, g += cg * ca, b += cb * ca, a += ca;
                }
            // No sample hit the disc: the pixel stays transparent and the division by a below is
            // avoided.
            if (a <= 0.0f)
                continue;
            auto byte = [](float v) {
                return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
            };
            // Dividing by a gives back the unweighted colour, while alpha is averaged over all 16
            // samples. With 8 rim samples and 8 misses the colour is 247 and the alpha 128.
            p.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(px)] =
                byte(r / a) | byte(g / a) << 8 | byte(b / a) << 16 | byte(a / 16.0f) << 24;
        }
    return p;
}
} // namespace

std::vector<TpPicture> TpGuidePictures::all(int scale)
{
    // The signs are globals set up at run time, so this must not be called while another file's
    // globals are still being initialised.
    const struct {
        const char* base;
        GuideSign sign;
    } handles[] = {
        {"Ellipse_Drag_Handle", kMoveSign},     {"Ellipse_Rotate_Handle", kRotateSign},
        {"Ruler_Handle", kRulerEndSign},        {"Ellipse_Handle", kScaleSign},
        {"Ellipse_NP_Handle", kProportionSign}, {"French_Curve_Handle1", dotsSign(1)},
        {"French_Curve_Handle2", dotsSign(2)},  {"French_Curve_Handle3", dotsSign(3)},
        {"French_Curve_Flip", kFlipSign},       {"CloseTool", kCloseSign},
    };
    std::vector<TpPicture> pictures;
    for (const auto& handle : handles) {
        pictures.push_back(handlePicture(handle.base, scale, handle.sign, false));
        pictures.push_back(handlePicture(std::string(handle.base) + "_over", scale, handle.sign, true));
    }
    return pictures;
}

std::vector<TpPicture> TpGuidePictures::templates()
{
    std::vector<TpPicture> pictures;
    // The ruler's slice: a pale band with a tick every 10 pixels, longer at the slice's start.
    TpPicture slice;
    slice.name = "ruler_slice.png";
    // The width is a multiple of the tick spacing, so ticks stay 10 pixels apart where copies of
    // the slice meet.
    slice.width = 40;
    slice.height = 48;
    slice.pixels.assign(40u * 48u, 0u);
    for (int y = 8; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // The tick at x = 0 covers rows 8 to 23, the others rows 8 to 15. Ticks win over the
            // darker border rows, and the 8 rows above and below the band stay transparent.
            const bool tick = x % 10 == 0 && (y < (x == 0 ? 24 : 16));
            slice.pixels[static_cast<std::size_t>(y) * 40u + static_cast<std::size_t>(x)] =
                tick ? 0xE0303030u : (y == 8 || y == 39 ? 0xC0505050u : 0x60F0F0F0u);
        }
    pictures.push_back(std::move(slice));
    // The ellipse's template, drawn for an ellipse 1300 pixels across: a faint disc with a
    // stronger band just inside its edge.
    TpPicture ellipse;
    ellipse.name = "ellipse.png";
    ellipse.width = ellipse.height = 1300;
    ellipse.pixels.assign(1300u * 1300u, 0u);
    for (int y = 0; y < 1300; ++y)
        for (int x = 0; x < 1300; ++x) {
            // Pixels 0 to 1299 have their middle at 649.5. The stronger band covers the outer 40
            // pixels of the radius.
            const float d = std::hypot(static_cast<float>(x) - 649.5f, static_cast<float>(y) - 649.5f);
            if (d > 650.0f)
                continue;
            ellipse.pixels[static_cast<std::size_t>(y) * 1300u + static_cast<std::size_t>(x)] =
                d > 610.0f ? 0x50F0F0F0u : 0x20F0F0F0u;
        }
    pictures.push_back(std::move(ellipse));
    for (int index = 0; index < 3; ++index)
        pictures.push_back(TpGuidePictures::frenchCurve(index));
    return pictures;
}

TpPicture TpGuidePictures::frenchCurve(int index)
{
    // The curve at its default scale, centred on the picture; loaded with row 0 at the bottom,
    // the picture's y runs up like the curve's.
    const TpFrenchCurveTables::Stock& stock = TpFrenchCurveTables::stock(index);
    const double scale = stock.defaultScale;
    std::vector<double> outline = TpFrenchCurveTables::outline(index, 4000);
    // The largest distance from the origin on either side. Taking the same extent both ways keeps
    // the curve's origin in the picture's middle even if the curve is lopsided.
    double halfX = 0.0, halfY = 0.0;
    for (std::size_t i = 0; i + 1 < outline.size(); i += 2) {
        outline[i] *= scale;
        outline[i + 1] *= scale;
        halfX = std::max(halfX, std::fabs(outline[i]));
        halfY = std::max(halfY, std::fabs(outline[i + 1]));
    }
    TpPicture picture;
    // Cuts each wide character down to a char, which holds for plain ASCII names.
    picture.name = std::string(stock.imageName, stock.imageName + std::wcslen(stock.imageName));
    // Leaves at least 2 spare pixels on each side: a half width of 100.3 gives 2 * 101 + 4 = 206.
    picture.width = 2 * static_cast<int>(std::ceil(halfX)) + 4;
    picture.height = 2 * static_cast<int>(std::ceil(halfY)) + 4;
    const std::size_t w = static_cast<std::size_t>(picture.width), h = static_cast<std::size_t>(picture.height);
    picture.pixels.assign(w * h, 0u);
    const std::size_t n = outline.size() / 2;
    // Fewer than three points enclose nothing, so the picture stays transparent.
    if (n < 3)
        return picture;
    const double cx = picture.width * 0.5, cy = picture.height * 0.5;
    auto row = [&](int j) { return h - 1 - static_cast<std::size_t>(j); }; // top row first
    // Inside: a faint fill, each row's crossings with the outline taken in pairs.
    for (int j = 0; j < picture.height; ++j) {
        const double y = j + 0.5 - cy;
        std::vector<double> crossings;
        for (std::size_t i = 0; i < n; ++i) {
            const double ax = outline[2 * i], ay = outline[2 * i + 1];
            const double bx = outline[2 * ((i + 1) % n)], by = outline[2 * ((i + 1) % n) + 1];
            // One end counts when it lies on the row and the other must lie above it. A corner
            // exactly on the row is thus not counted twice, the crossings come out even in number,
            // and level edges, which would divide by zero, are skipped.
            if ((ay <= y) != (by <= y))
                crossings.push_back(ax + (y - ay) * (bx - ax) / (by - ay));
        }
        std::sort(crossings.begin(), crossings.end());
        // Between the first and second crossing is inside, between the second and third outside,
        // and so on. A row starts at the first pixel whose centre is not left of the crossing:
        // with cx = 103 and a crossing at -50.2 that is pixel 53.
        for (std::size_t k = 0; k + 1 < crossings.size(); k += 2)
            for (int i = std::max(0, static_cast<int>(std::ceil(crossings[k] + cx - 0.5)));
                 i < picture.width && i + 0.5 - cx <= crossings[k + 1]; ++i)
                picture.pixels[row(j) * w + static_cast<std::size_t>(i)] = 0x20F0F0F0u;
    }
    // A stronger band just inside the edge.
    constexpr double kBand = 12.0;
    // Stamps a disc of radius 12 on every second outline point; neighbouring discs merge into a
    // band as long as the points lie close together.
    for (std::size_t i = 0; i < n; i += 2) {
        const double px = outline[2 * i] + cx, py = outline[2 * i + 1] + cy;
        for (int j = std::max(0, static_cast<int>(py - kBand)); j <= std::min(picture.height - 1, static_cast<int>(py + kBand)); ++j)
            for (int k = std::max(0, static_cast<int>(px - kBand)); k <= std::min(picture.width - 1, static_cast<int>(px + kBand)); ++k) {
                std::uint32_t& pixel = picture.pixels[row(j) * w + static_cast<std::size_t>(k)];
                // Only pixels already filled are strengthened, which keeps the band inside the
                // curve, so the fill must come first. Stamping a pixel again changes nothing, as
                // the value is fixed.
                if (pixel != 0u && std::hypot(k + 0.5 - px, j + 0.5 - py) <= kBand)
                    pixel = 0x50F0F0F0u;
            }
    }
    return picture;
}

awUtil::Error TpGuidePictures::writeAll(const awString::IString& folder)
{
    std::vector<TpPicture> pictures = all(1);
    // Moving out of the loop's vector is fine: the returned temporary lives until the loop ends
    // and is not used again.
    for (TpPicture& picture : templates())
        pictures.push_back(std::move(picture));
    for (TpPicture& picture : all(2))
        pictures.push_back(std::move(picture));
    return TpInterfacePictures::writeInto(folder, pictures);
}
