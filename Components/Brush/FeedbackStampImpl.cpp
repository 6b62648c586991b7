/*
 * Forwards each dab's position and the stamp's current settings to the callback; without a
 * callback, put still returns 0 for success.
 */
#include "FeedbackStampImpl.h"

#include "Stamp.h"

FeedbackStampImpl::FeedbackStampImpl(Stamp* stamp, PaintOps& painter, PaintOps::StampFeedback feedback)
    : SepILStampImpl(stamp, painter), m_feedback(feedback)
{
}

int FeedbackStampImpl::put(float x, float y, ilTile&)
{
    const Stamp* s = callerStamp();
    if (!s)
        return -1;
    if (m_feedback)
        m_feedback(x, y, s->get_radius(), s->get_opacity(), s->get_squish(), s->get_angle());
    return 0;
}
