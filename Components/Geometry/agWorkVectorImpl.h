#pragma once
// Scratch vectors of the kernel's functions: Inline doubles in the caller's frame, more from the
// allocation hook (data() null when that fails), zeroed, freed when the vector goes.

#include "agKernel.h"
#include "agVector.h"

template <int Inline>
class agWorkVector {
public:
    explicit agWorkVector(int n)
        : m_n(n), m_data(n <= Inline ? m_inline : ag_al_dbl(n))
    {
        if (m_data)
            ag_V_zero(m_data, n);
    }
    ~agWorkVector()
    {
        if (m_data && m_data != m_inline)
            ag_dal_dbl(&m_data, m_n);
    }
    agWorkVector(const agWorkVector&) = delete;
    agWorkVector& operator=(const agWorkVector&) = delete;
    double* data() { return m_data; }

private:
    double m_inline[Inline > 0 ? Inline : 1];
    int m_n;
    double* m_data;
};
