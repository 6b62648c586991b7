#pragma once
// The stroke settings of a brush, copied by value: spacing and jitter, the redraw and bleed
// timing, the interpolation, the blend style. The paint manager keeps one as its current stroke
// settings and hands the style to the painters; brush presets fill it from a preset.

#include <cstdint>

struct ag_spline;

struct StrokeParameters {
    // How a dab mixes with the canvas. The painter's style predicates are true for 1 to 4 only,
    // so a painter given eOilPainting (known to brush presets) paints as ePaint.
    enum EStampBlendStyle : std::int32_t {
        ePaint = 0,
        eMarker = 1,
        eSmudge = 2,
        eAcrylic = 3,
        eMarkerColorless = 4,
        eOilPainting = 5,
    };

    float spacingBias = 1.0f;    // factor on the dab spacing; a stroke raises it to at least 0.1
    float spacingNoise = 0.0f;   // random variation of the spacing
    float rotationJitter = 0.0f; // degrees
    float opacityJitter = 0.0f;  // 20 reaches the full opacity
    float colorJitterHue = 0.0f; // the three colour jitters are carried, not applied
    float colorJitterSaturation = 0.0f;
    float colorJitterLightness = 0.0f;
    float radiusJitter = 0.0f;   // 20 reaches the full radius
    float largestRadius = 32.0f; // pixels; sets the redraw interval of a stroke
    float largestOpacity = 1.0f; // 0 to 1; the stamp's opacity at the start of a stroke
    float updateIntervalScale = 1.0f;
    std::uint32_t bleedInterval = 1000; // milliseconds between bleeds of a timed stroke
    std::int32_t interpolation = 1;     // which interpolator lays dabs between samples
    ag_spline* guideCurve = nullptr;    // a curve the stroke follows (interpolation 2 hands it to the kernel curve it follows, which owns it: one per stroke)
    bool useMarkerBlend = false;        // paint in the marker style whatever stampBlendStyle says
    bool useStrokeTimer = false;        // a timed stroke
    bool rotateToStroke = false;        // dabs turn with the stroke direction
    bool scaleSaturation = false;       // with the marker blend, the colour's saturation is scaled
    EStampBlendStyle stampBlendStyle = ePaint;
};
