#pragma once
// Colour conversions of the image adjustments, also used for the paint colour: RGB to and from
// HSV, and the luminance of packed RGBA pixels. (RGB to and from HSL, used by the colour jitter
// of strokes too, are ilColorAdjustImg::getHSLFromRGB and getRGBFromHSL.)
//
// A grey has no hue of its own: RGBtoHSV gives it the hue of the last colour it converted, so a
// colour dragged through grey keeps its hue. That previous hue is one process-wide value without
// a lock: main thread only.

// Channels from 0 to 255 (floats).
struct RGB {
    float r = 0.0f, g = 0.0f, b = 0.0f;
};

// Hue in degrees (0 to 360), saturation 0 to 1, value on the scale of the RGB channels.
struct HSV {
    float h = 0.0f, s = 0.0f, v = 0.0f;
};

// v is the largest channel; a grey (all channels equal) takes the previous hue and does not
// replace it; any other colour's hue becomes the previous hue.
void RGBtoHSV(const RGB* rgb, HSV* hsv);
// s of 0 gives grey v. Otherwise an h of exactly 360 becomes 0 and an s above 1 becomes 1, in
// hsv too; an h outside 0 to 360 leaves rgb as it was.
void HSVtoRGB(HSV* hsv, RGB* rgb);
// One luminance byte per pixel of n premultiplied RGBA words (red in the low byte), each
// channel weighted and shifted on its own: (77 r >> 8) + (151 g >> 8) + (28 b >> 8); the
// alpha is ignored, except that 0xFFFFFFFF (opaque white) gives 255 exactly.
void ConvertRGBAtoLuminance(const unsigned int* pixels, unsigned char* out, int n);

// The previous hue of RGBtoHSV (degrees), 0 at start; for tests and for callers that must not
// depend on earlier conversions.
float RGBtoHSVPreviousHue();
void SetRGBtoHSVPreviousHue(float hue);
