#pragma once
// Fakes of the links, for the tests of the application's libraries. Each counts its calls and
// answers what the test set; ScopedFakeLinks installs them for one test and removes them after.

#include "TpBrushLink.h"
#include "TpPaintEngineLink.h"

class FakeBrushLink final : public TpBrushLink {
public:
    // The preset stays the test's; it must be set before the link is asked.
    void setPreset(const awBrushPreset* preset) { m_preset = preset; }
    const awBrushPreset& GetBrushPreset() override;
    int calls() const { return m_calls; }

private:
    const awBrushPreset* m_preset = nullptr;
    int m_calls = 0;
};

class FakePaintEngineLink final : public TpPaintEngineLink {
public:
    void setColor(const PaintColor& color) { m_color = color; }
    PaintColor GetPaintColor() override
    {
        ++m_calls;
        return m_color;
    }
    int calls() const { return m_calls; }

private:
    PaintColor m_color{0.0f, 0.0f, 0.0f, 1.0f};
    int m_calls = 0;
};

class ScopedFakeLinks {
public:
    ScopedFakeLinks();
    ~ScopedFakeLinks();
    ScopedFakeLinks(const ScopedFakeLinks&) = delete;
    ScopedFakeLinks& operator=(const ScopedFakeLinks&) = delete;
    FakeBrushLink brush;
    FakePaintEngineLink engine;
};
