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

// Scratch arrays of pointers or other plain values: Inline in the caller's frame, more from the
// allocation hook (data() null when that fails), freed when the array goes.
template <class T, int Inline>
class agWorkArray {
public:
    explicit agWorkArray(int n)
        : m_n(n), m_data(n <= Inline ? m_inline : static_cast<T*>(ag_al_mem(sizeof(T) * static_cast<std::size_t>(n))))
    {
    }
    ~agWorkArray()
    {
        if (m_data && m_data != m_inline) {
            void* block = m_data;
            ag_dal_mem(&block, sizeof(T) * static_cast<std::size_t>(m_n));
        }
    }
    agWorkArray(const agWorkArray&) = delete;
    agWorkArray& operator=(const agWorkArray&) = delete;
    T* data() { return m_data; }
    T& operator[](int i) { return m_data[i]; }

private:
    T m_inline[Inline > 0 ? Inline : 1];
    int m_n;
    T* m_data;
};
