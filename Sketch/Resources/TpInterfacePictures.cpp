/*
 * Draws the mouse cursors and the banner, and supplies the tools other picture sources use: stroke
 * distances, a painter that averages samples, a PNG encoder and a folder writer. A cursor starts
 * as strokes in scale-1 units, is sampled by its distance to them, and ends as one 32-bit word per
 * pixel, red lowest and alpha highest, rows top first. The encoder takes its bytes from those
 * words, with colours not multiplied by alpha. Writing compares with the file on disk first and
 * replaces it through a temporary file. No state is kept between calls.
 */
#include "TpInterfacePictures.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// --- Each cursor is a few strokes in scale-1 pixel units, drawn black with a white halo so it
// shows on any canvas.
using Segment = TpStrokeSegment;
using Arc = TpStrokeArc;
using Shape = TpStrokes;
// The name carries its ".png", since draw looks for the last dot to insert "@2x". The size is the
// side of a square picture at scale 1.
struct CursorDesign {
    const char* name;
    int size;
    Shape shape;
};

constexpr float kPi = 3.14159265358979f;

// Distance to the nearest place on the segment, whose ends therefore come out round. A segment of
// no length is allowed: t is then 0 and the result is the distance to that point, which is how the
// brush cursor gets its dot.
float segmentDistance(const Segment& s, float px, float py)
{
    const float dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    const float length2 = dx * dx + dy * dy;
    float t = length2 > 0.0f ? ((px - s.x0) * dx + (py - s.y0) * dy) / length2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(px - (s.x0 + t * dx), py - (s.y0 + t * dy));
}

float arcDistance(const Arc& a, float px, float py)
{
    // atan2 answers between -180 and 180 degrees, so an angle below the arc's start is lifted by
    // one turn. For an arc from 200 to 430, a point at 70 becomes 430 and is on it, while one at
    // 100 becomes 460 and is beyond its end. With y running down, growing angles turn clockwise on
    // the screen.
    float angle = std::atan2(py - a.cy, px - a.cx) * 180.0f / kPi;
    if (angle < a.from)
        angle += 360.0f;
    // Within the arc's span the nearest place lies on the same ray from the centre, so the
    // difference of the radii is the distance.
    if (angle >= a.from && angle <= a.to)
        return std::fabs(std::hypot(px - a.cx, py - a.cy) - a.r);
    // Beyond the arc: the nearer end point.
    auto end = [&](float degrees) {
        const float r = degrees * kPi / 180.0f;
        return std::hypot(px - (a.cx + a.r * std::cos(r)), py - (a.cy + a.r * std::sin(r)));
    };
    return std::min(end(a.from), end(a.to));
}

// Coverage by 4 x 4 samples per pixel, in the picture's own pixels.
TpPicture draw(const CursorDesign& design, int scale)
{
    TpPicture picture;
    picture.name = design.name;
    if (scale == 2)
        picture.name.insert(picture.name.rfind('.'), "@2x");
    picture.width = picture.height = design.size * scale;
    picture.pixels.assign(static_cast<std::size_t>(picture.width) * picture.height, 0u);
    // The stroke's width and the samples are in scale-1 units, so at scale 2 the same design comes
    // out twice as large, halo included.
    const float half = design.shape.width * 0.5f;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            int core = 0, halo = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    // The middle of each of the 16 sub-squares, divided by the scale to get back
                    // to the design's units.
                    const float px = (x + (sx + 0.5f) / 4.0f) / scale, py = (y + (sy + 0.5f) / 4.0f) / scale;
                    const float d = TpInterfacePictures::strokeDistance(design.shape, px, py);
                    // The halo reaches one unit beyond the core and includes it, so core is at
                    // most halo.
                    core += d <= half;
                    halo += d <= half + 1.0f;
                }
            // Leaves the pixel transparent and keeps the division by halo below from being one by
            // zero.
            if (halo == 0)
                continue;
            // Black over a white halo: grey where only part of the core covers the pixel.
            const float alpha = halo / 16.0f;
            // The core's share of the covered part, not of the whole pixel, because alpha already
            // accounts for the uncovered part. With halo 16 and core 4 the pixel is opaque with
            // grey 191.
            const float black = core / static_cast<float>(halo);
            const auto grey = static_cast<std::uint32_t>(std::lround(255.0f * (1.0f - black)));
            const auto a = static_cast<std::uint32_t>(std::lround(255.0f * alpha));
            picture.pixels[static_cast<std::size_t>(y) * picture.width + x] = grey | grey << 8 | grey << 16 | a << 24;
        }
    return picture;
}

// An arrow head at (x, y) pointing along (dx, dy).
void arrowHead(Shape& s, float x, float y, float dx, float dy, float size = 3.0f)
{
    // The direction may have any length except zero, as it is divided by that length.
    const float length = std::hypot(dx, dy);
    dx /= length, dy /= length;
    // The two barbs lie 45 degrees to either side of the way back. For an arrow pointing right
    // with size 3 they end at (x - 3, y + 3) and (x - 3, y - 3), so a barb is about 4.2 long.
    s.segments.push_back({x, y, x - size * (dx + dy), y - size * (dy - dx)});
    s.segments.push_back({x, y, x - size * (dx - dy), y - size * (dy + dx)});
}

void doubleArrow(Shape& s, float x0, float y0, float x1, float y1)
{
    s.segments.push_back({x0, y0, x1, y1});
    // Each head gets the direction from the opposite end, so both point outwards. The two ends
    // must differ, or arrowHead has no direction.
    arrowHead(s, x1, y1, x1 - x0, y1 - y0);
    arrowHead(s, x0, y0, x0 - x1, y0 - y1);
}

void crossArrows(Shape& s, float cx, float cy, float r)
{
    doubleArrow(s, cx - r, cy, cx + r, cy);
    doubleArrow(s, cx, cy - r, cx, cy + r);
}

void rotation(Shape& s, float cx, float cy, float r)
{
    // Sweeps 230 degrees and ends at 430, which is 70 degrees after a full turn; writing it as 430
    // keeps the end above the start, as arcDistance needs.
    s.arcs.push_back({cx, cy, r, 200.0f, 430.0f});
    const float end = 430.0f * kPi / 180.0f;
    // (-sin, cos) is the tangent in the direction of growing angles, so the head points onwards
    // along the arc.
    arrowHead(s, cx + r * std::cos(end), cy + r * std::sin(end), -std::sin(end), std::cos(end));
}

void grid(Shape& s, float x, float y, float size)
{
    // Three lines each way give two by two cells; for size 12 they lie at 0, 6 and 12.
    for (int i = 0; i <= 2; ++i) {
        const float t = size * i / 2.0f;
        s.segments.push_back({x + t, y, x + t, y + size});
        s.segments.push_back({x, y + t, x + size, y + t});
    }
}

std::vector<CursorDesign> designs()
{
    std::vector<CursorDesign> all;
    // The shape is taken by value, so s can be changed for the next cursor without touching the
    // one already listed.
    auto add = [&](const char* name, int size, Shape shape) { all.push_back({name, size, std::move(shape)}); };
    // Reused for the cursors in turn. Setting it to {} clears the strokes and puts the width back
    // to its default; without that, one cursor's strokes would show up in the next.
    Shape s;

    // 0: a small ring round the hot spot (9.5, 10.5) and a centre dot.
    s = {};
    s.arcs.push_back({9.5f, 10.5f, 4.0f, 0.0f, 360.0f});
    s.segments.push_back({9.5f, 10.5f, 9.5f, 10.5f});
    s.width = 1.0f;
    add("brushCursor.png", 20, s);
    add("emptyCursor.png", 16, Shape{{}, {}, 0.0f}); // nothing drawn, a zero-width line
    // 1: a cross at the hot spot with a dashed box below right.
    s = {};
    s.segments = {{13.5f, 1.5f, 13.5f, 10.5f}, {9.0f, 6.5f, 18.0f, 6.5f}};
    // Three dashes, 2 long, starting at 16, 20 and 24, on the box's top and bottom sides.
    for (float x = 16.0f; x < 28.0f; x += 4.0f)
        s.segments.push_back({x, 14.5f, x + 2.0f, 14.5f}), s.segments.push_back({x, 26.5f, x + 2.0f, 26.5f});
    add("selectCursor.png", 32, s);
    // 2: a lasso loop whose string ends at the hot spot.
    s = {};
    s.arcs.push_back({17.0f, 11.0f, 8.0f, 0.0f, 360.0f});
    s.segments = {{11.5f, 16.5f, 9.0f, 20.0f}, {9.0f, 20.0f, 11.5f, 25.5f}};
    add("lassoCursor.png", 32, s);
    s = {};
    crossArrows(s, 7.5f, 7.5f, 6.5f);
    add("panCursor.png", 32, s);
    // 4: a pointer at the hot spot and small cross arrows.
    s = {};
    s.segments = {{4.5f, 4.5f, 4.5f, 17.0f}, {4.5f, 4.5f, 13.0f, 13.0f}};
    crossArrows(s, 19.0f, 19.0f, 6.0f);
    add("moveCursor.png", 32, s);
    s = {};
    rotation(s, 11.5f, 13.5f, 8.0f);
    add("rotateCursor.png", 32, s);
    s = {};
    doubleArrow(s, 4.0f, 4.0f, 19.0f, 19.0f);
    add("scaleCursor.png", 32, s);
    // 7: a magnifier whose lens centre is the hot spot.
    s = {};
    s.arcs.push_back({7.5f, 7.5f, 5.5f, 0.0f, 360.0f});
    s.segments = {{11.5f, 11.5f, 18.0f, 18.0f}, {5.0f, 7.5f, 10.0f, 7.5f}, {7.5f, 5.0f, 7.5f, 10.0f}};
    s.width = 2.0f;
    add("zoomCursor.png", 32, s);
    s = {};
    doubleArrow(s, 11.5f, 25.5f, 11.5f, 8.0f);
    s.arcs.push_back({11.5f, 8.0f, 5.0f, 0.0f, 360.0f});
    add("resizeCursor.png", 32, s);
    // 10: crop corners meeting at the hot spot.
    s = {};
    s.segments = {{13.5f, 1.0f, 13.5f, 22.5f}, {8.0f, 6.5f, 29.0f, 6.5f}, {13.5f, 22.5f, 27.0f, 22.5f},
                  {24.5f, 6.5f, 24.5f, 28.0f}};
    add("cropCursor.png", 32, s);
    // 11, 12: a dropper whose tip is the hot spot; unavailable adds a barred circle.
    s = {};
    s.segments = {{2.5f, 12.5f, 9.0f, 6.0f}, {7.0f, 4.0f, 11.0f, 8.0f}, {9.0f, 6.0f, 12.0f, 3.0f}};
    s.arcs.push_back({13.0f, 2.5f, 2.0f, 0.0f, 360.0f});
    add("eyedropperCursor.png", 32, s);
    // s is deliberately not cleared here: the ring and bar are added to the dropper just listed.
    s.arcs.push_back({21.0f, 21.0f, 6.0f, 0.0f, 360.0f});
    // The bar runs 4.2 each way from the centre along both axes, about 5.9 along the diagonal, and
    // so just meets the ring of radius 6.
    s.segments.push_back({16.8f, 16.8f, 25.2f, 25.2f});
    add("eyedropperUnavailableCursor.png", 32, s);
    s = {};
    s.arcs.push_back({7.5f, 7.5f, 6.0f, 0.0f, 360.0f});
    s.segments.push_back({3.3f, 3.3f, 11.7f, 11.7f});
    add("dontCursor.png", 32, s);
    // 14: a tipped bucket pouring a drop onto the hot spot.
    s = {};
    s.segments = {{8.0f, 14.0f, 18.0f, 4.0f}, {18.0f, 4.0f, 27.0f, 13.0f}, {27.0f, 13.0f, 17.0f, 23.0f},
                  {17.0f, 23.0f, 8.0f, 14.0f}, {8.0f, 14.0f, 5.5f, 24.0f}, {5.5f, 24.0f, 5.5f, 30.0f}};
    add("floodfillCursor.png", 32, s);
    s = {};
    s.segments = {{4.5f, 4.5f, 4.5f, 17.0f}, {4.5f, 4.5f, 13.0f, 13.0f}};
    grid(s, 16.0f, 16.0f, 12.0f);
    add("warp_moveCursor.png", 32, s);
    s = {};
    rotation(s, 11.5f, 13.5f, 8.0f);
    grid(s, 19.0f, 19.0f, 10.0f);
    add("warp_rotateCursor.png", 32, s);
    return all;
}

// PNG stores its numbers with the highest byte first; shifting gives that order on any machine.
void putBigEndian(std::vector<unsigned char>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void putChunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data)
{
    // The length counts the data alone, without the type or the checksum.
    putBigEndian(out, static_cast<std::uint32_t>(data.size()));
    // Marked after the length has been written, because the checksum covers the type and the data
    // but not the length.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    putBigEndian(out, static_cast<std::uint32_t>(crc));
}

std::vector<unsigned char> encodePNG(const TpPicture& picture)
{
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    putBigEndian(header, static_cast<std::uint32_t>(picture.width));
    putBigEndian(header, static_cast<std::uint32_t>(picture.height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, no filter method, no interlace
    putChunk(png, "IHDR", header);
    // Holds height * (1 + 4 * width) bytes, 4128 for a 32 by 32 cursor; the extra byte per row is
    // the filter type that PNG expects ahead of the pixels.
    std::vector<unsigned char> raw;
    for (int y = 0; y < picture.height; ++y) {
        raw.push_back(0); // no row filter
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t p = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
            // Lowest byte first gives red, green, blue, alpha, the order that the header's colour
            // type 6 calls for.
            for (int shift = 0; shift < 32; shift += 8)
                raw.push_back(static_cast<unsigned char>(p >> shift));
        }
    }
    // Goes in as the room available, the most zlib can need for this input, and comes back as the
    // bytes used. The buffer must be cut to that afterwards, or padding would end up in the chunk.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> deflated(size);
    (void)compress2(deflated.data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
    deflated.resize(size);
    putChunk(png, "IDAT", deflated);
    putChunk(png, "IEND", {});
    return png;
}

} // namespace

float TpInterfacePictures::strokeDistance(const TpStrokes& strokes, float x, float y)
{
    // Stands for nothing near. A design without strokes keeps this value, so no sample falls
    // within its halo and the empty cursor comes out fully transparent.
    float d = 1e9f;
    for (const TpStrokeSegment& s : strokes.segments)
        d = std::min(d, segmentDistance(s, x, y));
    for (const TpStrokeArc& a : strokes.arcs)
        d = std::min(d, arcDistance(a, x, y));
    return d;
}

bool TpInterfacePictures::strokeCovers(const TpStrokes& strokes, float x, float y, float reach)
{
    // A piece whose box, widened by the reach and a margin far above the distance's rounding, does
    // not hold the point is farther than the reach: skipped without its distance. The answer is
    // that of strokeDistance(...) <= reach, only sooner.
    const float pad = reach + 0.01f;
    for (const TpStrokeSegment& s : strokes.segments) {
        if (x < std::min(s.x0, s.x1) - pad || x > std::max(s.x0, s.x1) + pad || y < std::min(s.y0, s.y1) - pad ||
            y > std::max(s.y0, s.y1) + pad)
            continue;
        if (segmentDistance(s, x, y) <= reach)
            return true;
    }
    for (const TpStrokeArc& a : strokes.arcs) {
        // Tests against the box of the whole circle even for a part arc. That may let a distant
        // piece through to the exact test, but does not skip a near one.
        if (std::fabs(x - a.cx) > a.r + pad || std::fabs(y - a.cy) > a.r + pad)
            continue;
        if (arcDistance(a, x, y) <= reach)
            return true;
    }
    return false;
}

std::vector<TpPicture> TpInterfacePictures::cursors(int scale)
{
    std::vector<TpPicture> pictures;
    for (const CursorDesign& design : designs())
        pictures.push_back(draw(design, scale));
    return pictures;
}

awUtil::Error TpInterfacePictures::writePNG(const TpPicture& picture, const awString::IString& path)
{
    // Encoded in memory before any file is touched, as the bytes are needed for the comparison.
    const std::vector<unsigned char> bytes = encodePNG(picture);
    const std::string file = path.asUTF8();
    {
        // The surrounding block closes this stream before the file is replaced.
        std::ifstream existing(file, std::ios::binary);
        // The same picture encodes to the same bytes with the same zlib, so an unchanged picture
        // ends here and the file keeps its modification time.
        if (existing && std::vector<unsigned char>(std::istreambuf_iterator<char>(existing), {}) == bytes)
            return {};
    }
    // Written beside the file and renamed over it: a reader never sees half a picture.
    const std::string temporary = file + ".part";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closed before the check, so that a failure while flushing the last bytes, such as a full
    // disk, shows in the stream's state; the rename needs the finished file as well.
    out.close();
    // A failed write stops the test before the rename, so the old picture stays in place, and the
    // temporary file is then removed.
    if (!out || std::rename(temporary.c_str(), file.c_str()) != 0) {
        std::remove(temporary.c_str());
        return awUtil::Error(1, "Cannot write \"%s\"", file.c_str());
    }
    return {};
}

TpPicture TpInterfacePictures::banner(int scale)
{
    TpPicture picture;
    picture.name = scale == 2 ? "BannerLogoOEM@2x.png" : "BannerLogoOEM.png";
    picture.width = 480 * scale;
    picture.height = 120 * scale;
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    const float w = static_cast<float>(picture.width), h = static_cast<float>(picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            // Position as a fraction of the width and height, taken at the pixel's centre, so both
            // scales show the same design.
            const float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
            // A stroke along a gentle wave, thickest in the middle as a pen pressed harder.
            const float centre = h * (0.5f + 0.22f * std::sin(u * 2.0f * kPi * 1.2f));
            // Half the stroke's thickness: 2 percent of the height at the ends and 11 percent in
            // the middle, or 2.4 and 13.2 pixels for a height of 120.
            const float half = h * (0.02f + 0.09f * std::sin(u * kPi));
            // Falls from 1 to 0 over one pixel across the stroke's edge, which smooths it without
            // extra samples.
            const float cover = std::clamp(half + 0.5f - std::fabs(y + 0.5f - centre), 0.0f, 1.0f);
            const float r = 236 - 40 * u, g = 240 - 20 * v, b = 250;
            const float sr = 40 + 120 * u, sg = 60, sb = 140 - 60 * u;
            const auto mix = [cover](float a, float bb) {
                // Goes from the background at cover 0 to the stroke at cover 1, and the added half
                // rounds. The colours above stay within 0 to 255 for u and v between 0 and 1, so
                // no clamp is needed.
                return static_cast<std::uint32_t>(a + (bb - a) * cover + 0.5f);
            };
            picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(x)] =
                mix(r, sr) | (mix(g, sg) << 8) | (mix(b, sb) << 16) | (255u << 24);
        }
    return picture;
}

// Asks paint for 16 colours per pixel and averages them. The coordinates are in points with y
// running down and cover the same range at either scale, so the painter need not know the scale. A
// 40-point square at scale 2 means 102400 calls, so paint should be cheap.
TpPicture TpInterfacePictures::sampled(const std::string& base, int width, int height, int scale,
                                       const std::function<TpPictureRgba(float x, float y)>& paint)
{
    TpPicture p;
    p.name = base + (scale == 2 ? "@2x.png" : ".png");
    p.width = width * scale;
    p.height = height * scale;
    p.pixels.assign(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height), 0u);
    auto byte = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const TpPictureRgba c = paint((x + (sx + 0.5f) / 4.0f) / scale, (y + (sy + 0.5f) / 4.0f) / scale);
                    // Weighted by alpha, so the colour of a transparent sample has no influence on
                    // the pixel.
                    r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
                }
            if (a <= 0.0f)
                continue;
            // The colour is divided by the summed alpha, and alpha by the number of samples. If
            // half of them are opaque red and the rest transparent, the pixel is full red with
            // alpha 128, not a darker red.
            p.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)] =
                byte(r / a) | byte(g / a) << 8 | byte(b / a) << 16 | byte(a / 16.0f) << 24;
        }
    return p;
}

awUtil::Error TpInterfacePictures::writeInto(const awString::IString& folder, const std::vector<TpPicture>& pictures)
{
    std::error_code error;
    std::filesystem::create_directories(folder.asUTF8(), error);
    // Decides by whether the folder exists now, not by the creation's error code, so a folder made
    // earlier is accepted.
    if (!std::filesystem::is_directory(folder.asUTF8(), error))
        return awUtil::Error(2, "Cannot make the folder \"%s\"", folder.asUTF8());
    for (const TpPicture& picture : pictures) {
        const std::string path = std::string(folder.asUTF8()) + "/" + picture.name;
        // The first failure ends the run; pictures written before it remain on disk.
        if (awUtil::Error e = writePNG(picture, awString::IString(path.c_str(), awString::eUTF8)); e.failed())
            return e;
    }
    return {};
}

awUtil::Error TpInterfacePictures::writeAll(const awString::IString& folder)
{
    // The banner comes first at both scales, then the cursors, and writeInto keeps that order.
    std::vector<TpPicture> pictures{banner(1), banner(2)};
    for (int scale : {1, 2})
        for (TpPicture& picture : cursors(scale))
            pictures.push_back(std::move(picture));
    return writeInto(folder, pictures);
}
