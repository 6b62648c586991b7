#pragma once
// How a brush lays its dabs along a stroke: spacing and its noise, the jitters, the marker,
// timer, rotation and saturation switches, the dab profile and the blend style. The first
// member of every brush preset; a plain value.

#include "BrushProfile.h"
#include "StrokeParameters.h"
#include "awStringIString.h"

struct awStrokeParms {
    float spacingBias = 0.0f; // dab spacing factor handed to the engine
    float spacingNoise = 0.0f;
    float opacityJitter = 0.0f;
    float radiusJitter = 0.0f;
    float colorJitterH = 0.0f; // hue jitter per stroke
    float colorJitterS = 0.0f; // saturation jitter, percent
    float colorJitterL = 0.0f; // lightness jitter, percent
    float rotationJitter = 0.0f;
    bool useMarkerBlend = false; // dabs blend as marker ink whatever stampBlendStyle says
    bool useStrokeTimer = false; // dabs also laid on a timer while the pen rests
    bool rotateToStroke = false;
    bool scaleSaturation = false;
    BrushProfile::BrushProfileType profile = BrushProfile::eAirbrush;
    StrokeParameters::EStampBlendStyle stampBlendStyle = StrokeParameters::ePaint;

    // The XML names of the profile ("airbrush" ... "custom") and of the blend style ("normal"
    // ... "oilPainting"); a code outside the tables names itself "Unrecognized Profile" or
    // "Unrecognized Stamp Blend Style".
    awString::IString profileTypeName() const;
    awString::IString stampBlendStyleName() const;
    static awString::IString sProfileTypeName(std::int32_t code);
    static awString::IString sStampBlendStyleName(std::int32_t code);

    bool operator==(const awStrokeParms&) const = default;
};
