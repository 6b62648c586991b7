#pragma once

// A colour handed to the paint engine and kept in colour preferences: red, green, blue and
// alpha, each 0 to 1, not premultiplied.
struct PaintColor {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    bool operator==(const PaintColor& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const PaintColor& o) const { return !(*this == o); }
};
