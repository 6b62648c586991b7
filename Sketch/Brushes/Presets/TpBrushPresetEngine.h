#pragma once
// What a fresh brush of each kind looks like, and how a brush's few user-facing knobs (its
// meta-parameters: "size", "flow", "slant", ...) turn into the radii, opacities, spacing and the
// other values the paint engine consumes. Static only: the tables are constant data, so every
// stock brush paints the same in every drawing and recording.
//
// The meta-parameter names are keys of a preset's map and are written to preset files: they are
// part of the file format.

#include "awBrushPreset.h"

class TpBrushPresetEngine {
public:
    TpBrushPresetEngine() = delete;

    static constexpr const wchar_t* SIZE_META_PARAMETER_NAME = L"size";
    static constexpr const wchar_t* FLOW_META_PARAMETER_NAME = L"flow";
    static constexpr const wchar_t* OPACITY_META_PARAMETER_NAME = L"opacity";
    static constexpr const wchar_t* SMEAR_AMOUNT_META_PARAMETER_NAME = L"smear_amount";
    static constexpr const wchar_t* SMUDGE_STRENGTH_META_PARAMETER_NAME = L"smudge_strength";
    static constexpr const wchar_t* SMUDGE_BLENDING_META_PARAMETER_NAME = L"smudge_blending";
    static constexpr const wchar_t* SLANT_META_PARAMETER_NAME = L"slant";
    static constexpr const wchar_t* HARDNESS_META_PARAMETER_NAME = L"hardness";
    static constexpr const wchar_t* TOLERANCE_META_PARAMETER_NAME = L"tolerance";
    static constexpr const wchar_t* STRENGTH_META_PARAMETER_NAME = L"strength";
    static constexpr const wchar_t* SHARPNESS_META_PARAMETER_NAME = L"sharpness";
    static constexpr const wchar_t* WETNESS_META_PARAMETER_NAME = L"wetness";

    // The factory default of a media type: its base stock preset with the type's meta-parameters,
    // and its engine values derived from them. Types without a default of their own (the
    // marker-colour pens, custom and unknown values) give a default-constructed preset.
    static awBrushPreset brushDefaultForMediaType(awBrushPreset::eMediaType type);
    // The localized display name of a media type; empty for the marker-colour pens, the three
    // smudge types, disabled and unknown values.
    static awString::IString labelForMediaType(awBrushPreset::eMediaType type);
    // The soft eraser, which no stock preset of awBrushPreset covers.
    static const awBrushPreset& sSoftEraser();

    // Rewrites preset's engine values from its meta values by the rule of its media type; missing
    // meta entries are inserted at 0. A meta value that is not finite (a damaged recording or
    // file) is first clamped into its entry's range: NaN and -inf to the minimum, +inf to the
    // maximum, and to the table's first key where the range itself is not finite. The factory
    // default and the changed name are accepted for the editor's calls and do not change the result.
    static awBrushPreset& processMetaParameters(awBrushPreset& preset, const awBrushPreset& factoryDefault,
                                                const wchar_t* changedName);
    // The name of the meta-parameter in slot index (0, 1, 2) of the type, with its localized label
    // in label; null, with label untouched, when the type has no parameter there.
    static const wchar_t* metaParameterForMediaType(awBrushPreset::eMediaType type, int index,
                                                    awString::IString& label);
    // The display text of a meta value: "HB/2.1" for a pencil's size, "80%" for an opacity,
    // "41°" for a slant; names compare ignoring case.
    static awString::IString formatMetaParameterValueText(awBrushPreset::eMediaType type, const wchar_t* name,
                                                          float value);

    // The 54 legacy texture brushes, 201 to 254 (custom brushes with their own shapes and
    // values); any other number gives the pencil default as a custom shape brush.
    static awBrushPreset brushDefaultForTextureType(int type);
    // The default of a marker-colour pen (14 to 19); any other type gives the pencil default.
    static awBrushPreset brushDefaultForFerloType(awBrushPreset::eMediaType type);
};
