/*
 * Builds the stock brush values and gives media types their XML names. Each table row goes through
 * the long constructor, which splits it between strokeParms and the preset's own fields. The name
 * table serves both directions: mediaTypeName reads it by code, and the XML reader searches it to
 * get from a name to a code. The rows are built in the order written, so a static object in
 * another source file must not read them while it is being built itself.
 */
#include "awBrushPreset.h"

// Neighbouring arguments often share a type, and numbers and flags convert into each other
// silently, so a swapped pair in a table row still compiles; check a new row against the column
// heading. What is not passed, such as wetness, the colour jitters and the strings, keeps its
// default.
awBrushPreset::awBrushPreset(float spacingBias, float spacingNoise, float rotationJitter, bool useMarkerBlend,
                             bool useStrokeTimer, bool rotateToStroke, BrushProfile::BrushProfileType profile,
                             float minRadius_, float maxRadius_, float minOpacity_, float maxOpacity_, float squish_,
                             float angle_, float paintOpacity_, bool smear_, bool erase_, eMediaType mediaType_,
                             StrokeParameters::EStampBlendStyle stampBlendStyle)
    : minRadius(minRadius_), maxRadius(maxRadius_), minOpacity(minOpacity_), maxOpacity(maxOpacity_), squish(squish_),
      angle(angle_), paintOpacity(paintOpacity_), smear(smear_), erase(erase_), mediaType(mediaType_)
{
    strokeParms.spacingBias = spacingBias;
    strokeParms.spacingNoise = spacingNoise;
    strokeParms.rotationJitter = rotationJitter;
    strokeParms.useMarkerBlend = useMarkerBlend;
    strokeParms.useStrokeTimer = useStrokeTimer;
    strokeParms.rotateToStroke = rotateToStroke;
    strokeParms.profile = profile;
    strokeParms.stampBlendStyle = stampBlendStyle;
}

awString::IString awBrushPreset::sMediaTypeName(std::int32_t code)
{
    // Entry order must follow eMediaType without gaps. A new type needs its name at the matching
    // place and a code no higher than eCustom, because readMediaType stops searching there. The
    // spellings are matched against files, ignoring case, so renaming one makes existing files
    // lose that type.
    static const wchar_t* const names[] = {
        L"disabled",
        L"pencil",
        L"pen",
        L"brush",
        L"airbrush",
        L"marker",
        L"smear",
        L"eraser",
        L"chiselTip",
        L"feltPen",
        L"softEraser",
        L"floodFill",
        L"floodFillAll",
        L"blur",
        L"sharpen",
        L"ferloOval",
        L"ferloSquareFine",
        L"ferloSquareMedium",
        L"ferloWide",
        L"ferloMultiliner",
        L"ferloFODrawingPen",
        L"Smudge",
        L"Synthetic Paint",
        L"Colorless Blender",
        L"custom",
    };
    const std::int32_t index = code + 1; // the table starts at -1, "disabled"
    // The 25 names cover codes -1 to 23: code 23 gives index 24, the last entry, while 24 and -2
    // fall outside and get the fixed text.
    if (index < 0 || index >= static_cast<std::int32_t>(sizeof names / sizeof names[0]))
        return L"Unrecognized media type";
    return names[index];
}

// The stock presets. Every one leaves spacing noise, rotation jitter and rotate-to-stroke off;
// the marker switches (marker blend and stroke timer) go together. The erasers lay paint opacity
// 0, the chisel tip 1.2, and the flood fills carry smear: these values stand as they are.
namespace {
using BP = BrushProfile;
using SP = StrokeParameters;
using P = awBrushPreset;
constexpr bool kNo = false;
constexpr bool kYes = true;
} // namespace

// clang-format off
//                                 spacing noise rot  marker  timer  rotate profile           minR   maxR   minOp   maxOp   squish angle paintOp smear erase media                 blend
const P P::disabled             (1.0f,   0, 0, kNo,  kNo,  kNo, BP::eAirbrush,     1.1f,  1.4f,  0.05f,  0.4f,   1,     0,    1,     kNo,  kNo,  P::eDisabled,         SP::ePaint);
// Has the same values as disabled except for the media type, so only mediaType tells the two
// apart.
const P P::pencil2H             (1.0f,   0, 0, kNo,  kNo,  kNo, BP::eAirbrush,     1.1f,  1.4f,  0.05f,  0.4f,   1,     0,    1,     kNo,  kNo,  P::ePencil,           SP::ePaint);
const P P::pencilHB             (1.0f,   0, 0, kNo,  kNo,  kNo, BP::eAirbrush,     1.1f,  1.75f, 0.05f,  0.55f,  1,     0,    1,     kNo,  kNo,  P::ePencil,           SP::ePaint);
const P P::pencil2B             (1.25f,  0, 0, kNo,  kNo,  kNo, BP::eAirbrush,     1.1f,  2.25f, 0.07f,  0.55f,  1,     0,    1,     kNo,  kNo,  P::ePencil,           SP::ePaint);
// The only pencil with a flattened, turned tip: a minor axis 0.66 of the major one, at 75 degrees.
const P P::pencil4B             (1.5f,   0, 0, kNo,  kNo,  kNo, BP::eAirbrush,     1.2f,  3.75f, 0.1f,   0.55f,  0.66f, 75,   1,     kNo,  kNo,  P::ePencil,           SP::ePaint);
// Minimum and maximum agree for both radius and opacity in the four brush sizes, so
// respondsToPressure answers false for them.
const P P::brushFine            (1.0f,   0, 0, kNo,  kNo,  kNo, BP::eRegularSolid, 1.5f,  1.5f,  0.75f,  0.75f,  1,     0,    1,     kNo,  kNo,  P::eBrush,            SP::ePaint);
const P P::brushSmall           (1.0f,   0, 0, kNo,  kNo,  kNo, BP::eRegularSolid, 8,     8,     0.9f,   0.9f,   1,     0,    1,     kNo,  kNo,  P::eBrush,            SP::ePaint);
const P P::brushMedium          (1.0f,   0, 0, kNo,  kNo,  kNo, BP::eRegularSolid, 32,    32,    0.95f,  0.95f,  1,     0,    1,     kNo,  kNo,  P::eBrush,            SP::ePaint);
const P P::brushLarge           (1.0f,   0, 0, kNo,  kNo,  kNo, BP::eRegularSolid, 96,    96,    1,      1,      1,     0,    1,     kNo,  kNo,  P::eBrush,            SP::ePaint);
// For blur and sharpen, squish holds the sharpness and angle the radius, so the 20 here is a
// radius, not a tilt.
const P P::brushBlur            (1.0f,   0, 0, kNo,  kNo,  kNo, BP::eAirbrush,     32,    32,    0.95f,  0.95f,  1,     20,   1,     kNo,  kNo,  P::eBlur,             SP::ePaint);
const P P::brushSharpen         (1.0f,   0, 0, kNo,  kNo,  kNo, BP::eAirbrush,     1,     4,     0.95f,  0.95f,  1,     20,   1,     kNo,  kNo,  P::eSharpen,          SP::ePaint);
// The airbrushes keep one radius and let pressure move the opacity alone, here from 0.005 to 0.1,
// a factor of 20.
const P P::airbrushFine         (1.0f,   0, 0, kNo,  kNo,  kNo, BP::eAirbrush,     8,     8,     0.005f, 0.1f,   1,     0,    1,     kNo,  kNo,  P::eAirbrush,         SP::ePaint);
const P P::airbrushSmall        (1.0f,   0, 0, kNo,  kNo,  kNo, BP::eAirbrush,     16,    16,    0.005f, 0.1f,   1,     0,    1,     kNo,  kNo,  P::eAirbrush,         SP::ePaint);
const P P::airbrushMedium       (1.0f,   0, 0, kNo,  kNo,  kNo, BP::eAirbrush,     32,    32,    0.005f, 0.05f,  1,     0,    1,     kNo,  kNo,  P::eAirbrush,         SP::ePaint);
const P P::airbrushLarge        (1.0f,   0, 0, kNo,  kNo,  kNo, BP::eAirbrush,     96,    96,    0.001f, 0.025f, 1,     0,    1,     kNo,  kNo,  P::eAirbrush,         SP::ePaint);
// Spaced wider than the other markers, 3.5 against 2.5. Radius and opacity are fixed in all four,
// so pressure does not change their dab.
const P P::markerFine           (3.5f,   0, 0, kYes, kYes, kNo, BP::eRegularSolid, 2.5f,  2.5f,  0.8f,   0.8f,   0.6f,  120,  1,     kNo,  kNo,  P::eMarker,           SP::ePaint);
const P P::markerSmall          (2.5f,   0, 0, kYes, kYes, kNo, BP::eRegularSolid, 5,     5,     0.66f,  0.66f,  0.6f,  120,  1,     kNo,  kNo,  P::eMarker,           SP::ePaint);
const P P::markerMedium         (2.5f,   0, 0, kYes, kYes, kNo, BP::eRegularSolid, 10,    10,    0.66f,  0.66f,  0.6f,  120,  1,     kNo,  kNo,  P::eMarker,           SP::ePaint);
const P P::markerLarge          (2.5f,   0, 0, kYes, kYes, kNo, BP::eRegularSolid, 16,    16,    0.66f,  0.66f,  0.6f,  120,  1,     kNo,  kNo,  P::eMarker,           SP::ePaint);
// readBrushParams reads the paint opacity but not the erase flag, so an eraser loaded into a new
// preset is marked by the 0 alone.
const P P::eraserFine           (1.0f,   0, 0, kNo,  kNo,  kNo, BP::eRegularSolid, 4,     4,     0.9f,   0.9f,   1,     0,    0,     kNo,  kYes, P::eEraser,           SP::ePaint);
const P P::eraserSmall          (1.0f,   0, 0, kNo,  kNo,  kNo, BP::eRegularSolid, 8,     8,     0.9f,   0.9f,   1,     0,    0,     kNo,  kYes, P::eEraser,           SP::ePaint);
const P P::eraserMedium         (1.0f,   0, 0, kNo,  kNo,  kNo, BP::eRegularSolid, 32,    32,    0.95f,  0.95f,  1,     0,    0,     kNo,  kYes, P::eEraser,           SP::ePaint);
const P P::eraserLarge          (1.0f,   0, 0, kNo,  kNo,  kNo, BP::eRegularSolid, 96,    96,    1,      1,      1,     0,    0,     kNo,  kYes, P::eEraser,           SP::ePaint);
const P P::penSmall             (1.0f,   0, 0, kNo,  kNo,  kNo, BP::eAirbrush,     1.4f,  1.4f,  0.35f,  0.4f,   1,     0,    1,     kNo,  kNo,  P::ePen,              SP::ePaint);
const P P::penLarge             (1.0f,   0, 0, kNo,  kNo,  kNo, BP::eAirbrush,     1.7f,  1.7f,  0.4f,   0.5f,   1,     0,    1,     kNo,  kNo,  P::ePen,              SP::ePaint);
// Squish 0.11 makes the minor axis about a ninth of the major one, turned by 41 degrees.
const P P::chiselTip            (1.0f,   0, 0, kNo,  kNo,  kNo, BP::eAirbrush,     8,     8,     0.74f,  0.82f,  0.11f, 41,   1.2f,  kNo,  kNo,  P::eChiselTip,        SP::ePaint);
// Shares the marker switches, yet its radius grows fivefold under pressure, from 1.4 to 7.
const P P::feltPen              (1.0f,   0, 0, kYes, kYes, kNo, BP::eAirbrush,     1.4f,  7,     0.55f,  1,      1,     0,    1,     kNo,  kNo,  P::eFeltPen,          SP::ePaint);
// Radius and opacity match brushFine, but the profile is airbrush, where the other three smear
// sizes use the solid one.
const P P::smearFine            (1.0f,   0, 0, kNo,  kNo,  kNo, BP::eAirbrush,     1.5f,  1.5f,  0.75f,  0.75f,  1,     0,    1,     kYes, kNo,  P::eSmear,            SP::ePaint);
const P P::smearSmall           (1.0f,   0, 0, kNo,  kNo,  kNo, BP::eRegularSolid, 8,     8,     0.9f,   0.9f,   1,     0,    1,     kYes, kNo,  P::eSmear,            SP::ePaint);
const P P::smearMedium          (1.0f,   0, 0, kNo,  kNo,  kNo, BP::eRegularSolid, 32,    32,    0.95f,  0.95f,  1,     0,    1,     kYes, kNo,  P::eSmear,            SP::ePaint);
const P P::smearLarge           (1.0f,   0, 0, kNo,  kNo,  kNo, BP::eRegularSolid, 96,    96,    1,      1,      1,     0,    1,     kYes, kNo,  P::eSmear,            SP::ePaint);
// This row and the next two share every value but media type and blend style, so those two must
// stay paired. Their spacing bias of 0.1 is a tenth of the 1.0 used by the plain brushes.
const P P::brushSmudge          (0.1f,   0, 0, kNo,  kNo,  kNo, BP::eRegularSolid, 32,    32,    1,      1,      1,     0,    1,     kNo,  kNo,  P::eSmudge,           SP::eSmudge);
const P P::brushSynthetic       (0.1f,   0, 0, kNo,  kNo,  kNo, BP::eRegularSolid, 32,    32,    1,      1,      1,     0,    1,     kNo,  kNo,  P::eSyntheticPaint,   SP::eAcrylic);
const P P::brushColorlessBlender(0.1f,   0, 0, kNo,  kNo,  kNo, BP::eRegularSolid, 32,    32,    1,      1,      1,     0,    1,     kNo,  kNo,  P::eColorlessBlender, SP::eMarkerColorless);
// Differs from smearLarge in the media type alone, so code must test mediaType, not smear, to
// recognise a fill.
const P P::floodFill            (1.0f,   0, 0, kNo,  kNo,  kNo, BP::eRegularSolid, 96,    96,    1,      1,      1,     0,    1,     kYes, kNo,  P::eFloodFill,        SP::ePaint);
const P P::floodFillAll         (1.0f,   0, 0, kNo,  kNo,  kNo, BP::eRegularSolid, 96,    96,    1,      1,      1,     0,    1,     kYes, kNo,  P::eFloodFillAll,     SP::ePaint);
// clang-format on
