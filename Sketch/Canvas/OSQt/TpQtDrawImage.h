#pragma once
// The draw image's back end on QPainter (antialiased strokes, fills and text). Between
// BeginDrawing and EndDrawing the image's rows run top down, as a QImage's
// (Format_RGBA8888_Premultiplied over the same bytes); the painter maps the image's y-up
// coordinates onto them, keeps glyphs upright and turns angles counter-clockwise. Fonts are
// found by family name through fontconfig, else the default face; sizes are pixels.
// sInstall() makes it the kind TpDrawImage::Create makes; it needs a QGuiApplication.
// Main thread only.

#include "TpDrawImage.h"

#include <memory>

class TpQtDrawImage final : public TpDrawImage {
public:
    TpQtDrawImage(int width, int height);
    ~TpQtDrawImage() override;

    static void sInstall();

protected:
    bool backendCanDraw() const override;
    void backendBegin() override;
    void backendEnd() override;
    void backendPolyLine(const Point* points, int count, bool closed, const Stroke& stroke) override;
    void backendRectangle(const Rect& rect, const PaintColor* fill, const Stroke* stroke) override;
    void backendEllipse(float cx, float cy, float radius, float aspect, float angle, const PaintColor* fill,
                        const Stroke* stroke) override;
    bool backendTextBox(const awString::IString& text, const TextStyle& style, float& left, float& bottom,
                        float& right, float& top) override;
    void backendText(const awString::IString& text, float x, float y, const TextStyle& style,
                     const PaintColor& colour) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
