#include "FakeLinks.h"

#include <cstdio>
#include <cstdlib>

const awBrushPreset& FakeBrushLink::GetBrushPreset()
{
    ++m_calls;
    if (!m_preset) {
        std::fprintf(stderr, "FakeBrushLink: asked for a preset before the test set one\n");
        std::abort();
    }
    return *m_preset;
}

ScopedFakeLinks::ScopedFakeLinks()
{
    TpBrushLink::sInstall(&brush);
    TpPaintEngineLink::sInstall(&engine);
}

ScopedFakeLinks::~ScopedFakeLinks()
{
    TpBrushLink::sInstall(nullptr);
    TpPaintEngineLink::sInstall(nullptr);
}
