/*
 * Walks the pages that cover a tile, x fastest, then y, z and the channel pages. The constructor
 * records the tile and the channel range or list, reset() turns them into a first position, step
 * and limit per axis, and more() moves m_cur one page at a time. setPageBorder changes that grid,
 * so it makes the next more() run reset() first.
 */
#include "ilTileIter.h"

#include "ilConfig.h"

#include <algorithm>

namespace {

// Remainder in [0, m) for any a, also negative.
int floorMod(int a, int m)
{
    // C++ remainders take the sign of a: -5 % 4 is -1, which becomes 3, so roundDownTo(-5, 4)
    // gives -8.
    const int r = a % m;
    return r < 0 ? r + m : r;
}

int roundDownTo(int a, int m) { return a - floorMod(a, m); }

int ceilDiv(int a, int b) { return a <= 0 ? 0 : (a + b - 1) / b; }

} // namespace

ilTileIter::ilTileIter(const ilTile& tile, int pageX, int pageY, int pageZ, int pageC, int imageChannels,
                       const ilConfig* cfg, int unaligned)
    : m_start{tile.x, tile.y, tile.z}, m_end{tile.x + tile.nx, tile.y + tile.ny, tile.z + tile.nz},
      m_page{pageX, pageY, pageZ, pageC}, m_unaligned(unaligned)
{
    if (!cfg) {
        m_chanFirst = 0;
        m_chanEnd = imageChannels;
        return;
    }
    const int count = cfg->channels > 0 ? cfg->channels : imageChannels;
    if (cfg->chanList) {
        m_list = cfg->chanList;
        m_listLen = count;
        // The empty range tells reset() to derive it from the list.
        m_chanFirst = m_chanEnd = 0; // worked out at reset
    } else {
        m_chanFirst = cfg->choff;
        m_chanEnd = cfg->choff + count;
    }
}

void ilTileIter::setPageBorder(int bx, int by, int bz, int endsStay)
{
    m_border[0] = bx;
    m_border[1] = by;
    m_border[2] = bz;
    m_endsStay = endsStay;
    m_needsReset = 1;
}

bool ilTileIter::channelPageHasListed(int c) const
{
    if (!m_list)
        return true;
    for (int i = 0; i < m_listLen; ++i)
        if (m_list[i] >= c && m_list[i] < c + m_page[3])
            return true;
    return false;
}

// Steps c to the next channel page that holds a listed channel; false when the range is used up.
bool ilTileIter::nextChannelPage(int& c) const
{
    for (c += m_page[3]; c < m_chanEnd; c += m_page[3])
        if (channelPageHasListed(c))
            return true;
    return false;
}

int ilTileIter::reset()
{
    m_needsReset = 0;
    m_started = 0;
    m_numPages = 0;
    for (int a = 0; a < 3; ++a)
        if (m_end[a] <= m_start[a])
            return 0;
    // A page grid without extent has no pages (and must not loop forever).
    for (int a = 0; a < 4; ++a)
        if (m_page[a] <= 0)
            return 0;

    // Builds the range of whole channel pages around the list, ignoring negative entries. With 4
    // channels a page, the list 1, 9 gives 0 to 12, and page 4 is passed over later by
    // channelPageHasListed. The range then stays for later resets.
    if (m_list && m_chanEnd <= m_chanFirst) {
        bool any = false;
        int lo = 0, hi = 0;
        for (int i = 0; i < m_listLen; ++i) {
            const int k = m_list[i];
            if (k < 0)
                continue;
            const int pageStart = roundDownTo(k, m_page[3]);
            lo = any ? std::min(lo, pageStart) : pageStart;
            hi = any ? std::max(hi, pageStart + m_page[3]) : pageStart + m_page[3];
            any = true;
        }
        if (!any)
            return 0;
        m_chanFirst = lo;
        m_chanEnd = hi;
    }
    if (m_chanEnd <= m_chanFirst)
        return 0;

    for (int a = 0; a < 3; ++a) {
        // Neighbouring pages overlap by twice the border, so the step is the page without its
        // borders; a border that leaves no step gives no pages.
        m_step[a] = m_page[a] - 2 * m_border[a];
        if (m_step[a] <= 0)
            return 0;
        const int rem = m_unaligned ? 0 : floorMod(m_start[a], m_step[a]);
        // With page 64 and border 2 the step is 60: a start of 70 gives 70 - 10 - 2 = 58, or 68
        // when unaligned.
        m_first[a] = m_start[a] - rem - m_border[a];
        // With that grid and an end of 180, the limit 178 stops after pages 58 and 118; m_endsStay
        // keeps 180 and adds page 178.
        m_limit[a] = m_endsStay ? m_end[a] : m_end[a] - m_border[a];
    }
    m_first[3] = m_unaligned ? m_chanFirst : roundDownTo(m_chanFirst, m_page[3]);

    long long pages = 1;
    for (int a = 0; a < 3; ++a)
        pages *= ceilDiv(m_limit[a] - m_first[a], m_step[a]);
    // With a list this counts the whole range, including channel pages the walk passes over.
    pages *= ceilDiv(m_chanEnd - m_first[3], m_page[3]);
    m_numPages = static_cast<int>(std::min<long long>(pages, 0x7fffffff));
    if (m_numPages <= 0)
        return 0;
    // With a list the first channel page may hold none of the listed channels.
    int c = m_first[3];
    if (!channelPageHasListed(c) && !nextChannelPage(c))
        return 0;
    return 1;
}

int ilTileIter::more()
{
    if (m_needsReset && !reset())
        return 0;
    if (m_numPages <= 0 || m_started == 2)
        return 0;
    if (!m_started) {
        m_started = 1;
        m_cur[0] = m_first[0];
        m_cur[1] = m_first[1];
        m_cur[2] = m_first[2];
        m_cur[3] = m_first[3];
        // Repeats the check of reset(), which can fail on it with m_numPages already above 0.
        if (!channelPageHasListed(m_cur[3]) && !nextChannelPage(m_cur[3])) {
            m_started = 2;
            return 0;
        }
        return 1;
    }
    // Works like an odometer: an axis that reaches its limit returns to its first page and the
    // next axis moves on.
    for (int a = 0; a < 3; ++a) {
        m_cur[a] += m_step[a];
        if (m_cur[a] < m_limit[a])
            return 1;
        m_cur[a] = m_first[a];
    }
    if (nextChannelPage(m_cur[3]))
        return 1;
    m_started = 2; // the walk is over until the next reset
    return 0;
}
