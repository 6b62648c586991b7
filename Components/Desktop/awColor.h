#pragma once
// Conversion between RGB and HSL for the colour tools (puck, palette, colour editor).
//
// A grey has no hue of its own: RGBtoHSL answers the hue of the last colour it converted, so
// moving the lightness slider through grey and back keeps the hue the user chose. That last hue
// is one process-wide value without a lock: main thread only.

namespace awColor {

// Channels from 0 to 1.
struct RGB {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
};

// Hue in degrees, 0 up to but not including 360 (-1 marks a colour without hue); saturation and
// lightness from 0 to 1.
struct HSL {
    float hue = 0.0f;
    float saturation = 0.0f;
    float lightness = 0.0f;
};

void HSLtoRGB(const HSL& hsl, RGB& rgb);
// Also records the hue it computes as the last hue.
void RGBtoHSL(const RGB& rgb, HSL& hsl);

// The last hue, 0 at start; exposed for tests and for resetting between documents.
float lastHue();
void setLastHue(float hue);

}  // namespace awColor
