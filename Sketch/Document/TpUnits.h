#pragma once
// Length and resolution units of canvas sizes: their keys (stored in preferences), localised
// names, display formatting and conversions. Conversions are single precision, as the values
// the dialogs show and the document stores.

#include "awNumberFormatter.h"
#include "awStringIString.h"

class TpUnits {
public:
    enum LengthUnit { eNoLengthUnit = -1, ePixel = 0, eInch = 1, eCentimeter = 2, eMillimeter = 3 };
    enum ResolutionUnit { eNoResolutionUnit = -1, ePixelsPerInch = 0, ePixelsPerCentimeter = 1, ePixelsPerMillimeter = 2 };

    // "pixel", "inch", "cm", "mm"; empty outside 0 to 3.
    static const awString::IString& stringForLengthUnit(LengthUnit unit);
    // The unit whose key equals text ignoring case; -1 for any other text.
    static LengthUnit lengthUnitFromString(const awString::IString& text);
    static awString::IString localizedStringForLengthUnit(LengthUnit unit);
    // The value with the unit's formatter (localised separator), a space and the localised name.
    static awString::IString localizedStringForLength(float value, LengthUnit unit);
    // Pixels 0 decimals; inch 4, cm 3, mm 2, trailing zeros trimmed.
    static awNumberFormatter formatterForLengthUnit(LengthUnit unit);

    // "pixels/inch", "pixels/cm", "pixels/mm"; empty outside 0 to 2.
    static const awString::IString& stringForResolutionUnit(ResolutionUnit unit);
    static ResolutionUnit resolutionUnitFromString(const awString::IString& text);
    static awString::IString localizedStringForResolutionUnit(ResolutionUnit unit);
    static awString::IString localizedStringForResolution(float value, ResolutionUnit unit);
    // 3 decimals, trimmed, for every unit.
    static awNumberFormatter formatterForResolutionUnit(ResolutionUnit unit);

    // Between physical units; a pixel value (either unit 0) is returned as it is.
    static float convertLength(float value, LengthUnit from, LengthUnit to);
    // Between any two length units, through the resolution for pixels. A length unit outside
    // 0 to 3 gives 0; so does a resolution unit outside 0 to 2 when pixels are involved.
    static float convertLength(float value, LengthUnit from, LengthUnit to, float resolution, ResolutionUnit resolutionUnit);
    // A resolution unit outside 0 to 2 gives 0.
    static float convertResolution(float value, ResolutionUnit from, ResolutionUnit to);
};
