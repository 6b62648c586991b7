#include "ProfileLut.h"

#include "GenericFunction.h"
#include "ILStampImg.h"

#include <cmath>

ProfileLut::ProfileLut(const GenericFunction* f) : m_table(new std::uint16_t[kLevels * kEntries]())
{
    if (!f)
        return;
    m_function = f->copy();
    m_function->ref();
    ILStampImg::make_maps();
    const float* levels = ILStampImg::opacity_level_;
    for (int i = 0; i < kEntries - 1; ++i) {
        const float x = static_cast<float>(i) * 0.00024420026f; // 1/4095 in float: x ends at 1
        const float fx = (*m_function)(x);
        for (int level = 0; level < kLevels; ++level) {
            const float v = fx * levels[level];
            std::uint16_t entry = 0;
            // A damaged profile may give NaN or an infinity: counted as no coverage, never
            // converted.
            if (!std::isfinite(v) || v <= 0.0f)
                entry = 0;
            else if (v >= 1.0f)
                entry = 255;
            else
                entry = static_cast<std::uint16_t>(255.0f * v);
            m_table[level * kEntries + i] = entry;
        }
    }
    // Entry 4096 of every row stays 0.
}

ProfileLut::~ProfileLut() { Resource::unref(m_function); }

bool ProfileLut::samples(const GenericFunction* f) const
{
    if (!m_function || !f)
        return !m_function && !f;
    return *m_function == *f;
}
