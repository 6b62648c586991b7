#pragma once
// The PSD writer and importer work on the stack they are given as the current one and make the
// stack that was current before it current again however they end (failure and cancel too).

#include "PaintManager.h"

class awPsdCurrentStack {
public:
    explicit awPsdCurrentStack(int target) : m_previous(PaintCore.GetCurrentLayerStack())
    {
        PaintCore.SetCurrentLayerStack(target);
    }
    ~awPsdCurrentStack() { PaintCore.SetCurrentLayerStack(m_previous); }
    awPsdCurrentStack(const awPsdCurrentStack&) = delete;
    awPsdCurrentStack& operator=(const awPsdCurrentStack&) = delete;

private:
    int m_previous;
};
