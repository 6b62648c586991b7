#pragma once
// The recorded New command, and the base of the commands that replace the drawing (open, next
// and previous file). It carries the answer to the save-changes prompt (1 save, 0 discard, -1
// cancel) and the size and resolution of the canvas made, so that a replay makes the same canvas
// without asking. The save-as fields of its base serve a save the prompt asked for.

#include "TpSaveFileAsAction.h"
#include "TpUnits.h"

#include <cstdint>

class TpFileNewAction : public TpSaveFileAsAction {
public:
    std::int32_t saveAnswer() const { return m_saveAnswer; }
    void setSaveAnswer(std::int32_t answer) { m_saveAnswer = answer; }
    std::int32_t canvasWidth() const { return m_canvasWidth; }
    std::int32_t canvasHeight() const { return m_canvasHeight; }
    float canvasResolution() const { return m_canvasResolution; }
    TpUnits::ResolutionUnit canvasResolutionUnit() const { return m_canvasResolutionUnit; }
    void setCanvasSize(std::int32_t width, std::int32_t height)
    {
        m_canvasWidth = width;
        m_canvasHeight = height;
    }
    void setCanvasResolution(float resolution, TpUnits::ResolutionUnit unit)
    {
        m_canvasResolution = resolution;
        m_canvasResolutionUnit = unit;
    }

    bool performAction() override;
    // The size only when both sides are given, the resolution only with a value above 0 and a
    // unit.
    awDictionary* properties() override;
    void setProperties(awDictionary* properties) override;
    awString::CString stringName() const override { return sName(); }
    static awString::CString sName() { return "FileNew"; }

private:
    std::int32_t m_saveAnswer = 0;
    std::int32_t m_canvasWidth = 0;
    std::int32_t m_canvasHeight = 0;
    float m_canvasResolution = 0.0f;
    TpUnits::ResolutionUnit m_canvasResolutionUnit = TpUnits::eNoResolutionUnit;
};
