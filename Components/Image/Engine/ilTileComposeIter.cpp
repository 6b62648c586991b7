/*
 * Cuts one box into the parts lying outside another, one part per call. The constructor turns both
 * tiles into first and last pixels and picks the step function through a member pointer; each
 * later call resumes from m_stepNo. Because A shrinks by every part handed out, parts cannot
 * overlap, and what remains of A at the end is its overlap with B, if there is one.
 */
#include "ilTileComposeIter.h"

#include <algorithm>

namespace {

// Each axis keeps its first pixel at an even index and its last right after it, so a cutting step
// can address its axis as lo and lo + 1.
enum { kCmpX0, kCmpX1, kCmpY0, kCmpY1, kCmpZ0, kCmpZ1 };

void composeToPixels(const ilTile& t, std::int32_t* p)
{
    p[kCmpX0] = t.x;
    p[kCmpX1] = t.x + t.nx - 1;
    p[kCmpY0] = t.y;
    p[kCmpY1] = t.y + t.ny - 1;
    p[kCmpZ0] = t.z;
    p[kCmpZ1] = t.z + t.nz - 1;
}

// The box whose first and last pixels p holds.
ilTile composeFromPixels(const std::int32_t* p)
{
    return ilTile(p[kCmpX0], p[kCmpY0], p[kCmpZ0], p[kCmpX1] - p[kCmpX0] + 1, p[kCmpY1] - p[kCmpY0] + 1,
                  p[kCmpZ1] - p[kCmpZ0] + 1);
}

} // namespace

ilTileComposeIter::ilTileComposeIter(const ilTile& A, const ilTile& B, ilCompose rule)
    : m_aEmpty(A.nx <= 0 || A.ny <= 0 || A.nz < 1), m_bEmpty(B.nx <= 0 || B.ny <= 0 || B.nz < 1)
{
    composeToPixels(A, m_a);
    composeToPixels(B, m_b);
    m_more = rule == ilAoutB ? &ilTileComposeIter::ilAoutB_more_ : &ilTileComposeIter::noParts_;
}

bool ilTileComposeIter::noParts_()
{
    m_stepNo = -1;
    return false;
}

// With A at 0 to 9 in x and y and B at 3 to 5, on the same z, steps 3 to 6 give rows 0 to 2, rows
// 6 to 9, then columns 0 to 2 and 6 to 9 of rows 3 to 5.
bool ilTileComposeIter::ilAoutB_more_()
{
    std::int32_t* a = m_a;
    const std::int32_t* b = m_b;
    for (;;) {
        bool produced = false;
        switch (m_stepNo) {
        case 0:
            if (m_aEmpty) {
                m_stepNo = -1;
                return false;
            }
            if (m_bEmpty) {
                m_tile = composeFromPixels(a);
                m_stepNo = -1;
                return true;
            }
            break;
        case 1: case 3: case 5: { // the part of A before B on the axis
            const int lo = m_stepNo == 1 ? kCmpZ0 : m_stepNo == 3 ? kCmpY0 : kCmpX0;
            if (a[lo] < b[lo]) {
                // When B starts past A's end, the min makes the part all that is left of A; a[lo]
                // then passes a[lo + 1], which ends the walk below.
                const std::int32_t end = std::min(a[lo + 1], b[lo] - 1);
                std::int32_t part[6];
                std::copy(a, a + 6, part);
                part[lo + 1] = end;
                m_tile = composeFromPixels(part);
                a[lo] = end + 1;
                produced = true;
            }
            break;
        }
        case 2: case 4: case 6: { // the part of A after B on the axis
            const int lo = m_stepNo == 2 ? kCmpZ0 : m_stepNo == 4 ? kCmpY0 : kCmpX0;
            if (b[lo + 1] < a[lo + 1]) {
                const std::int32_t start = std::max(a[lo], b[lo + 1] + 1);
                std::int32_t part[6];
                std::copy(a, a + 6, part);
                part[lo] = start;
                m_tile = composeFromPixels(part);
                a[lo + 1] = start - 1;
                produced = true;
            }
            break;
        }
        default:
            m_stepNo = -1;
            return false;
        }
        if (produced && (a[kCmpX0] > a[kCmpX1] || a[kCmpY0] > a[kCmpY1] || a[kCmpZ0] > a[kCmpZ1]))
            m_stepNo = -1; // nothing of A is left: this part was the last
        else
            ++m_stepNo;
        if (produced)
            return true;
    }
}
