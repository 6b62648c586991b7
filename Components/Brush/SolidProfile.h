#pragma once
// A solid brush profile with a soft rim: 1 up to the cut-off, then a parabola falling to 0 at
// x = 1. The stock "regularSolid", "mediumSolid" and "hardSolid" profiles are of this kind.

#include "GenericFunction.h"

class SolidProfile : public GenericFunction {
public:
    // k = 1 / (1 - cut_off)^2, or 0 for a cut-off of exactly 1 (1 everywhere).
    explicit SolidProfile(float cut_off);
    SolidProfile(const SolidProfile& other) = default;

    static const GenericFunctionID& sKindId();

    using GenericFunction::operator();
    // 1 for x up to the cut-off, else 1 - k (x - cut-off)^2.
    float operator()(float x) const override;
    GenericFunction* copy() const override;
    // Same kind and equal cut-offs.
    bool operator==(const GenericFunction& other) const override;
    bool is_solid() const override { return true; }
    virtual float cut_off() const { return m_cutOff; }

private:
    float m_cutOff;
    float m_k;
};
