/*
 * Computes pictures in memory by testing points against plain geometry, then hands the whole list
 * to TpInterfacePictures::writeInto. The add functions append families of pictures that differ in
 * name and in a predicate or colour. puckPicture and warpHandle paint those with 4 x 4 samples per
 * pixel, while the mode indicators and the crop button test one point at each pixel's centre.
 * Shapes are measured in points from the centre, so scale 2 gives the same shape in more pixels.
 * puckPicture and warpHandle measure y upwards, the other painters downwards, so a shape moved
 * between them must be flipped.
 */
#include "TpPuckPictures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {
// What a point of a puck picture (points from the centre, y up) belongs to.
enum class PuckPart { eNone,
                      // puckPartAt casts ring index i + 1 to a part, so eNone must stay 0 and the
                      // rings must follow it, innermost first. A fourth radius would come out as
                      // eClose.
                      eRing1,
                      eRing2,
                      eRing3,
                      eClose,
                      eTab };

// Straight colour, channels 0 to 1: the painters multiply by a while summing samples, so r, g and
// b must not be scaled by it beforehand.
struct PuckColour {
    float r, g, b, a;
};

// The second value must stay half the first: puckPicture subtracts it to move the origin from the
// picture's corner to its centre.
constexpr float kPuckSide = 140.0f;
constexpr float kPuckHalf = 70.0f;

// The part under (x, y) of a puck with the ring radii (innermost first, the last the outer edge)
// and the close tab in the corner of larger x and y.
PuckPart puckPartAt(float x, float y, const std::vector<float>& radii)
{
    const float d = std::hypot(x, y);
    // The close button: radius 8 about (45, 45); the tab: 29 to 56 from the centre on both axes, its
    // outer corner rounded with radius 11 about the button's centre.
    if (std::hypot(x - 45.0f, y - 45.0f) <= 8.0f)
        return PuckPart::eClose;
    if (x >= 29.0f && y >= 29.0f && x <= 56.0f && y <= 56.0f &&
        (x <= 45.0f || y <= 45.0f || std::hypot(x - 45.0f, y - 45.0f) <= 11.0f))
        return PuckPart::eTab;
    // The button and tab were tested first because they lie over the rings: (35, 45) is 57 from
    // the centre, inside a radius of 62, yet belongs to the tab. The radii must ascend, as the
    // first one beyond d wins. With {23, 47, 62}, d = 30 gives i = 1, so eRing2, and d = 62
    // matches none.
    for (std::size_t i = 0; i < radii.size(); ++i)
        if (d < radii[i])
            return static_cast<PuckPart>(i + 1);
    return PuckPart::eNone;
}

// One picture: base shading of the rings, with the part lit brighter and the rotate sector (a
// predicate on the point) lit when asked. Averages 4 x 4 samples per pixel.
TpPicture puckPicture(const std::string& base, int scale, const std::vector<float>& radii,
                      const std::function<bool(float x, float y, PuckPart part)>& lit, bool outlineOnly)
{
    TpPicture p;
    p.name = base + (scale == 2 ? "@2x.png" : ".png");
    p.width = p.height = static_cast<int>(kPuckSide) * scale;
    p.pixels.assign(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height), 0u);
    for (int py = 0; py < p.height; ++py)
        for (int px = 0; px < p.width; ++px) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    // Rows run top first: y up from the centre.
                    const float x = (px + (sx + 0.5f) / 4.0f) / scale - kPuckHalf;
                    const float y = kPuckHalf - (py + (sy + 0.5f) / 4.0f) / scale;
                    const PuckPart part = puckPartAt(x, y, radii);
                    if (part == PuckPart::eNone)
                        continue;
                    const float d = std::hypot(x, y);
                    bool edge = false;
                    // Lines are 2 points wide about an inner radius, but points beyond the last
                    // radius are mostly eNone and already skipped, so outside the tab the outer
                    // line keeps only its inner point.
                    for (float radius : radii)
                        edge = edge || std::fabs(d - radius) < 1.0f;
                    // Later choices override earlier ones: base shade, then ring lines and the
                    // button's rim or, failing those, the highlight, then the button's cross. A
                    // highlight therefore does not cover a line. With outlineOnly the base has
                    // alpha 0 and adds nothing to the sums below.
                    PuckColour c{0.2f, 0.2f, 0.22f, outlineOnly ? 0.0f : 0.35f};
                    if (edge || (part == PuckPart::eClose && std::hypot(x - 45.0f, y - 45.0f) > 7.0f))
                        c = PuckColour{0.95f, 0.95f, 0.95f, 0.9f};
                    else if (lit && lit(x, y, part))
                        c = PuckColour{0.35f, 0.6f, 0.95f, 0.6f};
                    if (part == PuckPart::eClose && std::fabs(std::fabs(x - 45.0f) - std::fabs(y - 45.0f)) < 1.0f &&
                        std::hypot(x - 45.0f, y - 45.0f) < 5.0f)
                        c = PuckColour{0.95f, 0.95f, 0.95f, 1.0f};
                    // Colours are weighted by alpha so that transparent samples do not darken the
                    // edges. If 8 of 16 samples are white at 0.95 with alpha 0.9, a is 7.2: r / a
                    // returns 0.95 (byte 242), and a / 16 gives 0.45 (byte 115).
                    r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
                }
            // Nothing visible fell in this pixel: it stays 0, fully transparent, and the division
            // by a is avoided.
            if (a <= 0.0f)
                continue;
            // The clamp keeps each value within 8 bits, so that rounding error cannot spill into
            // the neighbouring channel when the bytes are combined.
            auto byte = [](float v) {
                return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
            };
            // Red goes in the lowest byte and alpha in the highest. Alpha is divided by all 16
            // samples, skipped ones included, which is what softens the edges.
            p.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(px)] =
                byte(r / a) | byte(g / a) << 8 | byte(b / a) << 16 | byte(a / 16.0f) << 24;
        }
    return p;
}

using PuckLit = std::function<bool(float, float, PuckPart)>;

PuckLit litPart(PuckPart wanted)
{
    // wanted is captured by value because the predicate is used after this call has returned.
    return [wanted](float, float, PuckPart part) { return part == wanted; };
}

// The middle ring's sector about the direction in degrees (counter-clockwise from +x), half as wide.
PuckLit litSector(float from, float to)
{
    // The bounds are the sector's two edges, from excluded and to included, so sectors that share
    // an edge neither overlap nor leave a gap.
    return [from, to](float x, float y, PuckPart part) {
        if (part != PuckPart::eRing2)
            return false;
        // atan2 gives -180 to 180 degrees; adding 360 to the negative ones matches the 0 to 360
        // range of the bounds, so straight down is 270 and not -90.
        float angle = std::atan2(y, x) * 57.29577951308232f;
        if (angle < 0.0f)
            angle += 360.0f;
        // from above to means a sector that crosses 0. With 315 and 45, an angle of 350 passes the
        // first test and 10 the second, while 180 fails both.
        return from <= to ? angle > from && angle <= to : angle > from || angle <= to;
    };
}

void addPanZoom(std::vector<TpPicture>& out, int scale)
{
    const std::vector<float> radii{39.0f, 62.0f};
    // This and the next predicate split the inner disc at y = -17 without overlap. y runs upwards,
    // so the rotate area is the segment at the bottom. Both must use the same limit, or the disc
    // would show a gap or a doubly used strip.
    const PuckLit zoomWithRotation = [](float, float y, PuckPart part) { return part == PuckPart::eRing1 && y >= -17.0f; };
    const PuckLit rotate = [](float, float y, PuckPart part) { return part == PuckPart::eRing1 && y < -17.0f; };
    out.push_back(puckPicture("Puck_PanZoom_Outline", scale, radii, nullptr, true));
    out.push_back(puckPicture("Puck_PanZoom_Zoom", scale, radii, zoomWithRotation, false));
    out.push_back(puckPicture("Puck_PanZoom_Pan", scale, radii, litPart(PuckPart::eRing2), false));
    out.push_back(puckPicture("Puck_PanZoom_Rotate", scale, radii, rotate, false));
    out.push_back(puckPicture("Puck_PanZoom_Close", scale, radii, litPart(PuckPart::eClose), false));
    out.push_back(puckPicture("Puck_PanZoom_Outline_2R", scale, radii, nullptr, true));
    out.push_back(puckPicture("Puck_PanZoom_Zoom_2R", scale, radii, litPart(PuckPart::eRing1), false));
    out.push_back(puckPicture("Puck_PanZoom_Pan_2R", scale, radii, litPart(PuckPart::eRing2), false));
    out.push_back(puckPicture("Puck_PanZoom_Close_2R", scale, radii, litPart(PuckPart::eClose), false));
    // The ring turns: the inner disc zooms, the ring turns, the band outside it (to the puck's
    // edge) pans.
    const std::vector<float> ringTurning{39.0f, 62.0f, 70.0f};
    // With a third radius of 70, equal to half the side, the outer band reaches the picture's
    // edges. The same part numbers now carry other roles: eRing2 is rotate here but pan in the two
    // sets above.
    out.push_back(puckPicture("Puck_PanZoom_Outline_RT", scale, ringTurning, nullptr, true));
    out.push_back(puckPicture("Puck_PanZoom_Zoom_RT", scale, ringTurning, litPart(PuckPart::eRing1), false));
    out.push_back(puckPicture("Puck_PanZoom_Rotate_RT", scale, ringTurning, litPart(PuckPart::eRing2), false));
    out.push_back(puckPicture("Puck_PanZoom_Pan_RT", scale, ringTurning, litPart(PuckPart::eRing3), false));
    out.push_back(puckPicture("Puck_PanZoom_Close_RT", scale, ringTurning, litPart(PuckPart::eClose), false));
}

void addTransform(std::vector<TpPicture>& out, int scale)
{
    const std::vector<float> radii{23.0f, 47.0f, 62.0f};
    // Lights the middle ring except the sector that Puck_Transform_Scale_NP lights, so the two
    // share the ring between them. Change the bounds 44 and 136 in both places together.
    const PuckLit rotate = [](float x, float y, PuckPart part) {
        return part == PuckPart::eRing2 && !litSector(44.0f, 136.0f)(x, y, part);
    };
    out.push_back(puckPicture("Puck_Transform_Close", scale, radii, litPart(PuckPart::eClose), false));
    out.push_back(puckPicture("Puck_Transform_Move", scale, radii, litPart(PuckPart::eRing3), false));
    out.push_back(puckPicture("Puck_Transform_Outline", scale, radii, nullptr, true));
    out.push_back(puckPicture("Puck_Transform_Scale", scale, radii, litPart(PuckPart::eRing1), false));
    out.push_back(puckPicture("Puck_Transform_Rotate", scale, radii, rotate, false));
    out.push_back(puckPicture("Puck_Transform_Scale_NP", scale, radii, litSector(44.0f, 136.0f), false));
}

void addSelection(std::vector<TpPicture>& out, int scale)
{
    const std::vector<float> radii{23.0f, 47.0f, 62.0f};
    out.push_back(puckPicture("Puck_Selection_Close", scale, radii, litPart(PuckPart::eClose), false));
    out.push_back(puckPicture("Puck_Selection_Move", scale, radii, litPart(PuckPart::eRing3), false));
    out.push_back(puckPicture("Puck_Selection_Outline", scale, radii, nullptr, true));
    out.push_back(puckPicture("Puck_Selection_Scale", scale, radii, litPart(PuckPart::eRing1), false));
    // The four sectors tile the middle ring. As the upper bound is included, exactly 45 degrees
    // belongs to the right and 135 to the top.
    out.push_back(puckPicture("Puck_Selection_Resize_Left", scale, radii, litSector(135.0f, 225.0f), false));
    out.push_back(puckPicture("Puck_Selection_Resize_Right", scale, radii, litSector(315.0f, 45.0f), false));
    out.push_back(puckPicture("Puck_Selection_Resize_Top", scale, radii, litSector(45.0f, 135.0f), false));
    out.push_back(puckPicture("Puck_Selection_Resize_Bottom", scale, radii, litSector(225.0f, 315.0f), false));
}

// The pan/zoom tool's mode indicator: four arrows about a dot, 32 points.
TpPicture panZoomIndicator(int scale)
{
    TpPicture p;
    p.name = std::string("modeIndicator_panZoom") + (scale == 2 ? "@2x.png" : ".png");
    p.width = p.height = 32 * scale;
    p.pixels.assign(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height), 0u);
    for (int py = 0; py < p.height; ++py)
        for (int px = 0; px < p.width; ++px) {
            const float x = (px + 0.5f) / scale - 16.0f, y = (py + 0.5f) / scale - 16.0f;
            const float ax = std::fabs(x), ay = std::fabs(y);
            const bool shaft = (ax < 1.2f && ay < 12.0f) || (ay < 1.2f && ax < 12.0f);
            // Each head is a triangle narrowing outwards: its half width is 5 at 8 points from the
            // centre, 3 at 10 points and nothing at 13.
            const bool head = (ay > 8.0f && ay < 13.0f && ax < 13.0f - ay) || (ax > 8.0f && ax < 13.0f && ay < 13.0f - ax);
            if (shaft || head || std::hypot(x, y) < 3.0f)
                p.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(px)] =
                    0xFF202020u;
        }
    return p;
}
// The crop button, 32 points: a dark rounded square (blue when lit) holding two white crop corners.
TpPicture cropHandle(int scale, bool lit)
{
    TpPicture p;
    p.name = std::string(lit ? "Transform_Crop_Handle_over" : "Transform_Crop_Handle") + (scale == 2 ? "@2x.png" : ".png");
    p.width = p.height = 32 * scale;
    p.pixels.assign(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height), 0u);
    for (int py = 0; py < p.height; ++py)
        for (int px = 0; px < p.width; ++px) {
            const float x = (px + 0.5f) / scale - 16.0f, y = (py + 0.5f) / scale - 16.0f;
            // A rounded square of half side 14 and corner radius 5.
            const float qx = std::fmax(std::fabs(x) - 9.0f, 0.0f), qy = std::fmax(std::fabs(y) - 9.0f, 0.0f);
            // Taking 9 off each distance leaves only the part within a corner. (12, 5) gives (3,
            // 0), inside the radius of 5; (13, 13) gives (4, 4), length 5.66, and stays
            // transparent.
            if (std::hypot(qx, qy) > 5.0f)
                continue;
            // Two L-shaped corners: the upper left and the lower right of a frame of half side 8.
            const bool upperLeft = (x > -9.0f && x < 5.0f && y > -9.0f && y < -6.5f) || (x > -9.0f && x < -6.5f && y > -9.0f && y < 5.0f);
            const bool lowerRight = (x > -5.0f && x < 9.0f && y > 6.5f && y < 9.0f) || (x > 6.5f && x < 9.0f && y > -5.0f && y < 9.0f);
            // These words have alpha in the top byte, then blue, green and red, so 0xF0C07828 is a
            // blue that is nearly opaque.
            p.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(px)] =
                upperLeft || lowerRight ? 0xFFFFFFFFu : lit ? 0xF0C07828u : 0xE0303030u;
        }
    return p;
}

// The selection tools' mode indicators, 32 points: a dashed square (select), a dashed loop
// (lasso), two crop corners (crop).
TpPicture selectionIndicator(int scale, const char* name)
{
    TpPicture p;
    p.name = std::string(name) + (scale == 2 ? "@2x.png" : ".png");
    p.width = p.height = 32 * scale;
    p.pixels.assign(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height), 0u);
    // The name is both the file name and the choice of shape; a name other than the select and
    // lasso ones draws the crop corners.
    const std::string kind(name);
    for (int py = 0; py < p.height; ++py)
        for (int px = 0; px < p.width; ++px) {
            const float x = (px + 0.5f) / scale - 16.0f, y = (py + 0.5f) / scale - 16.0f;
            bool on = false;
            if (kind == "modeIndicator_select") {
                const bool edge = std::fabs(std::fmax(std::fabs(x), std::fabs(y)) - 11.0f) < 1.2f;
                // Along a side only x or y changes, so dashes and gaps are 4 points each. At
                // (-10.5, -10.5), 19 / 4 floors to 4, drawn; at (-8.5, -10.5), 21 / 4 floors to 5,
                // a gap.
                on = edge && static_cast<int>(std::floor((x + y + 40.0f) / 4.0f)) % 2 == 0;
            } else if (kind == "modeIndicator_lasso") {
                // Dividing x by 1.2 makes the loop an ellipse, 12 points to the side and 10 up and
                // down. Each dash spans a third of a radian: angle 0.1 gives 12, drawn, and 0.4
                // gives 13, a gap.
                const float r = std::hypot(x / 1.2f, y);
                on = std::fabs(r - 10.0f) < 1.2f && static_cast<int>(std::floor((std::atan2(y, x) + 4.0f) * 3.0f)) % 2 == 0;
            } else {
                on = (x > -12.0f && x < 6.0f && std::fabs(y + 8.0f) < 1.2f) || (std::fabs(x + 8.0f) < 1.2f && y > -12.0f && y < 6.0f) ||
                     (x > -6.0f && x < 12.0f && std::fabs(y - 8.0f) < 1.2f) || (std::fabs(x - 8.0f) < 1.2f && y > -6.0f && y < 12.0f);
            }
            if (on)
                p.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(px)] =
                    0xFF202020u;
        }
    return p;
}

// The layer transform tool's mode indicator: a square frame turned a little, with a dot at each
// corner, 32 points.
TpPicture transformIndicator(int scale)
{
    TpPicture p;
    p.name = std::string("modeIndicator_layer_transform") + (scale == 2 ? "@2x.png" : ".png");
    p.width = p.height = 32 * scale;
    p.pixels.assign(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height), 0u);
    const float c = std::cos(0.26f), s = std::sin(0.26f);
    for (int py = 0; py < p.height; ++py)
        for (int px = 0; px < p.width; ++px) {
            const float x0 = (px + 0.5f) / scale - 16.0f, y0 = (py + 0.5f) / scale - 16.0f;
            // Turns the point into the frame's own axes, about 15 degrees round, instead of
            // turning the frame. The absolute values fold the four quadrants into one, so a single
            // corner test at (9, 9) draws all four dots.
            const float x = std::fabs(c * x0 + s * y0), y = std::fabs(-s * x0 + c * y0);
            const bool frame = (std::fabs(x - 9.0f) < 1.2f && y < 10.0f) || (std::fabs(y - 9.0f) < 1.2f && x < 10.0f);
            const bool corner = std::hypot(x - 9.0f, y - 9.0f) < 2.6f;
            if (frame || corner)
                p.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(px)] =
                    0xFF202020u;
        }
    return p;
}

// A round warp handle of the side (points): a ring and a disc of the colour, antialiased by 4 x 4
// samples; mark (when given) draws white marks over the disc (x, y in points from the centre).
TpPicture warpHandle(const std::string& base, int side, int scale, PuckColour disc,
                     const std::function<bool(float, float)>& mark)
{
    TpPicture p;
    p.name = base + (scale == 2 ? "@2x.png" : ".png");
    p.width = p.height = side * scale;
    p.pixels.assign(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height), 0u);
    const float half = side * 0.5f;
    for (int py = 0; py < p.height; ++py)
        for (int px = 0; px < p.width; ++px) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const float x = (px + (sx + 0.5f) / 4.0f) / scale - half;
                    const float y = half - (py + (sy + 0.5f) / 4.0f) / scale;
                    const float d = std::hypot(x, y);
                    // Half a point is left clear around the ring, and the ring is 1.5 points
                    // thick. For side 24 the disc ends at 10 and the ring at 11.5; marks stop at
                    // the disc, so the ring stays whole.
                    if (d > half - 0.5f)
                        continue;
                    PuckColour col = d > half - 2.0f ? PuckColour{0.1f, 0.1f, 0.1f, 1.0f} : disc;
                    if (mark && d <= half - 2.0f && mark(x, y))
                        col = PuckColour{1.0f, 1.0f, 1.0f, 1.0f};
                    r += col.r * col.a, g += col.g * col.a, b += col.b * col.a, a += col.a;
                }
            if (a <= 0.0f)
                continue;
            auto byte = [](float v) {
                return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
            };
            p.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(px)] =
                byte(r / a) | byte(g / a) << 8 | byte(b / a) << 16 | byte(a / 16.0f) << 24;
        }
    return p;
}

// The warp tool's grips, centre marker and OK and cancel buttons, each grip and button in its
// normal, rolled-over ("_over") and pressed ("_press") states.
void addWarp(std::vector<TpPicture>& out, int scale)
{
    const struct {
        const char* suffix;
        float light;
    } states[] = {{"", 1.0f}, {"_over", 1.25f}, {"_press", 0.7f}};
    // Channels are capped at 1 so that an over-bright sample cannot outweigh the dark ring when
    // averaged: 0.95 at 1.25 would be 1.19. Alpha is left alone.
    const auto tint = [](PuckColour c, float k) {
        return PuckColour{std::min(c.r * k, 1.0f), std::min(c.g * k, 1.0f), std::min(c.b * k, 1.0f), c.a};
    };
    // A tick: down from the left to a point below the middle, then up to the right.
    const auto tick = [](float x, float y) {
        // The strokes follow y = -x - 1 and y = x - 1, meeting at (0, -1). This relies on
        // warpHandle's y running upwards.
        const bool left = x < 0.0f && x > -5.0f && std::fabs(y + x + 1.0f) < 1.3f;
        const bool right = x >= 0.0f && x < 6.0f && std::fabs(y - x + 1.0f) < 1.3f;
        return left || right;
    };
    const auto cross = [](float x, float y) {
        return std::fabs(std::fabs(x) - std::fabs(y)) < 1.3f && std::fabs(x) < 5.0f;
    };
    for (const auto& st : states) {
        out.push_back(warpHandle(std::string("warp_grip") + st.suffix, 14, scale,
                                 tint(PuckColour{0.55f, 0.75f, 0.95f, 1.0f}, st.light), nullptr));
        out.push_back(warpHandle(std::string("warp_ok") + st.suffix, 24, scale,
                                 tint(PuckColour{0.2f, 0.6f, 0.25f, 1.0f}, st.light), tick));
        out.push_back(warpHandle(std::string("warp_cancel") + st.suffix, 24, scale,
                                 tint(PuckColour{0.7f, 0.2f, 0.2f, 1.0f}, st.light), cross));
    }
    out.push_back(warpHandle("warp_center", 16, scale, PuckColour{0.95f, 0.95f, 0.95f, 0.8f},
                             [](float x, float y) { return std::fabs(x) < 0.8f || std::fabs(y) < 0.8f; }));
}
} // namespace

// Painters name their files "@2x" only for scale 2, so another scale would produce pictures under
// the scale 1 names.
std::vector<TpPicture> TpPuckPictures::all(int scale)
{
    std::vector<TpPicture> pictures;
    addPanZoom(pictures, scale);
    addTransform(pictures, scale);
    addSelection(pictures, scale);
    pictures.push_back(panZoomIndicator(scale));
    pictures.push_back(cropHandle(scale, false));
    pictures.push_back(cropHandle(scale, true));
    for (const char* name : {"modeIndicator_select", "modeIndicator_lasso", "modeIndicator_crop"})
        pictures.push_back(selectionIndicator(scale, name));
    pictures.push_back(transformIndicator(scale));
    addWarp(pictures, scale);
    return pictures;
}

awUtil::Error TpPuckPictures::writeAll(const awString::IString& folder)
{
    // Both scales are held in memory before anything is written. The pictures from all(2) can be
    // moved out because that temporary list lives only until the loop ends.
    std::vector<TpPicture> pictures = all(1);
    for (TpPicture& picture : all(2))
        pictures.push_back(std::move(picture));
    return TpInterfacePictures::writeInto(folder, pictures);
}
