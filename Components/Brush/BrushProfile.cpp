/*
 * Turns a profile type or record into a newly allocated profile function. The by-value MakeProfile
 * chooses between the brush's own record and a stock type, the type overload looks up the stock
 * record, and the record overload checks the count and builds the object. A failed lookup yields a
 * null record, which the record overload answers with null.
 */
#include "BrushProfile.h"

#include "LinearProfile.h"
#include "Poly1D.h"
#include "SolidProfile.h"
#include "SplineProfile.h"

#include <array>
#include <initializer_list>

namespace {

constexpr int kStockProfileCount = 8;

// Values not listed stay zero. The count is stored as given, not derived from the list, and the
// list must not exceed kValues entries because the copy does not check.
BrushProfile::ProfFunc profileRecord(BrushProfile::ProfFunc::Kind kind, int count, std::initializer_list<float> values)
{
    BrushProfile::ProfFunc f{};
    f.kind = kind;
    f.count = count;
    int i = 0;
    for (float v : values)
        f.values[i++] = v;
    return f;
}

std::array<BrushProfile::ProfFunc, kStockProfileCount> makeStockProfiles()
{
    using K = BrushProfile::ProfFunc::Kind;
    std::array<BrushProfile::ProfFunc, kStockProfileCount> t{};
    // Read as c0 + c1 x + c2 x^2 and so on, this is 1 at x = 0 and 1 + 1.42525 - 7.01 + 4.587 =
    // 0.00225 at x = 1.
    t[BrushProfile::eAirbrush] = profileRecord(K::ePolynomial, 5, {1.0f, 0.0f, 1.42525f, -7.01f, 4.587f});
    t[BrushProfile::eGaussAirbrush] =
        profileRecord(K::eSpline, 6, {0.0f, 1.0f, 0.2f, 0.786628f, 0.4f, 0.382893f, 0, 0, 0, 0, 0, 0});
    t[BrushProfile::eRegularSolid] = profileRecord(K::eSolid, 1, {0.9f});
    t[BrushProfile::eMediumSolid] = profileRecord(K::eSolid, 1, {0.95f});
    t[BrushProfile::eHardSolid] = profileRecord(K::eSolid, 1, {0.99f});
    t[BrushProfile::eSoftBuzz] = profileRecord(K::eLinear, 11,
                                               {0.0f, 1.0f, 0.115306f, 0.88608f, 0.181868f, 0.49504f, 0.3f, 1.0f,
                                                0.381546f, 0.50336f, 0.498026f, 0.0f});
    t[BrushProfile::eMediumBuzz] = profileRecord(K::eLinear, 11,
                                                 {0.0f, 0.0416f, 0.115306f, 0.88608f, 0.198508f, 0.0f, 0.3f, 1.0f,
                                                  0.398186f, 0.0f, 0.498026f, 0.0f});
    // 0 and 1 alternating every 0.05 from (0, 0) to (1, 0).
    t[BrushProfile::eHardBuzz] =
        profileRecord(K::eLinear, 21, {0.0f,  0.0f, 0.05f, 1.0f, 0.1f,  0.0f, 0.15f, 1.0f, 0.2f,  0.0f, 0.25f,
                                       1.0f,  0.3f, 0.0f,  0.35f, 1.0f, 0.4f,  0.0f, 0.45f, 1.0f, 0.5f,  0.0f,
                                       0.55f, 1.0f, 0.6f,  0.0f, 0.65f, 1.0f, 0.7f,  0.0f, 0.75f, 1.0f, 0.8f,
                                       0.0f,  0.85f, 1.0f, 0.9f,  0.0f, 0.95f, 1.0f, 1.0f,  0.0f});
    return t;
}

} // namespace

BrushProfile::BrushProfile() : type(eAirbrush), func{} {}

bool BrushProfile::ProfFunc::SameCoeffs(const ProfFunc& other) const
{
    // Entries beyond count are compared too, so leftover values there make two records differ.
    for (int i = 0; i < kValues; ++i)
        if (!(values[i] == other.values[i]))
            return false;
    return true;
}

const BrushProfile::ProfFunc* ProfileFunctions(BrushProfile::BrushProfileType type)
{
    static const std::array<BrushProfile::ProfFunc, kStockProfileCount> stock = makeStockProfiles();
    // eCustom is 8, equal to the table size, so it is refused here like any other number outside
    // the table.
    if (type < 0 || type >= kStockProfileCount)
        return nullptr;
    return &stock[static_cast<std::size_t>(type)];
}

GenericFunction* MakeProfile(const BrushProfile::ProfFunc* record, float size)
{
    if (!record)
        return nullptr;
    const int count = record->count;
    const float* v = record->values;
    switch (record->kind) {
    case BrushProfile::ProfFunc::ePolynomial: {
        // The count must be checked before it bounds the copy into c. Coefficients beyond it stay
        // zero.
        if (count > Poly1D::kMaxCoeffs)
            return nullptr;
        float c[Poly1D::kMaxCoeffs] = {};
        for (int i = 0; i < count; ++i)
            c[i] = v[i];
        return new Poly1D(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
    }
    case BrushProfile::ProfFunc::eSolid: {
        if (count > 1)
            return nullptr;
        const float c = v[0];
        // For c = 0.95, size 51 gives b = 51 / 255 * 6 + 2 = 3.2 and a cut-off of 0.95 * (0.0625 +
        // 1 - 0.3125) = 0.7125, while size 255 gives b = 8 and leaves 0.95 unchanged. With c =
        // 0.99, b is 8 at every size, so size 51 still gives 0.891.
        const float b = c > 0.98f ? 8.0f : size / 255.0f * 6.0f + 2.0f;
        return new SolidProfile(c * (size / (255.0f * b) + 1.0f - 1.0f / b));
    }
    case BrushProfile::ProfFunc::eSpline:
        // 31 points take 62 floats, which is exactly kValues.
        if (count > 31)
            return nullptr;
        return new SplineProfile(count, v);
    case BrushProfile::ProfFunc::eLinear:
        if (count > 31)
            return nullptr;
        return new LinearProfile(count, v);
    default:
        return nullptr;
    }
}

GenericFunction* MakeProfile(BrushProfile::BrushProfileType type, float size)
{
    return MakeProfile(ProfileFunctions(type), size);
}

GenericFunction* MakeProfile(BrushProfile profile, float size)
{
    // The address points into this call's own copy of profile, so it is valid only until the call
    // returns.
    if (profile.type == BrushProfile::eCustom)
        return MakeProfile(&profile.func, size);
    return MakeProfile(profile.type, size);
}
