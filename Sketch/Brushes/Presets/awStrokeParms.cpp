/*
 * Turns profile and blend style codes into the names used in preset files, by one bounds-checked
 * lookup over two tables. Each table is indexed by the code itself, so its order must follow the
 * enum values.
 */
#include "awStrokeParms.h"

namespace {

const wchar_t* const s_profileNames[] = {
    L"airbrush",
    L"gaussAirbrush",
    L"regularSolid",
    L"mediumSolid",
    L"hardSolid",
    L"softBuzz",
    L"mediumBuzz",
    L"hardBuzz",
    L"custom",
};

const wchar_t* const s_blendStyleNames[] = {
    L"normal",
    L"marker",
    L"smudge",
    L"acrylic",
    L"makerColorless",
    L"oilPainting",
};

template <std::size_t N>
awString::IString nameFromTable(const wchar_t* const (&table)[N], std::int32_t code, const wchar_t* unknown)
{
    // The sign is tested first, since the cast would turn -1 into a huge index. With nine profile
    // names, code 8 gives "custom" and 9 gives the unknown text.
    return code >= 0 && static_cast<std::size_t>(code) < N ? table[code] : unknown;
}

} // namespace

awString::IString awStrokeParms::sProfileTypeName(std::int32_t code)
{
    return nameFromTable(s_profileNames, code, L"Unrecognized Profile");
}

awString::IString awStrokeParms::sStampBlendStyleName(std::int32_t code)
{
    return nameFromTable(s_blendStyleNames, code, L"Unrecognized Stamp Blend Style");
}

awString::IString awStrokeParms::profileTypeName() const { return sProfileTypeName(profile); }

awString::IString awStrokeParms::stampBlendStyleName() const { return sStampBlendStyleName(stampBlendStyle); }
