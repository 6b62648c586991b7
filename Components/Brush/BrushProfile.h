#pragma once
// How a brush names its profile: a stock type (airbrush, solid, "buzz" ring patterns) or a
// custom record, and the functions that turn either into a profile function (GenericFunction)
// for the brush's size. Plain records, copied by value; their layout is fixed-width.

#include <cstdint>

class GenericFunction;

struct BrushProfile {
    // Brush presets name the types by the words in quotes.
    enum BrushProfileType : std::int32_t {
        eAirbrush = 0,      // "airbrush": polynomial
        eGaussAirbrush = 1, // "gaussAirbrush": spline
        eRegularSolid = 2,  // "regularSolid": solid 0.9
        eMediumSolid = 3,   // "mediumSolid": solid 0.95
        eHardSolid = 4,     // "hardSolid": solid 0.99
        eSoftBuzz = 5,      // "softBuzz": linear
        eMediumBuzz = 6,    // "mediumBuzz": linear
        eHardBuzz = 7,      // "hardBuzz": linear
        eCustom = 8,        // "custom": the brush record's own ProfFunc
    };

    // A profile record. For the spline and linear kinds count is a number of points and values
    // holds x0, y0, x1, y1, ... (at most 31 points); for the polynomial kind c0, c1, ... (at most
    // 8); for the solid kind values[0] is the cut-off strength (count at most 1).
    struct ProfFunc {
        enum Kind : std::int32_t {
            ePolynomial = 0,
            eSolid = 1,
            eSpline = 2,
            eLinear = 3,
        };
        static constexpr int kValues = 62;

        std::int32_t count;
        std::int32_t kind;
        float values[kValues];

        // True when all 62 values are equal (NaN counts as different). Count and kind are not
        // compared: the paint manager compares them itself.
        bool SameCoeffs(const ProfFunc& other) const;
    };

    BrushProfileType type;
    ProfFunc func;

    // Every byte zero: type "airbrush" and an empty polynomial record.
    BrushProfile();
};

static_assert(sizeof(BrushProfile::ProfFunc) == 256 && sizeof(BrushProfile) == 260,
              "profile records are fixed-width, without padding");

// The stock record of type 0 to 7, built on first use and never changed; null for any other type
// ("custom" has no stock record).
const BrushProfile::ProfFunc* ProfileFunctions(BrushProfile::BrushProfileType type);

// A new profile function (reference count 0: the caller takes the references) for a brush of
// radius size (0 to 255 pixels), or null: a record of an unknown kind, or with more values than
// its kind holds (polynomial 8, solid 1, spline and linear 31 points), makes none. A solid
// record's cut-off c becomes c (size / (255 b) + 1 - 1/b), with b = 8 for c above 0.98, else
// size / 255 * 6 + 2: small brushes get a relatively wider soft rim.
GenericFunction* MakeProfile(const BrushProfile::ProfFunc* record, float size);
// MakeProfile(ProfileFunctions(type), size): only the stock types 0 to 7 make a function.
GenericFunction* MakeProfile(BrushProfile::BrushProfileType type, float size);
// Type 8 uses profile's own record, every other type the stock record.
GenericFunction* MakeProfile(BrushProfile profile, float size);
