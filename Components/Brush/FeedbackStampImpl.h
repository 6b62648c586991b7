#pragma once
// A stamp implementation that draws nothing: it reports each dab (centre, radius, opacity,
// squish, angle) to a function, for callers that want the dab positions of a stroke rather than
// its pixels. Main thread only.

#include "PaintOps.h"
#include "SepILStampImpl.h"

class FeedbackStampImpl : public SepILStampImpl {
public:
    FeedbackStampImpl(Stamp* stamp, PaintOps& painter, PaintOps::StampFeedback feedback);

    // Calls the function with (x, y) and the stamp's radius, dab opacity, squish and angle;
    // modified stays as it was. 0, or -1 without a stamp.
    int put(float x, float y, ilTile& modified) override;

    PaintOps::StampFeedback feedback() const { return m_feedback; }
    void setFeedback(PaintOps::StampFeedback feedback) { m_feedback = feedback; }

private:
    PaintOps::StampFeedback m_feedback;
};
