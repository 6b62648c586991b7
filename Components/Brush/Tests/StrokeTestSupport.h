#pragma once
// Shared by the stamp and stroke tests: stamps of one colour, and a painter that records the
// dabs a stroke asks for (with the stamp's state at each) instead of drawing them.

#include "BrushProfile.h"
#include "PaintOps.h"
#include "Stamp.h"
#include "XYStream.h"

#include "awReference.h"

#include <vector>

// A stamp of one premultiplied colour with a stock profile at radius.
inline aw::Reference<Stamp> strokeColorStamp(float radius, BrushProfile::BrushProfileType profile,
                                             float r = 1.0f, float g = 0.0f, float b = 0.0f, float a = 1.0f)
{
    aw::Reference<Stamp> s(new Stamp);
    s->set_color(r, g, b, a);
    s->set_radius(radius);
    s->set_profile(MakeProfile(profile, radius));
    return s;
}

// What a recorded dab saw.
struct RecordedDab {
    float x = 0, y = 0;
    float radius = 0, opacity = 0, angle = 0, squish = 0;
    int sourceOffsetX = 0, sourceOffsetY = 0;
    bool listForm = false; // drawn by the list form (a bleed dab), not from a stream
};

class RecordingPainter : public PaintOps {
public:
    RecordingPainter() : PaintOps(nullptr, 0) {}

    int set_stamp(Stamp* stamp, StampFeedback) override
    {
        m_stamp = stamp;
        ++setStampCalls;
        return stamp ? 1 : 0;
    }
    Stamp* get_stamp() const override { return m_stamp; }
    int draw_stamps(PointStream& stream, float (*)()) override
    {
        ++streamDraws;
        Point p;
        while (stream.next(p))
            record(p, false);
        return result;
    }
    int draw_stamps(const Point* points, int count, float (*)()) override
    {
        for (int i = 0; i < count; ++i)
            record(points[i], true);
        return result;
    }
    int connect_stamps(int, int, int) override { return 0; }
    void BeginOperation() override { ++operationsBegun; }
    void EndOperation() override { ++operationsEnded; }

    std::vector<RecordedDab> dabs;
    int result = 0;
    int streamDraws = 0;
    int setStampCalls = 0;
    int operationsBegun = 0;
    int operationsEnded = 0;

private:
    void record(const Point& p, bool list)
    {
        RecordedDab d;
        d.x = p.x;
        d.y = p.y;
        d.listForm = list;
        if (m_stamp) {
            d.radius = m_stamp->get_radius();
            d.opacity = m_stamp->get_opacity();
            d.angle = m_stamp->get_angle();
            d.squish = m_stamp->get_squish();
            d.sourceOffsetX = m_stamp->get_source_offset_x();
            d.sourceOffsetY = m_stamp->get_source_offset_y();
        }
        dabs.push_back(d);
    }

    Stamp* m_stamp = nullptr;
};
