#pragma once
// "SelectionMask": the selection a recording began with. A recording replays its strokes and
// fills through the selection that confined them; begun while a selection exists, it first
// records that selection (sRecordAtStart), and its replay puts the selection back before the
// input it recorded, as the brush, colour and tool states are kept with the input they shaped.

#include "awAction.h"
#include "awReference.h"

#include <cstdint>

class awActionEvent;
class awDictionary;
class ilSPMemoryImg;

class TpSelectionMaskAction : public awAction {
public:
    // The load defaults: no pixels, fill 0 (nothing protected), offset 0, active.
    TpSelectionMaskAction();
    ~TpSelectionMaskAction() override;
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "SelectionMask"; }

    // The current stack's selection mask as an action; null when no selection is in force (no
    // mask layer, the mask switched off, or nothing protected).
    static TpSelectionMaskAction* sFromCanvas();
    // While recording: records the canvas's selection, when there is one, as the recording's
    // first action. The recording-start hook of the playback manager (the action catalogue
    // installs it).
    static void sRecordAtStart();

    // "maskImage": an image value holding the mask's written area, the mask value in each of
    // its four channels (a picture every image file keeps); "maskX", "maskY": where that area
    // lies in the mask; "maskFill": the value outside it; "offsetX", "offsetY": the mask
    // layer's offset; "maskActive".
    awDictionary* properties() override;
    // Numbers present set their fields; the image is taken only from an image value.
    void setProperties(awDictionary* properties) override;
    // Puts the mask back on the current stack (a stroke record of the mask layer). False
    // without a stack, or when the image does not have four channels of bytes.
    bool performAction() override;
    awString::CString stringName() const override { return sName(); }

    ilSPMemoryImg* pixels() const { return m_pixels.get(); }

private:
    aw::Reference<ilSPMemoryImg> m_pixels;
    std::int32_t m_maskX = 0, m_maskY = 0;
    std::int32_t m_fill = 0;
    std::int32_t m_offsetX = 0, m_offsetY = 0;
    bool m_active = true;
};
