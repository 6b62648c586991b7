#pragma once
// A snapshot of a selection: its outline points, its bounding region, the selection tool's mode
// and its float-after-select flag. The selection tools take one before and one after each edit;
// the selection command holds the pair and puts the tool back into either. Nothing checks that
// the region and the points agree: the region is whatever was last set or computed.

#include "LassoPt.h"
#include "ilTile.h"

#include <cstdint>
#include <memory>

class TpXFormMatrix;

class TpSelectState {
public:
    // No points, region (0, 0, 0, 0, 0, 1), mode 0, float after select.
    TpSelectState() = default;
    TpSelectState(const TpSelectState&) = delete;
    TpSelectState& operator=(const TpSelectState&) = delete;
    ~TpSelectState() = default;

    // Copies n points (none for n of 0 or less).
    void setPts(const LassoPt* points, int n);
    // The points (null when none) and their count.
    LassoPt* getPts(int& n) const
    {
        n = m_count;
        return m_points.get();
    }
    void setRegion(const ilTile& region) { m_region = region; }
    const ilTile& getRegion() const { return m_region; }
    // Region x, y and sizes from the points; z and its size stay. Nothing without points.
    void calculateBoundingRegion();

    // Each maps every point and recomputes the region; without points nothing changes.
    void applyMatrix(const TpXFormMatrix& m);
    // Nothing for factors of exactly (1, 1), even with a stale region.
    void scalePoints(float px, float py, float sx, float sy);
    // Nothing for exactly 0 degrees.
    void rotatePoints(float px, float py, float degrees);

    // A copy the caller owns.
    TpSelectState* clone() const;

    int getMode() const { return m_mode; }
    void setMode(int mode) { m_mode = mode; }
    bool getFloatAfterSelect() const { return m_floatAfterSelect; }
    void setFloatAfterSelect(bool on) { m_floatAfterSelect = on; }

private:
    std::unique_ptr<LassoPt[]> m_points;
    std::int32_t m_count = 0;
    ilTile m_region{0, 0, 0, 0, 0, 1};
    std::int32_t m_mode = 0;
    bool m_floatAfterSelect = true;
};
