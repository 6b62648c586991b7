/*
 * Draws lines, shapes and text into a four-channel memory image through back-end hooks, and turns
 * text layers into pictures. Drawing goes between BeginDrawing and EndDrawing, which flip the rows
 * for the back end and back again; the public calls bring odd widths, sizes and angles into range
 * before a hook sees them. RenderText has GetTextSize lay out, draw and trim the text at a raised
 * resolution, then uses Transform for the scale and rotation still to be applied and hands the
 * result to PaintCore. An installed factory decides which class Create makes.
 */
#include "TpDrawImage.h"

#include "LayerTextObj.h"
#include "PaintManager.h"
#include "TpColor.h"
#include "TxtStyle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

const ilClassList TpDrawImage::classList = {"TpDrawImage", &ilSPMemoryImg::classList};

namespace {
TpDrawImage::Factory s_drawImageFactory = nullptr;

const PaintColor kOpaqueBlack{0.0f, 0.0f, 0.0f, 1.0f};

float clampedLineWidth(float width)
{
    // Not a number reads as the thinnest line rather than reaching the back end.
    return std::isnan(width) ? 0.5f : std::clamp(width, 0.5f, 100.0f);
}

bool usableTextSize(float size) { return std::isfinite(size) && size > 0.0f; }

// One piece of a text layer's run within one line.
struct TextPiece {
    std::string text; // UTF-8, without line breaks
    const TxtStyle* style = nullptr;
};
using TextLine = std::vector<TextPiece>;

// The runs cut at their line breaks. A break ends its line; text after the last break starts
// another one, so a text ending in a break has no empty line after it.
std::vector<TextLine> splitIntoLines(const LayerTextObj& text)
{
    // There is at least one line, which stays empty when no run has a style.
    std::vector<TextLine> lines(1);
    for (int i = 0; i < text.getRunCount(); ++i) {
        const char* run = text.getTextString(i);
        const TxtStyle* style = text.getTextStyle(i);
        if (!style)
            continue;
        std::string rest = run ? run : "";
        bool placed = false;
        for (;;) {
            const std::size_t cut = rest.find('\n');
            if (cut == std::string::npos) {
                // An empty run still leaves a piece, so that its style can give the line a height.
                if (!rest.empty() || !placed)
                    lines.back().push_back({rest, style});
                break;
            }
            // A run of a, two breaks and b gives three lines; the piece on the middle one has no
            // text but keeps its style for measuring.
            lines.back().push_back({rest.substr(0, cut), style});
            rest.erase(0, cut + 1);
            placed = true;
            if (rest.empty())
                break;
            lines.emplace_back();
        }
    }
    return lines;
}

awString::IString wide(const std::string& utf8) { return awString::IString(utf8.c_str(), awString::eUTF8); }

// The smallest box holding every pixel that is not transparent black; empty for none.
ilTile drawnBounds(ilSPMemoryImg& image)
{
    const int w = image.getWidth(), h = image.getHeight();
    const auto* pixels = static_cast<const std::uint32_t*>(image.getDataPtr());
    // The box starts inside out, so the first drawn pixel sets all four sides; maxX still at -1
    // means none was found.
    int minX = w, minY = h, maxX = -1, maxY = -1;
    for (int y = 0; pixels && y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (pixels[static_cast<std::size_t>(y) * w + x]) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    if (maxX < 0)
        return ilTile(0, 0, 0, 0, 0, 0);
    // Both ends are counted: columns 3 to 7 give a width of 5.
    return ilTile(minX, minY, 0, maxX - minX + 1, maxY - minY + 1, 1);
}
} // namespace

// Negative sides become 0; hasPixels then keeps lines, shapes and text from reaching the back end.
TpDrawImage::TpDrawImage(int width, int height)
    : ilSPMemoryImg(ilSize(std::max(width, 0), std::max(height, 0), 1, 4), ilUChar, ilInterleaved)
{
}

TpDrawImage::~TpDrawImage() = default;

const char* TpDrawImage::getDefaultDescription() const { return "DrawBuffer Image"; }

// Answers null for an empty size, so callers must check. The pointer is bare: the callers here put
// it into an aw::Reference or, as updateTextOverlayImage does, hand it on.
TpDrawImage* TpDrawImage::Create(int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    TpDrawImage* image = s_drawImageFactory ? s_drawImageFactory(width, height) : new TpDrawImage(width, height);
    // Cleared to transparent black, the value drawnBounds takes for undrawn. The cast comes first
    // so that the byte count is worked out in size_t.
    if (image && image->getDataPtr())
        std::memset(image->getDataPtr(), 0, static_cast<std::size_t>(width) * height * 4u);
    return image;
}

void TpDrawImage::sInstallFactory(Factory factory) { s_drawImageFactory = factory; }

bool TpDrawImage::hasPixels() { return getDataPtr() && getWidth() > 0 && getHeight() > 0; }

void TpDrawImage::BeginDrawing()
{
    // Pairs do not nest: a second Begin is ignored and the first End closes the drawing. Flipping
    // again here would turn the rows back under the back end.
    if (m_drawing || !hasPixels())
        return;
    // The back end draws over rows top down; the flip is undone by EndDrawing, so the bytes
    // come back exactly when nothing was drawn.
    VerticalFlip();
    m_drawing = true;
    backendBegin();
}

void TpDrawImage::EndDrawing()
{
    if (!m_drawing)
        return;
    // The back end finishes before the rows are flipped, since until then it counts on the
    // top-down order.
    backendEnd();
    m_drawing = false;
    VerticalFlip();
}

void TpDrawImage::PolyLine(int count, const Point* points, const PaintColor* colour, float width, bool closed,
                           const float* dash, int dashCount)
{
    if (count < 2 || !points || !hasPixels() || !backendCanDraw())
        return;
    // Pointer and count agree: if either is missing the back end gets null and 0, so no dashes.
    const Stroke stroke{colour ? *colour : kOpaqueBlack, clampedLineWidth(width), dashCount > 0 ? dash : nullptr,
                        dash ? std::max(dashCount, 0) : 0};
    backendPolyLine(points, count, closed, stroke);
}

void TpDrawImage::Rectangle(const Rect& rect, const PaintColor* stroke, const PaintColor* fill, float width,
                            const float* dash, int dashCount)
{
    if (!hasPixels() || !backendCanDraw())
        return;
    const Stroke line{stroke ? *stroke : kOpaqueBlack, clampedLineWidth(width), dashCount > 0 ? dash : nullptr,
                      dash ? std::max(dashCount, 0) : 0};
    // A fill without a stroke colour draws no outline; with neither colour the outline is drawn in
    // black.
    backendRectangle(rect, fill, fill && !stroke ? nullptr : &line);
}

void TpDrawImage::Circle(float cx, float cy, float radius, float aspect, float angle, const PaintColor* stroke,
                         const PaintColor* fill, float width, const float* dash, int dashCount)
{
    if (!hasPixels() || !backendCanDraw())
        return;
    // Written as a negation so that NaN becomes 0 too; 400 also becomes 0 rather than 40.
    if (!(angle >= 0.0f && angle <= 360.0f))
        angle = 0.0f;
    // An ellipse looks the same after half a turn, so 120 degrees may go on as 300.
    if (angle > 90.0f && angle < 180.0f)
        angle += 180.0f;
    aspect = std::min(aspect, 1.0f);
    float a = std::trunc(aspect * 100.0f) / 100.0f;
    // Zero, negative and NaN aspects all draw a circle, while 0.756 was cut to 0.75 above.
    if (!(aspect >= 0.01f))
        a = 1.0f;
    const float tenthsAngle = std::trunc(angle * 10.0f) / 10.0f;
    // Cut to tenths, then held in range: 10.37 becomes 10.3, 0 becomes 0.25 and 5000 becomes 2048.
    const float r = std::isnan(radius) ? 0.25f : std::clamp(std::trunc(radius * 10.0f) / 10.0f, 0.25f, 2048.0f);
    const Stroke line{stroke ? *stroke : kOpaqueBlack, clampedLineWidth(width), dashCount > 0 ? dash : nullptr,
                      dash ? std::max(dashCount, 0) : 0};
    // Only an a of 1 passes, as the next hundredth down is 0.99; a circle has no direction, so its
    // angle is dropped.
    const bool unturned = a > 0.999f;
    backendEllipse(cx, cy, r, unturned ? 1.0f : a, unturned ? 0.0f : tenthsAngle, fill,
                   fill && !stroke ? nullptr : &line);
}

TpDrawImage::Rect TpDrawImage::MeasureText(const awString::IString& text, float size, const awString::IString* font)
{
    Rect measure;
    // A measure pointer makes TextWithTraits return before it draws, so no colour is needed. The
    // image still needs pixels, or the box stays at its default.
    TextWithTraits(text, 0.0f, 0.0f, size, nullptr, eAlignLeft, font, &measure, false, false, false, false, 0.0f);
    return measure;
}

void TpDrawImage::Text(const awString::IString& text, float x, float y, float size, const PaintColor* colour,
                       TextAlignment alignment, const awString::IString* font, Rect* measure)
{
    TextWithTraits(text, x, y, size, colour, alignment, font, measure, false, false, false, false, 0.0f);
}

void TpDrawImage::TextWithTraits(const awString::IString& text, float x, float y, float size,
                                 const PaintColor* colour, TextAlignment alignment, const awString::IString* font,
                                 Rect* measure, bool bold, bool italic, bool underline, bool strikethrough, float)
{
    // Set first, so that each early return leaves a default box and not the caller's old values.
    if (measure)
        *measure = Rect{};
    // A size read from a file may be anything: one that is not finite and positive (NaN fails
    // every comparison, so it must be caught here) sizes nothing.
    if (text.length() == 0 || !usableTextSize(size) || !hasPixels())
        return;
    const TextStyle style{font, std::min(size, 32767.0f), bold, italic, underline, strikethrough};
    // Plain left-aligned drawing skips the box and hands x and y to the back end as given.
    if (alignment != eAlignLeft || measure) {
        float left = 0.0f, bottom = 0.0f, right = 0.0f, top = 0.0f;
        if (!backendTextBox(text, style, left, bottom, right, top))
            return;
        const float width = right - left;
        // With a box 40 wide and x = 100, centred text starts at 80 and right-aligned text at 60.
        if (alignment == eAlignCenter)
            x -= width * 0.5f;
        else if (alignment == eAlignRight)
            x -= width;
        if (measure) {
            *measure = Rect{x, y, width, top - bottom};
            return;
        }
        // Moves the text so that its box, not its origin, has its lower left corner at (x, y): a
        // box reaching 3 below the origin lifts y by 3.
        y -= bottom;
        x -= left;
    }
    if (backendCanDraw())
        backendText(text, x, y, style, colour ? *colour : kOpaqueBlack);
}

// Works from the size alone, whatever the font: size 20 gives -1 and 6. GetTextSize uses the
// second value as the descent.
void TpDrawImage::GetFontInformation(float& first, float& second, const awString::IString*, float size, bool, bool,
                                     bool, bool)
{
    first = -1.0f;
    second = 0.3f * size;
}

// Goes through the image's own fill and not the back end, so it needs no BeginDrawing.
void TpDrawImage::fillTile(int x, int y, int width, int height, const PaintColor& colour)
{
    const std::uint32_t packed = TpColor::GetPacked(colour);
    (void)fillTile3D_(x, y, width, height, &packed);
}

TpDrawImage* TpDrawImage::updateTextOverlayImage(TpDrawImage* image, const awString::IString& text, float scale)
{
    return updateTextOverlayImage(image, text, scale * 18.0f, eAlignRight);
}

// Reuses the image given at its present size, or makes one that fits the text. The caller gets the
// same pointer back or a new one; null comes back only when creating an image failed.
TpDrawImage* TpDrawImage::updateTextOverlayImage(TpDrawImage* image, const awString::IString& text, float size,
                                                 TextAlignment alignment)
{
    static const awString::IString kFont(L"Arial");
    if (!image) {
        // Only there to measure with, as TextWithTraits does nothing on an image without pixels.
        aw::Reference<TpDrawImage> scratch = Create(32, 32);
        if (!scratch)
            return nullptr;
        const Rect box = scratch->MeasureText(text, size, &kFont);
        // A box of 50.2 by 14.5 gives an image of 74 by 23, which leaves room for the frame and
        // the margins.
        image = Create(static_cast<int>(std::ceil(box.width)) + 23, static_cast<int>(std::ceil(box.height)) + 8);
        if (!image)
            return nullptr;
    }
    const int w = image->getWidth(), h = image->getHeight();
    // Wipes what an earlier call drew into a reused image.
    image->fillTile(0, 0, w, h, PaintColor{});
    image->BeginDrawing();
    const PaintColor boxFill{222.0f / 255.0f, 230.0f / 255.0f, 235.0f / 255.0f, 1.0f};
    const PaintColor frame{92.0f / 255.0f, 103.0f / 255.0f, 109.0f / 255.0f, 1.0f};
    image->Rectangle(Rect{1.0f, 1.0f, w - 2.0f, h - 2.0f}, &frame, &boxFill, 1.0f, nullptr, 0);
    // x is the right edge less 4, so right-aligned text ends just inside the frame.
    image->Text(text, w - 4.0f, 4.0f, size, &frame, alignment, &kFont, nullptr);
    image->EndDrawing();
    return image;
}

// Lays the text out twice: a first pass measures each line at resolution s to size the picture, a
// second draws it at sPrime. It then trims the picture to the drawn pixels, so width and height
// are in picture pixels at the resolution given in scale. A null text leaves size 0, no picture
// and scale 1.
void TpDrawImage::GetTextSize(const LayerTextObj* text, float& width, float& height,
                              aw::Reference<TpDrawImage>* image, float* scale)
{
    width = height = 0.0f;
    if (image)
        *image = nullptr;
    if (scale)
        *scale = 1.0f;
    if (!text)
        return;
    float scaleX = 1.0f, scaleY = 1.0f;
    text->getScales(scaleX, scaleY);
    // The larger scale, but at least 1, so that enlarged text is drawn big rather than stretched:
    // scales 3 and 2 give s = 3. A scale that is not finite is passed over.
    float s = 1.0f;
    if (std::isfinite(scaleX))
        s = std::max(s, scaleX);
    if (std::isfinite(scaleY))
        s = std::max(s, scaleY);

    const std::vector<TextLine> lines = splitIntoLines(*text);
    aw::Reference<TpDrawImage> scratch = Create(10, 10);
    if (!scratch)
        return;
    struct LineMetrics {
        float width = 0.0f, height = 10.0f, descent = 0.0f;
    };
    // Kept per line because the drawing pass needs the heights and descents again, after the
    // picture's size is known.
    std::vector<LineMetrics> metrics(lines.size());
    static const awString::IString kSample(L"Mj|(\n");
    const auto fontOf = [](const TxtStyle* style) { return awString::IString(style->fontName, awString::eUTF8); };
    float totalWidth = 0.0f, totalHeight = 0.0f;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        LineMetrics& m = metrics[l];
        float tallest = 0.0f;
        for (const TextPiece& piece : lines[l]) {
            const TxtStyle& st = *piece.style;
            const awString::IString font = fontOf(&st);
            const PaintColor colour{st.color[0], st.color[1], st.color[2], st.color[3]};
            Rect box;
            // An empty piece is measured with the sample text, so a blank line is as high as its
            // font asks.
            scratch->TextWithTraits(piece.text.empty() ? kSample : wide(piece.text), 0.0f, 0.0f, st.size * s, &colour,
                                    eAlignLeft, &font, &box, st.bold, st.italic, st.underline, st.strikethrough, 0.0f);
            float first = 0.0f, descent = 0.0f;
            scratch->GetFontInformation(first, descent, &font, st.size * s, st.bold, st.italic, st.underline,
                                        st.strikethrough);
            m.width += box.width;
            // A box 20 high counts as 30 here and makes a line of 40 below.
            tallest = std::max(tallest, box.height + 10.0f);
            // An infinite text size would give an infinite descent and push y out of the picture.
            if (std::isfinite(descent))
                m.descent = std::max(m.descent, descent);
        }
        m.height = lines[l].empty() ? 10.0f : tallest + 10.0f;
        totalWidth = std::max(totalWidth, m.width);
        totalHeight += m.height;
    }

    // Within kMaxSide a side: at a raised resolution the other side and the resolution shrink
    // with it, at resolution 1 the picture is cut.
    float sPrime = s;
    float w = totalWidth, h = totalHeight;
    // At sPrime 3 a width of twice kMaxSide halves h and brings sPrime to 1.5. The height test
    // below works on these reduced values and may reduce w in turn.
    if (w > kMaxSide) {
        if (sPrime > 1.0f) {
            h *= kMaxSide / w;
            sPrime *= kMaxSide / w;
        }
        w = kMaxSide;
    }
    if (h > kMaxSide) {
        if (sPrime > 1.0f) {
            w *= kMaxSide / h;
            sPrime *= kMaxSide / h;
        }
        h = kMaxSide;
    }
    if (scale)
        *scale = sPrime;
    aw::Reference<TpDrawImage> picture = Create(static_cast<int>(w), static_cast<int>(h));
    if (!picture)
        return;
    picture->BeginDrawing();
    // The metrics were taken at s and the picture is drawn at sPrime; r converts between them.
    const float r = sPrime / s;
    float y = static_cast<float>(picture->getHeight());
    for (std::size_t l = 0; l < lines.size(); ++l) {
        // Rows count from the bottom, so y starts at the picture's height and goes down. With two
        // lines of height 40 and descent 6 at r = 1, y runs from 80 to 56 and then 32.
        y = y - r * metrics[l].height + r * metrics[l].descent + 10.0f * r;
        float x = 0.0f;
        for (const TextPiece& piece : lines[l]) {
            if (piece.text.empty())
                continue;
            const TxtStyle& st = *piece.style;
            const awString::IString font = fontOf(&st);
            const awString::IString runText = wide(piece.text);
            const PaintColor colour{st.color[0], st.color[1], st.color[2], st.color[3]};
            picture->TextWithTraits(runText, x, y, st.size * sPrime, &colour, eAlignLeft, &font, nullptr, st.bold,
                                    st.italic, st.underline, st.strikethrough, 0.0f);
            // A call with a box only measures, hence the second call. It measures at sPrime, so x
            // advances by the width at the size just drawn.
            Rect box;
            picture->TextWithTraits(runText, x, y, st.size * sPrime, &colour, eAlignLeft, &font, &box, st.bold,
                                    st.italic, st.underline, st.strikethrough, 0.0f);
            x += box.width;
        }
    }
    picture->EndDrawing();

    // Read after EndDrawing, when the rows are back in the image's own order.
    const ilTile drawn = drawnBounds(*picture);
    if (drawn.nx <= 0 || drawn.ny <= 0) {
        // Nothing visible (a text of line breaks only): the laid-out size, no picture.
        width = w;
        height = h;
        return;
    }
    width = static_cast<float>(drawn.nx);
    height = static_cast<float>(drawn.ny);
    if (!image)
        return;
    aw::Reference<TpDrawImage> trimmed = Create(drawn.nx, drawn.ny);
    if (!trimmed)
        return;
    // The rows of the two pictures can differ in length, so each is copied on its own, starting at
    // the drawn box's corner.
    const auto* from = static_cast<const std::uint32_t*>(picture->getDataPtr());
    auto* to = static_cast<std::uint32_t*>(trimmed->getDataPtr());
    for (int row = 0; row < drawn.ny; ++row)
        std::memcpy(to + static_cast<std::size_t>(row) * drawn.nx,
                    from + static_cast<std::size_t>(drawn.y + row) * picture->getWidth() + drawn.x,
                    static_cast<std::size_t>(drawn.nx) * 4u);
    *image = trimmed;
}

// Draws a text layer's text anew and replaces the layer's image. A layer without a text object
// gets a blank image of the canvas size. On false the layer's image has not been replaced, which
// is also the outcome for text with nothing visible, as GetTextSize then gives no picture.
bool TpDrawImage::RenderText(void* layer)
{
    if (!layer)
        return false;
    LayerTextObj* text = PaintCore.GetLayerTextObject(layer);
    if (!text) {
        int x = 0, y = 0, w = 0, h = 0;
        PaintCore.GetCanvasBounds(x, y, w, h, PaintManager::kCurrentSlot);
        aw::Reference<TpDrawImage> blank = Create(w, h);
        if (!blank)
            return false;
        PaintCore.ReplaceLayerImage(blank.get(), layer, PaintManager::kCurrentSlot);
        return true;
    }
    float width = 0.0f, height = 0.0f, sPrime = 1.0f;
    aw::Reference<TpDrawImage> picture;
    GetTextSize(text, width, height, &picture, &sPrime);
    if (!picture)
        return false;
    float scaleX = 1.0f, scaleY = 1.0f;
    text->getScales(scaleX, scaleY);
    // The picture already holds sPrime of the enlargement, so that much comes off: scales 3 and 2
    // at sPrime 3 leave 1 and 0.667; at a reduced sPrime of 1.5 they leave 2 and 1.333.
    scaleX /= sPrime;
    scaleY /= sPrime;
    const float rotation = text->getRotation();
    // A scale equal to sPrime divides to exactly 1, so evenly scaled, unturned text skips the
    // resampling.
    if (scaleX != 1.0f || scaleY != 1.0f || rotation != 0.0f) {
        int offsetX = 0, offsetY = 0;
        // Radians, as the transform tool stores them, the layer's place is worked out and the
        // layered TIFF keeps them: the text turns about the middle of its picture, which the
        // layer's place puts on the pivot.
        aw::Reference<ilSPMemoryImg> turned =
            Transform(picture.get(), scaleX, scaleY, rotation, picture->getWidth() * 0.5f,
                      picture->getHeight() * 0.5f, offsetX, offsetY, eFilterBilinear, eFilterBilinear);
        if (!turned)
            return false;
        PaintCore.ReplaceLayerImage(turned.get(), layer, PaintManager::kCurrentSlot);
        return true;
    }
    PaintCore.ReplaceLayerImage(picture.get(), layer, PaintManager::kCurrentSlot);
    return true;
}

// Resamples image, scaled and turned about the centre, into a new buffer sized for the result; the
// angle is in radians. The image's own scale and rotation carry the settings to getScaleTile and
// are set to 1, 1 and 0 at the end, while the filters stay as set here. A refused size gives null
// with both offsets 0, before the image is changed.
aw::Reference<ilSPMemoryImg> TpDrawImage::Transform(ilSPMemoryImg* image, float scaleX, float scaleY, float angle,
                                                    float centreX, float centreY, int& offsetX, int& offsetY,
                                                    FilterMethod minFilter, FilterMethod magFilter)
{
    offsetX = offsetY = 0;
    if (!image || image->getWidth() <= 0 || image->getHeight() <= 0)
        return nullptr;
    Point offset, target;
    getTargetSizeAndOffset(Point{0.0f, 0.0f},
                           Point{static_cast<float>(image->getWidth()), static_cast<float>(image->getHeight())},
                           Point{scaleX, scaleY}, angle, Point{centreX, centreY}, offset, target);
    // The extra pixel keeps a fractional edge when the size is cut to whole pixels: 100.4 becomes
    // 101.
    const float targetW = target.x + 1.0f, targetH = target.y + 1.0f;
    // Written as the negation so that a size that is not a number is refused too.
    if (!(targetW <= kMaxSide && targetH <= kMaxSide && targetW >= 1.0f && targetH >= 1.0f))
        return nullptr;
    // Cut toward zero: -3.7 gives -3.
    offsetX = static_cast<int>(offset.x);
    offsetY = static_cast<int>(offset.y);
    (void)image->SetScaleAndRotation(scaleX, scaleY, static_cast<float>(angle * 180.0 / 3.14159265358979323846),
                                     centreX, centreY);
    image->setMinFilter(minFilter);
    image->setMagFilter(magFilter);
    const int w = static_cast<int>(targetW), h = static_cast<int>(targetH);
    const int channels = image->getNumChans();
    aw::Reference<ilSPMemoryImg> result = new ilSPMemoryImg(ilSize(w, h, 1, channels), ilUChar, ilInterleaved);
    // A turned picture leaves corners of the buffer uncovered; they show the image's fill value.
    const ilPixel& fill = image->getFill();
    (void)result->fillTile3D(0, 0, 0, w, h, 1, fill.getData());
    // The whole turned box lands in a buffer of its size when read at origin (0, 0).
    (void)image->getScaleTile(0.0f, 0.0f, static_cast<float>(image->getWidth()),
                              static_cast<float>(image->getHeight()), result->getDataPtr(), 0, 0, w, h);
    (void)image->SetScaleAndRotation(1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    return result;
}

// Scales and turns the four corners about centre and takes the box around them; offset is the
// box's smallest x and y. A 100 by 20 picture turned a quarter about (50, 10) at scale 1 gives
// offset (40, -40) and size 20 by 100.
void TpDrawImage::getTargetSizeAndOffset(const Point& origin, const Point& size, const Point& scale, float angle,
                                         const Point& centre, Point& offset, Point& targetSize)
{
    // Through degrees in single precision, as the resampler takes its angle.
    const float degrees = static_cast<float>(angle * 180.0 / 3.14159265358979323846);
    const double theta = degrees * 3.14159265358979323846 / 180.0;
    const double cs = std::cos(theta), sn = std::sin(theta);
    const Point corners[4] = {origin,
                              {origin.x + size.x, origin.y},
                              {origin.x, origin.y + size.y},
                              {origin.x + size.x, origin.y + size.y}};
    // Corner 0 sets all four bounds, so these zeros do not pull the origin into the box.
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        const double dx = scale.x * (corners[i].x - centre.x), dy = scale.y * (corners[i].y - centre.y);
        const double x = dx * cs - dy * sn + centre.x, y = dx * sn + dy * cs + centre.y;
        if (i == 0 || x < minX)
            minX = x;
        if (i == 0 || y < minY)
            minY = y;
        if (i == 0 || x > maxX)
            maxX = x;
        if (i == 0 || y > maxY)
            maxY = y;
    }
    offset = Point{static_cast<float>(minX), static_cast<float>(minY)};
    targetSize = Point{static_cast<float>(maxX - minX), static_cast<float>(maxY - minY)};
}
