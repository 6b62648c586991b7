#pragma once
// "ImageSize": the whole image scaled about its centre to a new pixel size, and the document
// given a new resolution and unit. The image-size dialog issues it; undo is the scale command's.

#include "TpUnits.h"
#include "awAction.h"

#include <cstdint>

class awActionEvent;
class awDictionary;

class TpImageSizeAction : public awAction {
public:
    // The load defaults: 0 by 0 (refused until a size is read), resolution 0, no unit.
    TpImageSizeAction();
    TpImageSizeAction(std::int32_t width, std::int32_t height, float resolution, TpUnits::ResolutionUnit unit);
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "ImageSize"; }

    // "width", "height", "resolution" (a real number) and "resolutionUnit" ("pixels/inch",
    // "pixels/cm" or "pixels/mm").
    awDictionary* properties() override;
    // Each number present sets its field; "resolutionUnit" is always read (absent or unknown:
    // no unit).
    void setProperties(awDictionary* properties) override;
    // False for a side of 15 or less, a size past the engine's limits, or without a document;
    // else the scale command's answer, after which the view is redrawn.
    bool performAction() override;
    awString::CString stringName() const override { return sName(); }

    std::int32_t width() const { return m_width; }
    std::int32_t height() const { return m_height; }
    float resolution() const { return m_resolution; }
    TpUnits::ResolutionUnit resolutionUnit() const { return m_unit; }

private:
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    float m_resolution = 0.0f;
    TpUnits::ResolutionUnit m_unit = TpUnits::eNoResolutionUnit;
};
