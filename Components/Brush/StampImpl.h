#pragma once
// The abstract base of the stamp implementations: the objects that put a stamp's dab into a
// painter's target (a plain dab-image copy, a separately sourced dab, a feedback stub). The
// software painter owns its implementations and picks one per stamp. Main thread only.

#include "ilTile.h"

class PaintOps;
class Stamp;

class StampImpl {
public:
    // Stores the painter, which must outlive the implementation.
    explicit StampImpl(PaintOps& painter) : m_painter(painter) {}
    StampImpl(const StampImpl&) = delete;
    StampImpl& operator=(const StampImpl&) = delete;

    // Puts one dab centred at (x, y) and reports the rectangle it modified; 0 or a failure.
    virtual int put(float x, float y, ilTile& modified) = 0;
    // Bracket a run of puts: begin_put answers 0 (or a failure), end_put does nothing.
    virtual int begin_put() { return 0; }
    virtual void end_put() {}
    // Whether there is a stamp / whether it is stamp.
    virtual bool implemented() = 0;
    virtual bool implementing(Stamp* stamp) = 0;
    // Takes stamp as the implemented stamp; answers implemented().
    virtual bool implement(Stamp* stamp) = 0;
    virtual ~StampImpl() = default;

    PaintOps& painter() const { return m_painter; }

private:
    PaintOps& m_painter;
};
