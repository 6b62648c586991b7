#pragma once
// The value that describes one brush completely: its stroke parameters, the radius and opacity
// ranges that pen pressure moves between, the tool it imitates (media type), named tuning values,
// an optional personal name and icon, an optional custom texture or tip shape, and the command id
// under which the menus know it. A plain value: copies share nothing. The 36 stock presets are
// built at static initialisation and live until exit; read them, never change them.

#include "MetaParameter.h"
#include "awStrokeParms.h"

#include <cstdint>
#include <map>

class awBrushPreset {
public:
    enum eMediaType : std::int32_t {
        eDisabled = -1,
        ePencil = 0,
        ePen = 1,
        eBrush = 2,
        eAirbrush = 3,
        eMarker = 4,
        eSmear = 5,
        eEraser = 6,
        eChiselTip = 7,
        eFeltPen = 8,
        eSoftEraser = 9,
        eFloodFill = 10,
        eFloodFillAll = 11,
        eBlur = 12,
        eSharpen = 13,
        eFerloOval = 14, // 14 to 19: the marker-colour pen shapes
        eFerloSquareFine = 15,
        eFerloSquareMedium = 16,
        eFerloWide = 17,
        eFerloMultiliner = 18,
        eFerloFODrawingPen = 19,
        eSmudge = 20,
        eSyntheticPaint = 21,
        eColorlessBlender = 22,
        eCustom = 23, // a brush the user made
    };

    // Ordered by name; keys read from XML are lower-cased before insertion.
    using MetaParameterMap = std::map<awString::IString, MetaParameter>;

    // Every field at its default (pencil, airbrush profile, radius 0 to 1, opacities 1, ...).
    awBrushPreset() = default;
    // The eighteen values of the stock table; every other field keeps its default.
    awBrushPreset(float spacingBias, float spacingNoise, float rotationJitter, bool useMarkerBlend,
                  bool useStrokeTimer, bool rotateToStroke, BrushProfile::BrushProfileType profile,
                  float minRadius, float maxRadius, float minOpacity, float maxOpacity, float squish,
                  float angle, float paintOpacity, bool smear, bool erase, eMediaType mediaType,
                  StrokeParameters::EStampBlendStyle stampBlendStyle);

    // The XML name of the media type ("pencil" ... "custom", "disabled" for -1); any other
    // code is "Unrecognized media type".
    awString::IString mediaTypeName() const { return sMediaTypeName(mediaType); }
    static awString::IString sMediaTypeName(std::int32_t code);
    // Pen pressure changes the dab: the radius or the opacity range is not a single value.
    bool respondsToPressure() const { return minRadius != maxRadius || minOpacity != maxOpacity; }

    // Creates or overwrites one meta-parameter entry.
    void setMetaParameter(const wchar_t* name, float value, float min, float max, float step)
    {
        metaParameters[awString::IString(name)] = MetaParameter{value, min, max, step};
    }

    bool operator==(const awBrushPreset&) const = default;

    awStrokeParms strokeParms;
    float minRadius = 0.0f;  // canvas pixels at zero pressure
    float maxRadius = 1.0f;  // at full pressure
    float minOpacity = 1.0f; // 0 to 1
    float maxOpacity = 1.0f;
    float squish = 0.0f;       // minor over major axis; the sharpness for blur and sharpen
    float angle = 0.0f;        // degrees; the blur or sharpen radius for those media types
    float paintOpacity = 1.0f; // exactly 0 marks an eraser
    bool smear = false;
    bool erase = false;    // set in the stock erasers; not stored in XML
    float wetness = 1.0f;  // marker wetness
    float strength = 1.0f; // smudge strength
    float blending = 1.0f; // smudge blending
    eMediaType mediaType = ePencil;
    MetaParameterMap metaParameters;
    awString::IString personalizedName;
    awString::IString personalizedIcon; // icon file base name
    awString::IString textureType;      // "shape" in any case: a tip shape; else a paper texture
    awString::IString textureName;
    bool useTextureIcon = true;
    std::uint32_t cmdId = 0;

    // The stock presets, in table order.
    static const awBrushPreset disabled;
    static const awBrushPreset pencil2H;
    static const awBrushPreset pencilHB;
    static const awBrushPreset pencil2B; // the brush tool's fallback before any preset is set
    static const awBrushPreset pencil4B;
    static const awBrushPreset brushFine;
    static const awBrushPreset brushSmall;
    static const awBrushPreset brushMedium;
    static const awBrushPreset brushLarge;
    static const awBrushPreset brushBlur;
    static const awBrushPreset brushSharpen;
    static const awBrushPreset airbrushFine;
    static const awBrushPreset airbrushSmall;
    static const awBrushPreset airbrushMedium;
    static const awBrushPreset airbrushLarge;
    static const awBrushPreset markerFine;
    static const awBrushPreset markerSmall;
    static const awBrushPreset markerMedium;
    static const awBrushPreset markerLarge;
    static const awBrushPreset eraserFine;
    static const awBrushPreset eraserSmall;
    static const awBrushPreset eraserMedium;
    static const awBrushPreset eraserLarge;
    static const awBrushPreset penSmall;
    static const awBrushPreset penLarge;
    static const awBrushPreset chiselTip;
    static const awBrushPreset feltPen;
    static const awBrushPreset smearFine;
    static const awBrushPreset smearSmall;
    static const awBrushPreset smearMedium;
    static const awBrushPreset smearLarge;
    static const awBrushPreset brushSmudge;
    static const awBrushPreset brushSynthetic;
    static const awBrushPreset brushColorlessBlender;
    static const awBrushPreset floodFill;
    static const awBrushPreset floodFillAll;
};
