#pragma once
// A four-channel premultiplied image (red in the low byte, row 0 at the bottom) that can be
// drawn on with strokes, fills and text: tool outlines and value boxes, the frame-rate overlay,
// the heads-up display and the pictures of text layers. The rules (line widths, ellipse
// quantising, text placement, text-layer layout and its 4096-pixel limit) live here; the pixels
// are set by a back end that the platform supplies through the installed factory (Create).
// Without one, images are made but nothing is drawn and text measures 0 by 0.
// Reference-counted like every image. Main thread only.

#include "PaintColor.h"

#include "awReference.h"
#include "awStringIString.h"
#include "ilSPMemoryImg.h"

class LayerTextObj;

class TpDrawImage : public ilSPMemoryImg {
public:
    static const ilClassList classList; // "TpDrawImage", parent "ilSPMemoryImg"

    struct Point {
        float x = 0.0f, y = 0.0f;
    };
    struct Rect {
        float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    };
    enum TextAlignment { eAlignLeft = 0,
                         eAlignCenter = 1,
                         eAlignRight = 2 };

    using Factory = TpDrawImage* (*)(int width, int height);

    // width by height pixels of its own; contents undefined until cleared.
    TpDrawImage(int width, int height);
    ~TpDrawImage() override;

    const ilClassList* getClassId() const override { return &classList; }
    const char* getDefaultDescription() const override; // "DrawBuffer Image"

    // A zero-filled image of the installed kind (count 0, the caller's); null for a size that is
    // not positive.
    static TpDrawImage* Create(int width, int height);
    // Not owned; null goes back to images that draw nothing.
    static void sInstallFactory(Factory factory);

    // --- Drawing, between BeginDrawing and EndDrawing. Coordinates are image pixels from the
    // lower-left corner, y up; angles are degrees counter-clockwise; colours 0 to 1, not
    // premultiplied; a null stroke colour means opaque black. Widths are held to 0.5 to 100.
    // A dash pattern applies when dash is not null and dashCount is above 0.
    virtual void BeginDrawing();
    virtual void EndDrawing();
    bool isDrawing() const { return m_drawing; }
    // At least two points.
    virtual void PolyLine(int count, const Point* points, const PaintColor* colour, float width, bool closed,
                          const float* dash, int dashCount);
    // Fills with fill when given; strokes unless only a fill was given.
    virtual void Rectangle(const Rect& rect, const PaintColor* stroke, const PaintColor* fill, float width,
                           const float* dash, int dashCount);
    // An ellipse of radius in x and radius * aspect (at most 1) in y, turned by angle: angles
    // below 0 or above 360 count as 0, and those between 90 and 180 turn by 180 more.
    virtual void Circle(float cx, float cy, float radius, float aspect, float angle, const PaintColor* stroke,
                        const PaintColor* fill, float width, const float* dash, int dashCount);
    // The text's typographic box, without drawing: (0, 0, width, height).
    virtual Rect MeasureText(const awString::IString& text, float size, const awString::IString* font);
    virtual void Text(const awString::IString& text, float x, float y, float size, const PaintColor* colour,
                      TextAlignment alignment, const awString::IString* font, Rect* measure);
    // Left aligned and unmeasured, (x, y) is the text's baseline origin; otherwise the text's box
    // is placed with its lower-left corner at (x, y), moved left by half or all its width when
    // centred or right aligned. With measure given, measure receives that box and nothing is
    // drawn. A size that is not finite and positive measures and draws nothing. Font: a family
    // name (null: the default face).
    virtual void TextWithTraits(const awString::IString& text, float x, float y, float size, const PaintColor* colour,
                                TextAlignment alignment, const awString::IString* font, Rect* measure, bool bold,
                                bool italic, bool underline, bool strikethrough, float unused);
    // first = -1, second = the descent the layout allows for (0.3 size).
    virtual void GetFontInformation(float& first, float& second, const awString::IString* font, float size, bool,
                                    bool, bool, bool);

    // Fills the rectangle (cut to the image) with the packed colour.
    void fillTile(int x, int y, int width, int height, const PaintColor& colour);

    // A value box: the text right-aligned in a light box with a dark frame, at scale * 18 px.
    // image null: a new image of ceil(text width) + 23 by ceil(text height) + 8; otherwise the
    // image is redrawn at its size. Returns the image drawn (count 0 when new).
    static TpDrawImage* updateTextOverlayImage(TpDrawImage* image, const awString::IString& text, float scale);
    static TpDrawImage* updateTextOverlayImage(TpDrawImage* image, const awString::IString& text, float size,
                                               TextAlignment alignment);

    // Lays out a text layer's runs at the resolution of its larger scale (at least 1), within
    // 4096 pixels a side, and reports the size of the drawn pixels. image (may be null)
    // receives the picture trimmed to them (a reference for the caller), scale the resolution
    // used. A text that draws nothing reports the laid-out size and gives no image.
    static void GetTextSize(const LayerTextObj* text, float& width, float& height, aw::Reference<TpDrawImage>* image,
                            float* scale);
    // Renders the text layer with that engine handle into the layer's image; a layer without
    // text gets a transparent image of the canvas size. False when nothing could be rendered.
    static bool RenderText(void* layer);
    // A copy of image scaled by (scaleX, scaleY) and turned by angle (radians) about (centreX,
    // centreY), in a box enclosing the result plus one pixel each way, filled with the image's
    // fill; offsetX, offsetY receive the box's corner. Null when a side would exceed 4096.
    static aw::Reference<ilSPMemoryImg> Transform(ilSPMemoryImg* image, float scaleX, float scaleY, float angle,
                                                  float centreX, float centreY, int& offsetX, int& offsetY,
                                                  FilterMethod minFilter, FilterMethod magFilter);
    // The box enclosing the rectangle (origin, size) scaled per axis and turned by angle
    // (radians) about centre: its smallest corner and its size.
    static void getTargetSizeAndOffset(const Point& origin, const Point& size, const Point& scale, float angle,
                                       const Point& centre, Point& offset, Point& targetSize);

    // The largest side a text picture or a transform result may have.
    static constexpr int kMaxSide = 4096;

    // --- The back end. Called only while the image has pixels; coordinates and angles as
    // above, the values already held to the rules. The defaults draw nothing.
    struct Stroke {
        PaintColor colour;
        float width = 1.0f;
        const float* dash = nullptr;
        int dashCount = 0;
    };
    struct TextStyle {
        const awString::IString* font = nullptr;
        float size = 0.0f;
        bool bold = false, italic = false, underline = false, strikethrough = false;
    };

protected:
    // Whether strokes, fills and text can be drawn now (a context exists).
    virtual bool backendCanDraw() const { return false; }
    virtual void backendBegin() {}
    virtual void backendEnd() {}
    virtual void backendPolyLine(const Point* /*points*/, int /*count*/, bool /*closed*/, const Stroke&) {}
    virtual void backendRectangle(const Rect&, const PaintColor* /*fill*/, const Stroke*) {}
    // radius already in tenths of a pixel, aspect in hundredths, angle in tenths of a degree;
    // aspect 1 means unturned.
    virtual void backendEllipse(float /*cx*/, float /*cy*/, float /*radius*/, float /*aspect*/, float /*angle*/,
                                const PaintColor* /*fill*/, const Stroke*) {}
    // The typographic box about the baseline origin: left, bottom (below the baseline, so
    // usually negative), right and top. False when the text cannot be measured.
    virtual bool backendTextBox(const awString::IString&, const TextStyle&, float& /*left*/, float& /*bottom*/,
                                float& /*right*/, float& /*top*/)
    {
        return false;
    }
    virtual void backendText(const awString::IString&, float /*x*/, float /*y*/, const TextStyle&, const PaintColor&) {}

private:
    bool hasPixels();
    bool m_drawing = false;
};
