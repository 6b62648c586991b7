/*
 * Turns each back end call of a draw image into a Call record, so tests can check what the base
 * class decided without any real rendering. The public drawing methods of the base class apply
 * their rules and then reach the protected overrides here, which append to one list in call order.
 * That list also holds the begin and end of a drawing, so indices into it count from the begin
 * record unless a test clears it first. Text measuring gives an answer but leaves no record.
 */
#pragma once
// A draw image whose back end records every call and measures text as fixed cells: each
// character is size / 2 wide, the box reaches size * 0.8 above the baseline and size * 0.2 below.
// install() makes it the kind TpDrawImage::Create makes until the object goes.

#include "TpDrawImage.h"

#include <string>
#include <vector>

class RecordingDrawImage final : public TpDrawImage {
public:
    // One record type serves all kinds; fields that a kind does not set keep their defaults.
    struct Call {
        std::string kind; // "begin", "end", "polyline", "rectangle", "ellipse", "text"
        bool filled = false, stroked = false;
        PaintColor strokeColour;
        float width = 0.0f;
        int dashCount = 0;
        float x = 0.0f, y = 0.0f, radius = 0.0f, aspect = 0.0f, angle = 0.0f;
        std::vector<Point> points;
        std::string text;
    };

    RecordingDrawImage(int width, int height) : TpDrawImage(width, height) {}
    std::vector<Call> calls;

    // While it lives, Create makes recording images.
    struct Installed {
        // Installations do not nest: the destructor installs null, not the factory that was there
        // before.
        Installed()
        {
            TpDrawImage::sInstallFactory([](int w, int h) -> TpDrawImage* { return new RecordingDrawImage(w, h); });
        }
        ~Installed() { TpDrawImage::sInstallFactory(nullptr); }
    };

protected:
    // There is no device that could be lacking, so the back end is ready exactly while a drawing
    // is open.
    bool backendCanDraw() const override { return isDrawing(); }
    void backendBegin() override { calls.push_back(named("begin")); }
    void backendEnd() override { calls.push_back(named("end")); }
    // The points are copied, since the record outlives the caller's array. The unnamed flag is not
    // recorded.
    void backendPolyLine(const Point* points, int count, bool, const Stroke& stroke) override
    {
        Call c = strokeCall("polyline", &stroke);
        c.points.assign(points, points + count);
        calls.push_back(c);
    }
    // Keeps the rectangle's corner and whether it had a fill, but neither its size nor the fill
    // colour.
    void backendRectangle(const Rect& rect, const PaintColor* fill, const Stroke* stroke) override
    {
        Call c = strokeCall("rectangle", stroke);
        c.filled = fill != nullptr;
        c.x = rect.x;
        c.y = rect.y;
        calls.push_back(c);
    }
    void backendEllipse(float cx, float cy, float radius, float aspect, float angle, const PaintColor* fill,
                        const Stroke* stroke) override
    {
        Call c = strokeCall("ellipse", stroke);
        c.filled = fill != nullptr;
        c.x = cx;
        c.y = cy;
        c.radius = radius;
        c.aspect = aspect;
        c.angle = angle;
        calls.push_back(c);
    }
    bool backendTextBox(const awString::IString& text, const TextStyle& style, float& left, float& bottom, float& right,
                        float& top) override
    {
        // The box is relative to the text's origin on the baseline. For four characters at size 10
        // it runs from 0 to 20 across and from -2 to 8 upwards.
        left = 0.0f;
        right = text.length() * style.size * 0.5f;
        bottom = -0.2f * style.size;
        top = 0.8f * style.size;
        return true;
    }
    void backendText(const awString::IString& text, float x, float y, const TextStyle&, const PaintColor&) override
    {
        Call c = named("text");
        c.x = x;
        c.y = y;
        c.text = text.asUTF8();
        calls.push_back(c);
    }

private:
    static Call named(const char* kind)
    {
        Call c;
        c.kind = kind;
        return c;
    }
    // A null stroke is allowed: it leaves stroked false, with width and dash count at 0.
    static Call strokeCall(const char* kind, const Stroke* stroke)
    {
        Call c = named(kind);
        c.stroked = stroke != nullptr;
        if (stroke) {
            c.strokeColour = stroke->colour;
            c.width = stroke->width;
            // A count without a dash array is recorded as no dashes.
            c.dashCount = stroke->dash ? stroke->dashCount : 0;
        }
        return c;
    }
};
