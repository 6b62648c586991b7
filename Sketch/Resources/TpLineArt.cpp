/*
 * Turns picture names into small icons made of strokes and answers what colour a point of such an
 * icon has. A name is first reduced by key to a table key; art runs the drawing routine stored
 * under it, which adds coloured layers of segments and arcs through a Pen, and measure then boxes
 * each layer. colourAt searches those layers from the last added to the first, so it needs a
 * measured drawing. onPlate and colourOnPlate put an icon or a plain colour on a round button in a
 * given look, which lookOf reads from the name's ending. What calls share is constant: the table
 * of routines and key's synonyms, each built on first use.
 */
#include "TpLineArt.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>

namespace {

constexpr float kArtPi = 3.14159265358979f;

const TpPictureRgba kInk{0.16f, 0.18f, 0.22f, 1.0f};
const TpPictureRgba kAccent{0.13f, 0.47f, 0.86f, 1.0f};
const TpPictureRgba kAdd{0.16f, 0.60f, 0.28f, 1.0f};
const TpPictureRgba kRemove{0.86f, 0.22f, 0.18f, 1.0f};
const TpPictureRgba kPaper{1.0f, 1.0f, 1.0f, 1.0f};
const TpPictureRgba kSoft{0.62f, 0.65f, 0.70f, 1.0f};

constexpr float kLine = 2.0f;  // the ink's width, points
constexpr float kFine = 1.25f; // details: dashes, bristles, ticks

// Builds a drawing stroke by stroke; every call adds to the current layer.
class Pen {
public:
    // Keeps a reference, so the drawing must outlive the pen.
    explicit Pen(TpLineArtDrawing& drawing) : m_drawing(drawing) {}

    // Starts a new layer that all later strokes join until the next call. Order is depth: colourAt
    // asks the last layer first, so whatever is drawn here covers the layers before it.
    Pen& layer(const TpPictureRgba& colour, float width = kLine)
    {
        m_drawing.layers.push_back({});
        m_drawing.layers.back().colour = colour;
        m_drawing.layers.back().strokes.width = width;
        return *this;
    }
    Pen& line(float x0, float y0, float x1, float y1)
    {
        strokes().segments.push_back({x0, y0, x1, y1});
        return *this;
    }
    // A segment of no length: its visible size comes wholly from the layer's width, so a larger
    // dot needs a wider layer, as in layer(kAccent, 3.5f).dot(7, 25).
    Pen& dot(float x, float y) { return line(x, y, x, y); }
    // Points as x, y pairs; closed joins the last to the first.
    Pen& poly(std::initializer_list<float> xy, bool closed = false)
    {
        const std::vector<float> p(xy);
        // Starts at the second point and joins each one to the point before it, so a single point
        // draws nothing. The list must hold an even count of numbers.
        for (std::size_t i = 2; i + 1 < p.size(); i += 2)
            line(p[i - 2], p[i - 1], p[i], p[i + 1]);
        if (closed && p.size() >= 4)
            line(p[p.size() - 2], p[p.size() - 1], p[0], p[1]);
        return *this;
    }
    Pen& rect(float x0, float y0, float x1, float y1) { return poly({x0, y0, x1, y0, x1, y1, x0, y1}, true); }
    // A solid rectangle: rows of the layer's width, close enough that no gap shows.
    Pen& fill(float x0, float y0, float x1, float y1)
    {
        // Rows are inset by half the width so that the strokes' thickness ends at the rectangle's
        // edges instead of spilling over them.
        const float w = strokes().width, half = w * 0.5f;
        // Rows advance by 0.7 of the width, so neighbours overlap. The clamp keeps the last one
        // inside: fill(21, 22, 24, 25) at width 1.5 steps through 22.75, 23.8 and 24.85, and the
        // last is drawn at 24.25.
        for (float y = y0 + half; y < y1 - half + 0.5f * w; y += 0.7f * w)
            line(x0 + half, std::min(y, y1 - half), x1 - half, std::min(y, y1 - half));
        return *this;
    }
    // from is brought into [-180, 180), where the distance expects it.
    Pen& arc(float cx, float cy, float r, float from, float to)
    {
        // Both angles move together, so the sweep stays the same: the eye's 225 to 315 becomes
        // -135 to -45. Only from is brought into range; to may end above 180, as in 160 to 380.
        while (from < -180.0f)
            from += 360.0f, to += 360.0f;
        while (from >= 180.0f)
            from -= 360.0f, to -= 360.0f;
        strokes().arcs.push_back({cx, cy, r, from, to});
        return *this;
    }
    Pen& circle(float cx, float cy, float r) { return arc(cx, cy, r, 0.0f, 360.0f); }
    Pen& disc(float cx, float cy, float r)
    {
        // Concentric rings from the rim inwards, again 0.7 of the width apart, the outermost
        // touching r with its outer edge. For r 2.2 at width 1.5 the rings are 1.45 and 0.4; the
        // closing dot fills the middle and is all there is when r is no more than half the width.
        for (float ring = r - strokes().width * 0.5f; ring > 0.0f; ring -= strokes().width * 0.7f)
            circle(cx, cy, ring);
        return dot(cx, cy);
    }
    // An open arrow head at (x, y) pointing along (dx, dy).
    Pen& head(float x, float y, float dx, float dy, float size = 3.5f)
    {
        // The direction is scaled to length 1 first, so the barbs depend on size alone. It must
        // not be (0, 0), which would divide by zero. Each barb goes back by size and sideways by
        // size, 45 degrees off the shaft: pointing along (1, 0) with size 3.5 they end at (x -
        // 3.5, y + 3.5) and (x - 3.5, y - 3.5).
        const float length = std::hypot(dx, dy);
        dx /= length, dy /= length;
        line(x, y, x - size * (dx + dy), y - size * (dy - dx));
        return line(x, y, x - size * (dx - dy), y - size * (dy + dx));
    }
    Pen& arrow(float x0, float y0, float x1, float y1, float size = 3.5f)
    {
        // The two ends must differ, because head takes its direction from their difference.
        line(x0, y0, x1, y1);
        return head(x1, y1, x1 - x0, y1 - y0, size);
    }
    // An arc from one angle to the other (degrees, y down) with a head at its end; from > to
    // turns anticlockwise on screen.
    Pen& turn(float cx, float cy, float r, float from, float to)
    {
        // The arc is stored from the lower to the higher angle whichever way it turns; the
        // direction shows only in where the head goes.
        const float lo = std::min(from, to), hi = std::max(from, to);
        arc(cx, cy, r, lo, hi);
        // The head sits at to, not at the higher angle, and points along the circle's tangent
        // there, reversed when the angle falls. For the undo icon, 20 to -200 puts it at the lower
        // left, pointing down and slightly right.
        const float end = to * kArtPi / 180.0f, sense = to > from ? 1.0f : -1.0f;
        return head(cx + r * std::cos(end), cy + r * std::sin(end), -sense * std::sin(end), sense * std::cos(end));
    }
    Pen& dashed(float x0, float y0, float x1, float y1, float dash = 2.5f, float gap = 2.0f)
    {
        // A line of no length leaves the loop unentered, so the divisions by length below are
        // never reached with zero.
        const float length = std::hypot(x1 - x0, y1 - y0);
        // Each dash starts one dash plus one gap after the last, and the final one is cut at the
        // line's end. Over 18 points with the defaults, dashes start at 0, 4.5, 9 and 13.5. The
        // layer's width eats into the gaps, so dashed lines are mostly drawn with thinner layers.
        for (float s = 0.0f; s < length; s += dash + gap) {
            const float e = std::min(s + dash, length);
            line(x0 + (x1 - x0) * s / length, y0 + (y1 - y0) * s / length, x0 + (x1 - x0) * e / length,
                 y0 + (y1 - y0) * e / length);
        }
        return *this;
    }
    Pen& dashedRect(float x0, float y0, float x1, float y1)
    {
        // The sides run round the rectangle, each starting where the one before ended, so every
        // corner begins with a dash rather than falling in a gap.
        dashed(x0, y0, x1, y0), dashed(x1, y0, x1, y1), dashed(x1, y1, x0, y1);
        return dashed(x0, y1, x0, y0);
    }

private:
    TpStrokes& strokes()
    {
        // Strokes drawn before any call to layer get an ink layer of the normal width; many table
        // entries rely on this and simply start drawing. The returned reference must not be kept
        // across a call to layer, because growing the vector may move its elements.
        if (m_drawing.layers.empty())
            layer(kInk);
        return m_drawing.layers.back().strokes;
    }
    TpLineArtDrawing& m_drawing;
};

// --- Pieces several icons share.

// A page with its top right corner folded.
void page(Pen& p, float x0, float y0, float x1, float y1)
{
    // The fold takes a fixed 4 points, so a page has to be wider and taller than that. Like sheet,
    // stack and letterT, it draws on the current layer and leaves the choice of colour to the
    // caller.
    p.poly({x0, y0, x1 - 4, y0, x1, y0 + 4, x1, y1, x0, y1}, true).poly({x1 - 4, y0, x1 - 4, y0 + 4, x1, y0 + 4});
}

// Opens its own layer and leaves it current, as cross, lock, eye, picture and pencilBadge do.
// Anything drawn afterwards without a new layer would take this colour.
void plus(Pen& p, float cx, float cy, float r = 3.5f)
{
    p.layer(kAdd).line(cx - r, cy, cx + r, cy).line(cx, cy - r, cx, cy + r);
}

void cross(Pen& p, float cx, float cy, float r = 3.0f)
{
    p.layer(kRemove).line(cx - r, cy - r, cx + r, cy + r).line(cx - r, cy + r, cx + r, cy - r);
}

// One layer: a flat diamond seen from above, half width w.
void sheet(Pen& p, float cx, float cy, float w)
{
    // The diamond is half as tall as it is wide: w to each side, but only w / 2 up and down.
    p.poly({cx - w, cy, cx, cy - w / 2, cx + w, cy, cx, cy + w / 2}, true);
}

// A stack of count layers, the top one whole and the lower ones as their front edges.
void stack(Pen& p, float cx, float cy, float w, int count)
{
    // Each lower sheet lies 4 points below the one above and shows only its two front edges. The
    // lowest point is cy + w / 2 + 4 * (count - 1), so stack(p, 16, 10, 10, 3) reaches down to 23.
    for (int i = 1; i < count; ++i)
        p.poly({cx - w, cy + 4.0f * i, cx, cy + w / 2 + 4.0f * i, cx + w, cy + 4.0f * i});
    sheet(p, cx, cy, w);
}

void lock(Pen& p, float cx, float cy, bool open)
{
    p.layer(kAccent, 1.5f).fill(cx - 3.5f, cy, cx + 3.5f, cy + 5.5f);
    // With y down, 180 to 360 degrees is the upper half of a circle, which makes the shackle.
    // Closed, it stands centred with both legs reaching the body at cy; open, it is moved 3 right
    // and 1 up, and its single leg stops half a point short of the body.
    if (open)
        p.arc(cx + 3.0f, cy - 1.5f, 2.5f, 180.0f, 360.0f).line(cx + 0.5f, cy - 1.5f, cx + 0.5f, cy - 0.5f);
    else
        p.arc(cx, cy - 0.5f, 2.5f, 180.0f, 360.0f).line(cx - 2.5f, cy - 0.5f, cx - 2.5f, cy).line(cx + 2.5f, cy - 0.5f,
                                                                                                    cx + 2.5f, cy);
}

void eye(Pen& p, float cx, float cy, bool shut)
{
    // Each lid is a quarter of a circle of radius 10 whose centre lies 7 points beyond the other
    // lid. The upper one peaks at cy - 3, and both end about 7.07 to each side, nearly at cy, so
    // the corners meet.
    p.layer(kInk).arc(cx, cy + 7.0f, 10.0f, 225.0f, 315.0f).arc(cx, cy - 7.0f, 10.0f, 45.0f, 135.0f);
    p.layer(kAccent, 1.5f).disc(cx, cy, 2.2f);
    // The bar is a layer of its own, added last, so that it crosses over the pupil and the lids.
    if (shut)
        p.layer(kRemove).line(cx - 8.0f, cy + 6.0f, cx + 8.0f, cy - 6.0f);
}

void letterT(Pen& p, float cx, float top, float size)
{
    p.line(cx - size / 2, top, cx + size / 2, top).line(cx, top, cx, top + size);
}

// A small pencil, tip at lower left (x, y).
void pencilBadge(Pen& p, float x, float y)
{
    // Reaches 10 points right and 10 up from the tip, so a badge placed at (18, 28) extends to
    // (28, 18).
    p.layer(kAccent, 1.5f).poly({x, y, x + 1.0f, y - 3.0f, x + 8.0f, y - 10.0f, x + 10.0f, y - 8.0f, x + 3.0f, y - 1.0f},
                                true);
}

// A picture: frame, hills and sun.
void picture(Pen& p, float x0, float y0, float x1, float y1)
{
    p.layer(kInk).rect(x0, y0, x1, y1);
    // The hills use fixed offsets from the left up to x0 + 12 and then drop to x1 - 2, so the
    // frame needs to be more than 14 points wide.
    p.layer(kAccent, 1.5f)
        .poly({x0 + 2, y1 - 2, x0 + 6, y1 - 7, x0 + 9, y1 - 4, x0 + 12, y1 - 8, x1 - 2, y1 - 2})
        .circle(x1 - 4.5f, y0 + 4.5f, 1.5f);
}

// A window with its lagoon (a quarter disc) or nub (a small knob) in a lower corner, and a
// title bar when titled.
void window(Pen& p, bool nub, bool titled, bool right)
{
    p.layer(kInk).rect(6, 8, 26, 24);
    if (titled)
        p.layer(kInk, kFine).fill(6, 8, 26, 11);
    p.layer(kAccent, 1.5f);
    // The lagoon is a quarter circle centred on the frame's lower corner, bending inwards: 180 to
    // 270 degrees at the right corner and 270 to 360 at the left. Two lines along the frame close
    // it in the accent colour.
    const float cx = right ? 26.0f : 6.0f;
    if (nub)
        p.disc(right ? 22.5f : 9.5f, 20.5f, 2.0f);
    else if (right)
        p.arc(cx, 24.0f, 7.0f, 180.0f, 270.0f).line(19.0f, 24.0f, 26.0f, 24.0f).line(26.0f, 17.0f, 26.0f, 24.0f);
    else
        p.arc(cx, 24.0f, 7.0f, 270.0f, 360.0f).line(6.0f, 24.0f, 13.0f, 24.0f).line(6.0f, 17.0f, 6.0f, 24.0f);
}

// The two interlocking circles of a blend mode, with a sign between them.
void blend(Pen& p, int sign)
{
    // The circles overlap between x 13 and 19, and the signs are centred at x 16 to fit that
    // overlap.
    p.layer(kInk).circle(12.5f, 16, 6.5f);
    p.layer(kAccent).circle(19.5f, 16, 6.5f);
    // Sign 0 adds no strokes here. The empty layer does no harm: measure gives it an inside-out
    // box, so colourAt passes over it.
    p.layer(kInk, 1.5f);
    if (sign == 1)
        p.line(14, 16, 18, 16).line(16, 14, 16, 18);
    else if (sign == 2)
        p.line(14.5f, 14.5f, 17.5f, 17.5f).line(14.5f, 17.5f, 17.5f, 14.5f);
    else if (sign == 3)
        p.dot(16, 16).line(16, 9, 16, 11).line(16, 21, 16, 23);
}

// --- Hand tools, drawn along a slant from the tip (x, y) at lower left towards the upper right.
// A point (s, t): s along the tool from the tip, t across it.
struct Slant {
    // The tip comes first so that Slant f{5.0f, 25.0f} can move a tool and keep its direction.
    float x = 8.0f, y = 24.0f;
    // A unit vector at 45 degrees up to the right, so s and t are in points. It must stay of
    // length 1, or tools would be scaled.
    float ux = 0.7071f, uy = -0.7071f; // along
    // The across direction is (-uy, ux), so positive t lies to the lower right of the tool. With
    // the defaults, (5, -2.5) becomes x = 8 + 3.54 - 1.77 = 9.77 and y = 24 - 3.54 - 1.77 = 18.70.
    float at(float s, float t, bool wantY) const { return wantY ? y + s * uy + t * ux : x + s * ux - t * uy; }
};

// Lines through (s, t) pairs in the slant's frame.
void slantPoly(Pen& p, const Slant& f, std::initializer_list<float> st, bool closed = false)
{
    // Pairs are joined as in Pen::poly, but each point goes through Slant::at first; here too the
    // count of numbers must be even.
    const std::vector<float> v(st);
    for (std::size_t i = 2; i + 1 < v.size(); i += 2)
        p.line(f.at(v[i - 2], v[i - 1], false), f.at(v[i - 2], v[i - 1], true), f.at(v[i], v[i + 1], false),
               f.at(v[i], v[i + 1], true));
    if (closed && v.size() >= 4)
        p.line(f.at(v[v.size() - 2], v[v.size() - 1], false), f.at(v[v.size() - 2], v[v.size() - 1], true),
               f.at(v[0], v[1], false), f.at(v[0], v[1], true));
}

// A round-bodied tool from sBody to sEnd, half width r.
void barrel(Pen& p, const Slant& f, float sBody, float sEnd, float r)
{
    // Goes up one side, across the far end and back down the other. The end at sBody stays open,
    // where the part nearer the tip adjoins it.
    slantPoly(p, f, {sBody, -r, sEnd, -r, sEnd, r, sBody, r});
}

void pencil(Pen& p)
{
    const Slant f;
    p.layer(kInk);
    // The outline runs from the tip at s 0 to the shoulders at s 5 and the flat end at s 21; the
    // next call draws the line where wood and body meet.
    slantPoly(p, f, {0, 0, 5, -2.5f, 21, -2.5f, 21, 2.5f, 5, 2.5f}, true);
    slantPoly(p, f, {5, -2.5f, 5, 2.5f});
    p.layer(kAccent);
    slantPoly(p, f, {0.5f, 0, 2, 0});
    slantPoly(p, f, {17.5f, -2.5f, 17.5f, 2.5f});
}

void ballpoint(Pen& p)
{
    const Slant f;
    p.layer(kInk);
    // The body starts at s 1, leaving room for the accent dot that marks the ball at s 0.
    slantPoly(p, f, {1, 0, 5, -2.5f, 22, -2.5f, 22, 2.5f, 5, 2.5f}, true);
    p.layer(kAccent, 1.5f);
    // The clip runs at t 4, outside the barrel's edge at 2.5, and returns to that edge at its
    // upper end only.
    slantPoly(p, f, {13, 4, 20, 4, 20, 2.5f});
    p.dot(f.at(0, 0, false), f.at(0, 0, true));
}

// Marker-like: a thick barrel and a tip of the given shape (0 chisel, 1 bullet, 2 square nib).
void marker(Pen& p, int tip)
{
    const Slant f;
    p.layer(kInk);
    if (tip == 0) {
        // The two front corners lie at s 0 and s 3, and this difference gives the chisel its
        // slanted edge.
        slantPoly(p, f, {0, -1.5f, 5, -3.5f, 22, -3.5f, 22, 3.5f, 5, 3.5f, 3, 1.5f}, true);
    } else if (tip == 1) {
        // A circle of radius 2 round s 2.5 is the rounded tip. The body is left open towards it,
        // since the circle already closes that end.
        p.arc(f.at(2.5f, 0, false), f.at(2.5f, 0, true), 2.0f, 0, 360);
        slantPoly(p, f, {4, -2, 6, -3.5f, 22, -3.5f, 22, 3.5f, 6, 3.5f, 4, 2});
    } else {
        // Any tip number other than 0 and 1 ends up here.
        slantPoly(p, f, {1, -1, 1, 1, 6, 3.5f, 22, 3.5f, 22, -3.5f, 6, -3.5f}, true);
    }
    p.layer(kAccent);
    slantPoly(p, f, {16, -3.5f, 16, 3.5f});
}

// The plain brush behind the "brush", "custombrush", "brushnew", "brushdelete" and "brushcopy"
// entries. It differs from paintBrush further down, which shapes the head from a key, only by the
// capital letter and the parameters.
void paintbrush(Pen& p)
{
    const Slant f;
    p.layer(kInk);
    slantPoly(p, f, {0, 0, 3, -3, 7, -3, 7, 3, 3, 3}, true);
    // Head, ferrule and handle meet at s 7 and s 10, so moving one of these lengths means moving
    // its neighbour too.
    barrel(p, f, 7, 10, 2.2f);
    slantPoly(p, f, {10, -1.5f, 22, -1, 22, 1, 10, 1.5f});
    p.layer(kAccent, 1.5f);
    slantPoly(p, f, {1.5f, 0, 6, 0});
}

void airbrush(Pen& p)
{
    p.layer(kInk).poly({12, 12, 24, 12, 26, 14, 24, 16, 12, 16}, true).line(10, 14, 12, 14).line(18, 16, 17, 23);
    p.line(20, 12, 20, 9);
    p.layer(kAccent, 1.5f).dot(6, 11).dot(5, 14).dot(7, 17).dot(4, 18).dot(7, 13).dot(4, 11).dot(6, 21);
}

void eraser(Pen& p, bool soft)
{
    // The band joins the middles of two opposite edges: (11.5, 22.5) lies halfway between (7, 18)
    // and (16, 27), and (20.5, 13.5) halfway between (16, 9) and (25, 18).
    p.layer(kInk).poly({7, 18, 16, 9, 25, 18, 16, 27}, true).line(11.5f, 22.5f, 20.5f, 13.5f);
    // A soft eraser leaves scattered accent dots, a hard one a straight ink line.
    p.layer(soft ? kAccent : kInk, kFine);
    if (soft)
        p.dot(7, 25).dot(10, 27).dot(5, 22).dot(13, 29).dot(4, 27);
    else
        p.line(4, 27, 13, 27);
}

void bucket(Pen& p, bool allLayers)
{
    p.layer(kInk).poly({8, 14, 17, 5, 26, 14, 17, 23}, true).line(12, 10, 21, 19);
    p.layer(kAccent).line(8, 14, 6, 20).arc(6, 22, 1.5f, 0, 360);
    // The variant for all layers differs only by a small stack of two sheets at the lower right.
    if (allLayers) {
        p.layer(kInk, 1.5f);
        stack(p, 22, 24, 5.0f, 2);
    }
}

// A nib's mark: the shape the nib leaves on paper, in the accent, beside a marker.
void nib(Pen& p, int kind)
{
    // Only the oval nib gets the bullet tip; every other kind has the square one.
    marker(p, kind == 0 ? 1 : 2);
    // The two line-drawing kinds, 4 and 5, need the finer width to read as thin pen strokes.
    p.layer(kAccent, kind == 4 || kind == 5 ? kFine : 1.5f);
    switch (kind) {
    case 0: p.arc(23, 24, 3.5f, 0, 360).arc(23, 24, 1.5f, 0, 360); break; // oval
    case 1: p.fill(21, 22, 24, 25); break;                               // fine square
    case 2: p.fill(20, 21, 26, 27); break;                               // medium square
    case 3: p.fill(17, 22, 28, 26); break;                               // wide
    case 4: p.line(18, 26, 28, 22); break;                               // multi-liner
    default: p.line(18, 26, 28, 22).circle(23, 24, 3.0f); break;          // drawing pen
    }
}

// The stock paint brushes: the head's shape, bristles and softness follow the name, a smudge
// brush carries a swirl, and a variant (2, 3) as many dots.
void paintBrush(Pen& p, const std::string& key)
{
    // Words are looked for anywhere in the key, so several can hold at once:
    // "smudgecoarseangularbrush" sets smudge, coarse, angular and, through angular, flat. This
    // expects the form TpLineArt::key returns, in lower case and without underscores.
    const auto has = [&key](const char* s) { return key.find(s) != std::string::npos; };
    const bool smudge = has("smudge"), soft = has("soft"), bristle = has("bristle"), coarse = has("coarse");
    const bool heavy = has("heavy"), web = has("web"), fan = has("fan"), angular = has("angular");
    const bool flat = has("flat") || angular;
    const Slant f{5.0f, 25.0f};
    // Where the head ends and the metal begins; the parts below are placed from it, so a longer
    // head shifts the ferrule and shortens the handle, which still ends at s 25.
    const float ferrule = fan ? 11.0f : 10.0f;
    p.layer(kInk, heavy ? 2.6f : kLine);
    if (fan) {
        // The ribs spread from the ferrule's start, about (12.8, 17.2). With y down, 90 to 180
        // degrees is the lower left quarter, so the middle rib at 135 points straight along the
        // tool, with two more at 22.5 degree steps on either side.
        const float cx = f.at(ferrule, 0, false), cy = f.at(ferrule, 0, true);
        p.arc(cx, cy, 10.0f, 90.0f, 180.0f);
        for (float a : {90.0f, 112.5f, 135.0f, 157.5f, 180.0f})
            p.line(cx, cy, cx + 10.0f * std::cos(a * kArtPi / 180.0f), cy + 10.0f * std::sin(a * kArtPi / 180.0f));
    } else if (flat) {
        // An angular brush has one front corner drawn back to s 3 while the other stays at 0,
        // which slants the edge. The head narrows from 9 points at the edge to 7 at the ferrule.
        slantPoly(p, f, {angular ? 3.0f : 0.0f, -4.5f, 0, 4.5f, ferrule, 3.5f, ferrule, -3.5f}, true);
    } else {
        slantPoly(p, f, {0, 0, 4, -4, ferrule, -3.2f, ferrule, 3.2f, 4, 4}, true);
    }
    p.layer(kInk);
    // The ferrule is 3.5 long, and the handle starts exactly where it ends.
    barrel(p, f, ferrule, ferrule + 3.5f, 2.4f);
    slantPoly(p, f, {ferrule + 3.5f, -1.6f, 25, -1, 25, 1, ferrule + 3.5f, 1.6f});
    if (bristle || coarse) {
        // Finer lines, because the bristles lie inside the outline of the head and would fill it
        // at the normal width.
        p.layer(kInk, kFine);
        // Offsets across the head. Coarse brushes take the two wide-set bristles even if the name
        // also says bristle. The sets differ in length, so both are turned into vectors to give
        // the choice below a single type.
        const float sparse[] = {-2.0f, 2.0f}, dense[] = {-1.7f, 0.0f, 1.7f};
        for (float t : coarse ? std::vector<float>(std::begin(sparse), std::end(sparse))
                              : std::vector<float>(std::begin(dense), std::end(dense)))
            slantPoly(p, f, {flat ? 1.5f : 3.0f, t, ferrule - 1.0f, t});
        // "Bristle round" (not "round bristle"): long bristles that splay out beyond the tip.
        if (has("bristleround"))
            for (float t : dense)
                slantPoly(p, f, {-1.5f, 2.2f * t, 3.0f, t});
    }
    // The mark it leaves, at the lower right.
    p.layer(kAccent, soft ? 1.6f : (heavy ? 3.2f : kLine));
    // The first match decides, in the order web, soft, coarse: a soft flat brush therefore leaves
    // dots, and a brush with none of these words a plain stroke.
    if (web)
        p.line(16, 22, 27, 22).line(16, 26, 27, 26).line(18, 20, 20, 28).line(23, 20, 25, 28);
    else if (soft)
        p.dot(15, 25).dot(18.5f, 23).dot(22, 25).dot(25.5f, 23).dot(18.5f, 27).dot(25.5f, 27).dot(22, 21);
    else if (coarse)
        p.dashed(15, 25, 28, 22, 2.5f, 1.5f);
    else
        p.line(15, 25, 28, 22);
    // A smudge brush pushes paint round: a turning arrow above the handle.
    if (smudge)
        p.layer(kInk, 1.5f).turn(10.5f, 10.5f, 3.5f, 160.0f, 430.0f);
    // The second and third of a kind: as many bars right of the handle.
    const int variant = key.back() == '2' ? 2 : key.back() == '3' ? 3 : 0;
    // A variant of 0 leaves this layer empty. Otherwise the bars stand 4 points apart from y 10
    // down, so "heavyflatbrush2" has them at 10 and 14.
    p.layer(kAccent, 2.2f);
    for (int i = 0; i < variant; ++i)
        p.line(24.5f, 10.0f + 4.0f * i, 27.5f, 10.0f + 4.0f * i);
}

using Art = std::function<void(Pen&)>;

// The icon routines by key. An entry can only be found if its key is what TpLineArt::key returns:
// lower case, no underscores, no family prefix, no state suffix and not a synonym that is mapped
// elsewhere. "layer_new" as a key, for example, would never match.
const std::map<std::string, Art>& table()
{
    // Built once, on the first call; the language makes that initialisation safe between threads,
    // and the map is constant afterwards.
    static const std::map<std::string, Art> arts = [] {
        // Entries are assigned, so a key used twice silently keeps the later routine.
        std::map<std::string, Art> a;
        // File.
        a["new"] = [](Pen& p) { page(p, 8, 6, 22, 26), plus(p, 22, 22); };
        a["open"] = [](Pen& p) {
            p.poly({6, 24, 6, 9, 12, 9, 14, 11, 23, 11, 23, 15});
            p.layer(kAccent).poly({6, 24, 10, 15, 27, 15, 23, 24}, true);
        };
        a["save"] = [](Pen& p) {
            p.poly({7, 18, 7, 25, 25, 25, 25, 18});
            p.layer(kAccent).arrow(16, 6, 16, 20);
        };
        a["addimage"] = [](Pen& p) { picture(p, 6, 8, 24, 22), plus(p, 24, 23); };
        // The comma runs the calls from left to right. The order matters, since the page has to be
        // drawn before layer changes the colour for the arrow.
        a["prev"] = [](Pen& p) { page(p, 12, 7, 25, 25), p.layer(kAccent).arrow(14, 16, 5, 16); };
        a["next"] = [](Pen& p) { page(p, 7, 7, 20, 25), p.layer(kAccent).arrow(18, 16, 27, 16); };
        // Edit.
        a["undo"] = [](Pen& p) { p.layer(kAccent).turn(16, 17, 7.0f, 20.0f, -200.0f); };
        // Undo and redo share one arc, because -200 to 20 is the same sweep as 160 to 380. Only
        // the head differs: here it ends at 380, that is 20 degrees, at the lower right.
        a["redo"] = [](Pen& p) { p.layer(kAccent).turn(16, 17, 7.0f, 160.0f, 380.0f); };
        a["cut"] = [](Pen& p) {
            p.line(11, 6, 19, 20).line(21, 6, 13, 20);
            p.layer(kAccent).circle(11, 23, 3.5f).circle(21, 23, 3.5f);
        };
        a["copy"] = [](Pen& p) {
            p.rect(7, 6, 19, 20);
            // The opaque white area hides the part of the back page behind the front one. It has
            // to come after the first rectangle and before the second.
            p.layer(kPaper, 3.0f).fill(13, 12, 25, 26);
            p.layer(kAccent).rect(13, 12, 25, 26);
        };
        a["copymerged"] = [](Pen& p) {
            stack(p, 12, 9, 6.0f, 3);
            p.layer(kAccent).rect(17, 16, 26, 26);
        };
        a["paste"] = [](Pen& p) {
            p.poly({11, 8, 8, 8, 8, 26, 24, 26, 24, 8, 21, 8}).rect(12, 6, 20, 10);
            p.layer(kAccent, 1.5f).line(12, 15, 20, 15).line(12, 19, 20, 19).line(12, 23, 17, 23);
        };
        a["clear"] = [](Pen& p) { page(p, 8, 6, 24, 26), cross(p, 16, 17, 4.0f); };
        a["select"] = [](Pen& p) { p.layer(kInk, 1.6f).dashedRect(7, 9, 25, 23); };
        a["lassoselect"] = [](Pen& p) {
            p.layer(kInk, 1.6f).arc(17, 13, 9.0f, 0, 360);
            p.layer(kAccent).poly({11, 20, 9, 24, 12, 27});
        };
        a["selectall"] = [](Pen& p) {
            p.layer(kInk, 1.6f).dashedRect(6, 8, 26, 24);
            p.layer(kAccent, 1.5f).fill(10, 12, 22, 20);
        };
        a["deselectall"] = [](Pen& p) { p.layer(kInk, 1.6f).dashedRect(6, 8, 26, 24), cross(p, 16, 16, 3.5f); };
        // Image.
        a["crop"] = [](Pen& p) {
            p.poly({10, 5, 10, 22, 27, 22}).poly({5, 10, 22, 10, 22, 27});
            p.layer(kAccent, 1.5f).dashedRect(12, 12, 20, 20);
        };
        a["transformcrop"] = [](Pen& p) {
            p.poly({10, 5, 10, 22, 27, 22}).poly({5, 10, 22, 10, 22, 27});
            p.layer(kAccent, 1.5f).turn(16, 16, 4.0f, 180.0f, 450.0f);
        };
        a["imageadjustbrightnesscontrast"] = [](Pen& p) {
            p.circle(16, 16, 5.5f);
            // Eight rays 45 degrees apart, from radius 8 to 10.5, which keeps them clear of the
            // ring at 5.5.
            for (int i = 0; i < 8; ++i) {
                const float r = i * kArtPi / 4;
                p.line(16 + 8.0f * std::cos(r), 16 + 8.0f * std::sin(r), 16 + 10.5f * std::cos(r), 16 + 10.5f * std::sin(r));
            }
            p.layer(kAccent, 1.5f).disc(16, 16, 3.5f);
        };
        a["imageadjustsaturation"] = [](Pen& p) {
            // A drop: two straight sides from the point at the top, closed by an arc of 240
            // degrees through the bottom. Its ends at -30 and 210 degrees lie near (22.1, 15.5)
            // and (9.9, 15.5), where the sides come down.
            p.poly({16, 5, 9.5f, 16}).poly({16, 5, 22.5f, 16}).arc(16, 19, 7.0f, -30.0f, 210.0f);
            p.layer(kAccent, 1.5f).arc(16, 19, 4.0f, 20.0f, 110.0f);
        };
        a["imageadjustcolorbalance"] = [](Pen& p) {
            p.line(16, 6, 16, 25).line(10, 25, 22, 25).line(7, 10, 25, 10);
            p.layer(kAccent, 1.5f).poly({4, 18, 7, 11, 10, 18}).arc(7, 18, 3, 0, 180).poly({22, 18, 25, 11, 28, 18}).arc(25, 18, 3, 0, 180);
        };
        a["imageadjustgrayscale"] = [](Pen& p) {
            p.circle(16, 16, 9.0f);
            p.layer(kSoft, 1.5f).arc(16, 16, 7.0f, 90, 270).arc(16, 16, 4.5f, 90, 270).arc(16, 16, 2.0f, 90, 270).line(16, 7, 16, 25);
        };
        a["imageadjustinvert"] = [](Pen& p) {
            p.rect(6, 8, 26, 24);
            // Filling the right half dark must precede the white half circle below, which would
            // otherwise be covered. The left half circle stays in the accent on the unfilled side.
            p.layer(kInk, 1.5f).fill(16, 8, 26, 24);
            p.layer(kAccent, 1.5f).arc(16, 16, 4.5f, 90, 270);
            p.layer(kPaper, 1.5f).arc(16, 16, 4.5f, -90, 90);
        };
        // Falling angles turn anticlockwise, so the arc passes over the top of the rectangle and
        // its head lands at 210 degrees, on the left; the clockwise entry swaps the two angles.
        a["rotateimageccw"] = [](Pen& p) { p.rect(10, 12, 22, 24), p.layer(kAccent).turn(16, 16, 10.0f, 330.0f, 210.0f); };
        a["rotateimagecw"] = [](Pen& p) { p.rect(10, 12, 22, 24), p.layer(kAccent).turn(16, 16, 10.0f, 210.0f, 330.0f); };
        a["mirrorcanvas"] = [](Pen& p) {
            p.rect(5, 7, 27, 25).layer(kInk, kFine).dashed(16, 7, 16, 25);
            p.layer(kAccent, 1.5f).poly({13, 11, 13, 21, 8, 21}, true).poly({19, 11, 19, 21, 24, 21}, true);
        };
        a["flipcanvasvert"] = [](Pen& p) {
            p.rect(5, 5, 27, 27).layer(kInk, kFine).dashed(5, 16, 27, 16);
            p.layer(kAccent, 1.5f).poly({10, 13, 22, 13, 22, 8}, true).poly({10, 19, 22, 19, 22, 24}, true);
        };
        a["mirrorlayer"] = [](Pen& p) {
            p.layer(kInk, kFine).dashed(16, 5, 16, 27);
            p.layer(kAccent, 1.6f);
            sheet(p, 9, 16, 5.5f);
            // The second diamond is drawn as two open halves with common ends, so that its upper
            // and lower edges can have different colours.
            p.layer(kInk, 1.6f).poly({18, 16, 23, 13.5f, 28, 16});
            p.layer(kAccent, 1.6f).poly({18, 16, 23, 18.5f, 28, 16});
        };
        a["fliplayervert"] = [](Pen& p) {
            p.layer(kInk, kFine).dashed(5, 16, 27, 16);
            p.layer(kAccent, 1.6f);
            sheet(p, 16, 10, 8.0f);
            p.layer(kInk, 1.6f).poly({8, 22, 16, 18, 24, 22});
            p.layer(kAccent, 1.6f).poly({8, 22, 16, 26, 24, 22});
        };
        // View.
        a["panzoom"] = [](Pen& p) {
            p.layer(kAccent).arrow(16, 16, 16, 5).arrow(16, 16, 16, 27).arrow(16, 16, 5, 16).arrow(16, 16, 27, 16);
            p.layer(kInk).circle(16, 16, 3.0f);
        };
        a["fittoview"] = [](Pen& p) {
            p.rect(5, 7, 27, 25);
            p.layer(kAccent, 1.6f).arrow(13, 13, 9, 11, 2.5f).arrow(19, 13, 23, 11, 2.5f).arrow(13, 19, 9, 21, 2.5f).arrow(19, 19, 23, 21, 2.5f);
        };
        a["actualsize"] = [](Pen& p) {
            // Two figures 1 with a colon between them, the usual sign for one to one.
            p.line(7, 11, 10, 9).line(10, 9, 10, 23).line(20, 11, 23, 9).line(23, 9, 23, 23);
            p.layer(kAccent).dot(16, 13).dot(16, 20);
        };
        // Layers.
        a["layereditor"] = [](Pen& p) { stack(p, 16, 10, 10.0f, 3); };
        a["layernew"] = [](Pen& p) { stack(p, 13, 12, 8.0f, 2), plus(p, 23, 22); };
        a["layerdelete"] = [](Pen& p) { stack(p, 13, 12, 8.0f, 2), p.layer(kRemove).line(19, 23, 27, 23); };
        a["layerrename"] = [](Pen& p) { stack(p, 13, 12, 8.0f, 2), pencilBadge(p, 18, 28); };
        a["layermergeall"] = [](Pen& p) {
            stack(p, 12, 9, 7.0f, 3);
            p.layer(kAccent).arrow(24, 6, 24, 24, 3.0f).line(18, 26, 28, 26);
        };
        a["layermerge"] = [](Pen& p) {
            stack(p, 12, 11, 7.0f, 2);
            p.layer(kAccent).arrow(24, 8, 24, 22, 3.0f);
        };
        a["layerlock"] = [](Pen& p) { stack(p, 13, 11, 8.0f, 2), lock(p, 22, 21, false); };
        a["layerunlock"] = [](Pen& p) { stack(p, 13, 11, 8.0f, 2), lock(p, 22, 21, true); };
        a["layerhide"] = [](Pen& p) { eye(p, 16, 16, true); };
        a["layershow"] = [](Pen& p) { eye(p, 16, 16, false); };
        a["layerduplicate"] = [](Pen& p) {
            sheet(p, 12, 11, 7.0f);
            p.layer(kAccent);
            sheet(p, 20, 20, 7.0f);
        };
        const Art checker = [](Pen& p) {
            p.layer(kSoft, 1.5f);
            // Squares of 4 points where row plus column is even: the four corners and the centre
            // of a 3 by 3 board.
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3; ++col)
                    if ((row + col) % 2 == 0)
                        p.fill(6.0f + 4.0f * col, 8.0f + 4.0f * row, 10.0f + 4.0f * col, 12.0f + 4.0f * row);
            // The frame comes last so that it lies over the edges of the squares.
            p.layer(kInk).rect(6, 8, 18, 20);
        };
        // The checker is captured by value: it is local to the building of the table, and a
        // reference to it would be left dangling when the entry is drawn later.
        a["layertransparencylock"] = [checker](Pen& p) { checker(p), lock(p, 22, 20, false); };
        a["layertransparencyunlock"] = [checker](Pen& p) { checker(p), lock(p, 22, 20, true); };
        a["layertextnew"] = [](Pen& p) { letterT(p, 14, 7, 15), plus(p, 23, 22); };
        a["layertextedit"] = [](Pen& p) { letterT(p, 13, 7, 15), pencilBadge(p, 17, 27); };
        a["layertextrasterize"] = [](Pen& p) {
            letterT(p, 12, 7, 13);
            p.layer(kAccent, 1.6f);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 3; ++x)
                    p.dot(19.0f + 3.5f * x, 18.0f + 3.5f * y);
        };
        a["layertransform"] = [](Pen& p) {
            p.layer(kInk);
            sheet(p, 16, 16, 6.0f);
            p.layer(kAccent, 1.6f).arrow(16, 10, 16, 4, 2.5f).arrow(16, 22, 16, 28, 2.5f).arrow(8, 16, 3, 16, 2.5f).arrow(24, 16, 29, 16, 2.5f);
        };
        // Brushes and fills.
        a["pencil"] = pencil;
        // Routines that take only the pen are stored directly; those with further parameters need
        // a lambda that fixes them.
        a["pen"] = ballpoint;
        a["brush"] = paintbrush;
        a["airbrush"] = airbrush;
        a["marker"] = [](Pen& p) { marker(p, 0); };
        a["felttip"] = [](Pen& p) { marker(p, 1); };
        a["chiselpen"] = [](Pen& p) {
            marker(p, 0);
            p.layer(kAccent, 2.6f).line(17, 26, 27, 22);
        };
        a["eraser"] = [](Pen& p) { eraser(p, false); };
        a["softeraser"] = [](Pen& p) { eraser(p, true); };
        a["smear"] = [](Pen& p) {
            p.arc(13, 13, 4.5f, 180, 360).line(8.5f, 13, 8.5f, 24).line(17.5f, 13, 17.5f, 24);
            p.layer(kAccent).poly({6, 27, 10, 25, 14, 27, 18, 25, 22, 27, 26, 25});
        };
        a["blur"] = [](Pen& p) {
            p.poly({16, 5, 9.5f, 16}).poly({16, 5, 22.5f, 16}).arc(16, 19, 7.0f, -30.0f, 210.0f);
            p.layer(kAccent, 1.5f).dot(13, 18).dot(19, 18).dot(16, 22).dot(16, 15);
        };
        a["sharpen"] = [](Pen& p) {
            p.poly({16, 5, 26, 25, 6, 25}, true);
            p.layer(kAccent, 1.5f).line(16, 12, 16, 21);
        };
        a["floodfill"] = [](Pen& p) { bucket(p, false); };
        a["floodfillalllayers"] = [](Pen& p) { bucket(p, true); };
        a["ferlooval"] = [](Pen& p) { nib(p, 0); };
        a["ferlosquarefine"] = [](Pen& p) { nib(p, 1); };
        a["ferlosquaremedium"] = [](Pen& p) { nib(p, 2); };
        a["ferlowide"] = [](Pen& p) { nib(p, 3); };
        a["ferlomultiliner"] = [](Pen& p) { nib(p, 4); };
        a["ferlomultilinersp"] = [](Pen& p) { nib(p, 5); };
        a["custombrush"] = [](Pen& p) {
            paintbrush(p);
            // Three lines crossing at (22, 23), each reaching 5 points from it at 60 degree steps,
            // make a six-pointed star: 5 * cos 30 is about 4.3, hence 17.7 and 26.3.
            p.layer(kAccent, 1.5f).line(22, 18, 22, 28).line(17.7f, 20.5f, 26.3f, 25.5f).line(17.7f, 25.5f, 26.3f, 20.5f);
        };
        for (const char* name :
             {"softroundbrush", "softroundbrush2", "roundbristlebrush", "coarseroundbrush", "webbrush",
              "bristleroundbrush", "flatbrush3", "fanbrush", "softflatbrush", "softflatbrush2", "coarseangularbrush",
              "heavyflatbrush2", "coarseangularbrush2", "heavyflatbrush", "flatbristlebrush", "flatbristlebrush2",
              "flatbristlebrush3", "angularflatbrush"}) {
            // A string of its own for each round, copied into both lambdas, so that the key stays
            // valid after the loop.
            const std::string base = name;
            a[base] = [base](Pen& p) { paintBrush(p, base); };
            // The full key, with "smudge" in front, is passed on, because paintBrush finds the
            // word there and adds the swirl.
            a["smudge" + base] = [base](Pen& p) { paintBrush(p, "smudge" + base); };
        }
        // Tools.
        a["brushselector"] = [](Pen& p) {
            p.rect(6, 6, 26, 26);
            p.layer(kAccent, 1.6f).line(9, 12, 14, 10).line(18, 12, 23, 10).line(9, 21, 14, 19).line(18, 21, 23, 19);
            p.layer(kInk, kFine).line(16, 6, 16, 26).line(6, 16, 26, 16);
        };
        a["lasttool"] = [](Pen& p) {
            p.layer(kInk).arrow(7, 12, 25, 12);
            p.layer(kAccent).arrow(25, 20, 7, 20);
        };
        a["ruler"] = [](Pen& p) {
            p.poly({4, 22, 22, 4, 28, 10, 10, 28}, true);
            p.layer(kAccent, kFine);
            // Ticks start on the upper left edge, where x + y is 26, and run 2.5 points inwards on
            // both axes: the first goes from (7, 19) to (9.5, 21.5).
            for (int i = 1; i < 6; ++i)
                p.line(4.0f + 3.0f * i, 22.0f - 3.0f * i, 6.5f + 3.0f * i, 24.5f - 3.0f * i);
        };
        a["ellipse"] = [](Pen& p) {
            p.layer(kInk);
            // An ellipse as a chain of short segments (the strokes have circles only).
            for (int i = 0; i < 48; ++i) {
                // 48 steps of 7.5 degrees close the full turn; 11 and 6.5 are the half width and
                // half height.
                const float a0 = i * kArtPi / 24, a1 = (i + 1) * kArtPi / 24;
                p.line(16 + 11 * std::cos(a0), 16 + 6.5f * std::sin(a0), 16 + 11 * std::cos(a1), 16 + 6.5f * std::sin(a1));
            }
            p.layer(kAccent, 1.6f).line(13, 16, 19, 16).line(16, 13, 16, 19).dot(5, 16).dot(27, 16);
        };
        a["frenchcurve"] = [](Pen& p) {
            p.arc(20, 22, 14.0f, 180, 270).arc(20, 22, 6.0f, 180, 270).line(6, 22, 14, 22).line(20, 8, 20, 16);
            p.layer(kAccent, 1.5f).circle(13, 15, 1.8f);
        };
        a["xsymmetry"] = [](Pen& p) {
            p.layer(kInk, kFine).dashed(16, 4, 16, 28);
            // Each arc spans 140 degrees, leaving 40 degrees open at the top and at the bottom
            // where the axis passes between the halves.
            p.layer(kAccent).arc(16, 16, 8.0f, 110, 250).arc(16, 16, 8.0f, -70, 70);
        };
        a["ysymmetry"] = [](Pen& p) {
            p.layer(kInk, kFine).dashed(4, 16, 28, 16);
            p.layer(kAccent).arc(16, 16, 8.0f, 200, 340).arc(16, 16, 8.0f, 20, 160);
        };
        a["noshapes"] = [](Pen& p) {
            p.poly({5, 20, 8, 14, 11, 12, 14, 16, 16, 21, 19, 22, 22, 17, 24, 12, 27, 11});
        };
        a["smooth"] = [](Pen& p) {
            p.layer(kSoft, kFine).poly({5, 21, 8, 15, 10, 17, 13, 11, 16, 19, 19, 14, 22, 20, 24, 13, 27, 15});
            p.layer(kAccent).arc(11, 22, 6.0f, 200, 340).arc(21, 12, 6.0f, 20, 160);
        };
        a["line"] = [](Pen& p) {
            p.line(7, 25, 25, 7);
            p.layer(kAccent, 3.5f).dot(7, 25).dot(25, 7);
        };
        a["rectangle"] = [](Pen& p) { p.rect(6, 9, 26, 23); };
        a["oval"] = [](Pen& p) { p.circle(16, 16, 9.5f); };
        a["polyline"] = [](Pen& p) {
            p.poly({5, 24, 11, 9, 19, 22, 27, 8});
            p.layer(kAccent, 3.2f).dot(5, 24).dot(11, 9).dot(19, 22).dot(27, 8);
        };
        // Colour and library windows.
        a["palette"] = [](Pen& p) {
            // Three arcs of 120 degrees, each starting where the one before ends, make up the
            // whole ring.
            p.layer({0.90f, 0.20f, 0.20f, 1}, 3.5f).arc(16, 16, 8.5f, -90, 30);
            p.layer({0.20f, 0.70f, 0.25f, 1}, 3.5f).arc(16, 16, 8.5f, 30, 150);
            p.layer({0.20f, 0.40f, 0.90f, 1}, 3.5f).arc(16, 16, 8.5f, 150, 270);
            p.layer(kInk, 1.5f).circle(16, 16, 3.0f);
        };
        a["ferlo"] = [](Pen& p) {
            p.rect(7, 6, 25, 26).line(10, 6, 10, 26);
            p.layer({0.90f, 0.35f, 0.25f, 1}, 1.5f).fill(13, 9, 22, 13);
            p.layer({0.95f, 0.75f, 0.15f, 1}, 1.5f).fill(13, 14, 22, 18);
            p.layer({0.25f, 0.50f, 0.85f, 1}, 1.5f).fill(13, 19, 22, 23);
        };
        // Lagoon forms.
        a["lagoontitles"] = [](Pen& p) { window(p, false, true, false); };
        a["nubtitles"] = [](Pen& p) { window(p, true, true, false); };
        a["lagoonfull"] = [](Pen& p) { window(p, false, false, false); };
        a["nubfull"] = [](Pen& p) { window(p, true, false, false); };
        // The entries with "left" in their key pass true for right: they show the lagoon or nub in
        // the lower right corner. The "lefthanded" entry does the same, and its arrow points to
        // that side.
        a["lagoonlefttitles"] = [](Pen& p) { window(p, false, true, true); };
        a["nublefttitles"] = [](Pen& p) { window(p, true, true, true); };
        a["lagoonleftfull"] = [](Pen& p) { window(p, false, false, true); };
        a["nubleftfull"] = [](Pen& p) { window(p, true, false, true); };
        a["lefthanded"] = [](Pen& p) { window(p, false, false, true), p.layer(kInk, 1.6f).arrow(9, 15, 19, 15, 3.0f); };
        a["righthanded"] = [](Pen& p) { window(p, false, false, false), p.layer(kInk, 1.6f).arrow(23, 15, 13, 15, 3.0f); };
        // Brush library commands.
        const auto brushSet = [](Pen& p) {
            p.poly({5, 12, 5, 26, 23, 26, 23, 12}).line(5, 12, 23, 12);
            p.layer(kInk, 1.5f).line(9, 12, 12, 5).line(14, 12, 15, 4).line(19, 12, 18, 5);
        };
        a["brushnew"] = [](Pen& p) { paintbrush(p), plus(p, 23, 22); };
        a["brushdelete"] = [](Pen& p) { paintbrush(p), p.layer(kRemove).line(19, 23, 27, 23); };
        a["brushcopy"] = [](Pen& p) {
            paintbrush(p);
            p.layer(kAccent, 1.5f).rect(18, 18, 24, 24).rect(21, 21, 27, 27);
        };
        // Captured by value for the same reason as the checker above.
        a["brushsetnew"] = [brushSet](Pen& p) { brushSet(p), plus(p, 24, 23); };
        a["brushsetdelete"] = [brushSet](Pen& p) { brushSet(p), p.layer(kRemove).line(20, 23, 28, 23); };
        a["brushsetrename"] = [brushSet](Pen& p) { brushSet(p), pencilBadge(p, 19, 29); };
        a["brushsetload"] = [brushSet](Pen& p) { brushSet(p), p.layer(kAccent).arrow(27, 6, 27, 20, 3.0f); };
        a["brushsetsave"] = [brushSet](Pen& p) { brushSet(p), p.layer(kAccent).arrow(27, 20, 27, 6, 3.0f); };
        // Blend modes.
        a["blendnormal"] = [](Pen& p) { blend(p, 0); };
        // The number selects the sign in blend: 1 a plus, 2 a diagonal cross, 3 a dot with short
        // lines above and below.
        a["blendadd"] = [](Pen& p) { blend(p, 1); };
        a["blendmultiply"] = [](Pen& p) { blend(p, 2); };
        a["blendscreen"] = [](Pen& p) { blend(p, 3); };
        return a;
    }();
    return arts;
}

bool endsWith(const std::string& s, const std::string& end)
{
    // The size is checked first, because the subtraction is unsigned and would wrap round for a
    // shorter string.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Needs no size check: compare stops at the end of a shorter string and reports it as different.
bool startsWith(const std::string& s, const std::string& start) { return s.compare(0, start.size(), start) == 0; }

} // namespace

std::string TpLineArt::key(const std::string& name)
{
    // Only a forward slash separates folders; without one the whole name is kept.
    std::string s = name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
    // The cast matters: tolower is undefined for the negative values a plain char can hold.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The extension is the outer ending, so it has to go first, or "@2x" would not be found at the
    // end.
    for (const char* end : {".png", "@2x"})
        if (endsWith(s, end))
            s.erase(s.size() - std::string(end).size());
    // Each suffix is tried once in this order. A name ending in "_toggle_over" therefore loses
    // both, while "_over_toggle" loses only its last part.
    for (const char* end : {"_over", "_pressed", "_press", "_disabled", "_mm", "_toggle"})
        if (endsWith(s, end))
            s.erase(s.size() - std::string(end).size());
    // This has to happen before the underscores are removed, since they mark a prefix. "palette_x"
    // is shortened, but a plain "palette" remains whole and finds its own entry.
    for (const char* start : {"palette_", "modeindicator_", "tool_", "mm_"})
        if (startsWith(s, start))
            s.erase(0, std::string(start).size());
    s.erase(std::remove(s.begin(), s.end(), '_'), s.end());
    // Names of one thing in the different families.
    static const std::map<std::string, std::string> same = {
        {"harderaser", "eraser"},  {"chisel", "chiselpen"},
        {"felt", "felttip"},       {"feltpen", "felttip"},    {"brushblur", "blur"},
        {"brushsharpen", "sharpen"}, {"floodfillall", "floodfillalllayers"}, {"diy", "custombrush"},
        {"lasso", "lassoselect"},  {"transformlayer", "layertransform"},  {"brusheditor", "brushselector"},
        {"coloreditor", "palette"}, {"ferlolibrary", "ferlo"}, {"layertransparencyupdate", "layertransparencylock"},
    };
    // Looked up once and not followed further, so a synonym must lead straight to a table key.
    if (const auto it = same.find(s); it != same.end())
        s = it->second;
    return s;
}

namespace {

// Each layer's box, so that a point far from a layer is answered without its strokes.
void measure(TpLineArtDrawing& drawing)
{
    for (TpArtLayer& layer : drawing.layers) {
        // Starts inside out, so the first stroke sets all four sides. A layer without strokes
        // keeps these values, and colourAt then rejects every point for it.
        layer.left = layer.top = HUGE_VALF;
        layer.right = layer.bottom = -HUGE_VALF;
        auto take = [&layer](float x0, float y0, float x1, float y1) {
            layer.left = std::min(layer.left, x0), layer.top = std::min(layer.top, y0);
            layer.right = std::max(layer.right, x1), layer.bottom = std::max(layer.bottom, y1);
        };
        // Only the centre lines are boxed; colourAt adds half the width itself.
        for (const TpStrokeSegment& s : layer.strokes.segments)
            take(std::min(s.x0, s.x1), std::min(s.y0, s.y1), std::max(s.x0, s.x1), std::max(s.y0, s.y1));
        // Takes the whole circle even for a short arc. The box may be larger than needed, but it
        // cannot cut anything off.
        for (const TpStrokeArc& a : layer.strokes.arcs)
            take(a.cx - a.r, a.cy - a.r, a.cx + a.r, a.cy + a.r);
    }
}

} // namespace

// An unknown name is no error: the drawing comes back without layers, and colourAt then gives
// alpha 0 everywhere.
TpLineArtDrawing TpLineArt::art(const std::string& name)
{
    TpLineArtDrawing drawing;
    const auto it = table().find(key(name));
    if (it != table().end()) {
        Pen pen(drawing);
        it->second(pen);
    }
    measure(drawing);
    return drawing;
}

// Falls back to a brush composed from the words in the name when the table has nothing.
// "Web_Brush3", for instance, has no entry, but gives a brush with the web mark and three bars.
TpLineArtDrawing TpLineArt::brush(const std::string& name)
{
    TpLineArtDrawing drawing = art(name);
    if (drawing.empty()) {
        Pen pen(drawing);
        paintBrush(pen, key(name));
        // Needed again, because art measured the drawing before these strokes were added.
        measure(drawing);
    }
    return drawing;
}

// The table's keys in alphabetical order, the map's own order. Synonyms are not among them.
std::vector<std::string> TpLineArt::keys()
{
    std::vector<std::string> out;
    for (const auto& entry : table())
        out.push_back(entry.first);
    return out;
}

TpPictureRgba TpLineArt::colourAt(const TpLineArtDrawing& drawing, float x, float y)
{
    // From the last layer to the first, and the first hit decides. Colours are not mixed, and a
    // point is either covered or not, so any smoothing of edges is up to the caller.
    for (auto layer = drawing.layers.rbegin(); layer != drawing.layers.rend(); ++layer) {
        // The small extra margin keeps rounding in the box test from rejecting a point right on a
        // stroke's edge, which strokeCovers should decide.
        const float reach = layer->strokes.width * 0.5f, pad = reach + 0.01f;
        if (x < layer->left - pad || x > layer->right + pad || y < layer->top - pad || y > layer->bottom + pad)
            continue;
        if (TpInterfacePictures::strokeCovers(layer->strokes, x, y, reach))
            return layer->colour;
    }
    return {0.0f, 0.0f, 0.0f, 0.0f};
}

namespace {

TpPictureRgba greyed(const TpPictureRgba& c)
{
    // Weighted by how bright each primary appears. kRemove, for example, becomes grey 0.41 with
    // alpha 0.45; a transparent colour stays transparent.
    const float grey = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    return {grey, grey, grey, c.a * 0.45f};
}

// The plate's disc, or alpha 0 outside it; null when the point is inside the rim.
const TpPictureRgba* plate(float x, float y, TpLineArt::Look look, TpPictureRgba& out)
{
    // The returned pointer serves only as a yes or no: when not null it is the address of out, and
    // when null, out has not been touched.
    const float r = std::hypot(x - TpLineArt::kBox / 2, y - TpLineArt::kBox / 2);
    if (r > 15.5f) {
        out = {0, 0, 0, 0};
        return &out;
    }
    // The rim is the ring from 14.3 to 15.5. Its colour is chosen first and greyed afterwards, so
    // a disabled plate gets a faded normal rim.
    if (r > 14.3f) {
        out = look == TpLineArt::eRollOver ? kAccent : TpPictureRgba{0.62f, 0.65f, 0.70f, 1.0f};
        if (look == TpLineArt::eDisabled)
            out = greyed(out);
        return &out;
    }
    return nullptr;
}

TpPictureRgba plateFace(TpLineArt::Look look)
{
    switch (look) {
    case TpLineArt::eRollOver: return {0.86f, 0.92f, 1.0f, 1.0f};
    case TpLineArt::ePressed: return {0.78f, 0.82f, 0.88f, 1.0f};
    // Already greyed here, which is why onPlate returns the face as it is and greys only the ink.
    case TpLineArt::eDisabled: return greyed({0.97f, 0.97f, 0.96f, 1.0f});
    default: return {0.97f, 0.97f, 0.96f, 1.0f};
    }
}

} // namespace

TpPictureRgba TpLineArt::onPlate(const TpLineArtDrawing& drawing, float x, float y, Look look)
{
    TpPictureRgba out;
    // The plate is asked first, so art that reaches the rim or beyond is cut off there.
    if (plate(x, y, look, out))
        return out;
    const TpPictureRgba ink = colourAt(drawing, x, y);
    if (ink.a <= 0.0f)
        return plateFace(look);
    return look == eDisabled ? greyed(ink) : ink;
}

TpPictureRgba TpLineArt::colourOnPlate(const TpPictureRgba& colour, float x, float y, Look look)
{
    TpPictureRgba out;
    if (plate(x, y, look, out))
        return out;
    // Distances are taken from the plate's middle, while the checker below uses x and y
    // themselves, so its squares line up with the picture's corner.
    const float dx = x - kBox / 2, dy = y - kBox / 2, r = std::hypot(dx, dy);
    TpPictureRgba c = colour;
    // From outside in: the plate's face down to 12.5, a dark ring down to 11, then the colour.
    // Only alpha 0 or less brings the checker; a half transparent colour is returned as given.
    // Squares are 4 points wide, so (13, 9) gives 3 + 2, odd and grey, and (13, 13) gives 6,
    // white. The bar runs from lower left to upper right, where dx + dy is near 0.
    if (r > 12.5f)
        c = plateFace(look);
    else if (r > 11.0f)
        c = {0.25f, 0.27f, 0.30f, 1.0f};
    else if (colour.a <= 0.0f) // transparent: a checker crossed by a red bar
        c = std::fabs(dx + dy) < 1.5f ? kRemove
            : (static_cast<int>(std::floor(x / 4.0f)) + static_cast<int>(std::floor(y / 4.0f))) % 2 ? TpPictureRgba{0.8f, 0.8f, 0.8f, 1}
                                                                                                     : kPaper;
    return look == eDisabled ? greyed(c) : c;
}

TpLineArt::Look TpLineArt::lookOf(const std::string& name)
{
    std::string s = name;
    for (const char* end : {".png", "@2x"})
        if (endsWith(s, end))
            s.erase(s.size() - std::string(end).size());
    if (endsWith(s, "_over"))
        return eRollOver;
    if (endsWith(s, "_disabled"))
        return eDisabled;
    if (endsWith(s, "_press") || endsWith(s, "_pressed"))
        return ePressed;
    // Every other ending counts as normal, including "_mm" and "_toggle", which key removes as
    // well.
    return eNormal;
}
