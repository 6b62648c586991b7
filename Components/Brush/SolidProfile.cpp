/*
 * Evaluates a radial falloff whose rim constant is worked out once in the constructor, so each
 * evaluation needs only a comparison and a little arithmetic.
 */
#include "SolidProfile.h"

SolidProfile::SolidProfile(float cut_off) : GenericFunction(sKindId()), m_cutOff(cut_off)
{
    // A cut-off of 0.5 gives m_k = 4, so x = 0.75 yields 1 - 4 * 0.0625 = 0.75.
    const float rim = 1.0f - cut_off;
    m_k = cut_off == 1.0f ? 0.0f : 1.0f / (rim * rim);
}

const GenericFunctionID& SolidProfile::sKindId()
{
    static const GenericFunctionID id;
    return id;
}

float SolidProfile::operator()(float x) const
{
    if (x <= m_cutOff)
        return 1.0f;
    const float d = x - m_cutOff;
    return 1.0f - m_k * (d * d);
}

GenericFunction* SolidProfile::copy() const { return new SolidProfile(*this); }

bool SolidProfile::operator==(const GenericFunction& other) const
{
    return sameKind(other) && m_cutOff == static_cast<const SolidProfile&>(other).m_cutOff;
}
