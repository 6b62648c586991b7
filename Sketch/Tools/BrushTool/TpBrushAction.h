#pragma once
// The recordable action "Brush": every pen sample of the brush tool becomes a compact event
// (positions on the canvas in 1/256 px, pressures in 1/65535, times in ms), is stamped, kept,
// executed at once on the brush tool and recorded while recording is on. Played back, the same
// events reach the same entry points of the tool at the recorded pace, with the brush and colour
// of their pen-down. Samples within 128 px and 65.535 s of the running point are kept as deltas.

#include "TpPreviewPointEvent.h"

#include "awPersistentAction.h"

class TpBrush;

class TpBrushAction : public awPersistentAction {
public:
    // With registerIt the action registers with the playback manager. Its events execute on the
    // brush tool there is when they run (a recording outlives the tool it was made with).
    explicit TpBrushAction(bool registerIt = true);

    static awString::CString sName() { return "Brush"; }
    awString::CString stringName() const override { return sName(); }
    // The factory's creator: a registered action; properties applied when given, the events
    // taken when there are any.
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    awPersistentAction* newInstance() override { return new TpBrushAction(false); }

    // Record and execute one sample; x and y in view pixels. The pen-down's modifiers are its
    // recorded flags (TpStrokeDownEvent): the brush tool's own pen-downs add kLiveStroke. The
    // pen-up's position is recorded and handed to the tool with the release.
    void down(float x, float y, unsigned modifiers);
    void drag(float x, float y, float pressure);
    void up(float x, float y);
    void preview(float x, float y);

    void executeEvent(awActionEvent* event) override;
    // Replays the events at their recorded pace scaled by the playback speed; the pen-down's brush
    // and colour become current first, and the stroke paints with the pen-down's symmetry and
    // steadying (the person's come back after). An action of at most one event does nothing. True.
    bool performAction() override;
    // The next hover sample is recorded as a full point.
    awAction* interruptAction() override;

    // The running point: 1/256 px, pressure 1/65535, ms.
    const TpPreviewPointEvent& current() const { return m_current; }

private:
    static TpBrush* tool();
    // The event clock in whole milliseconds.
    std::uint32_t nowMilliseconds() const;

    bool m_firstPreview = true;
    TpPreviewPointEvent m_current;
};
