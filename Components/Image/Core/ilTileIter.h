#pragma once
// Walks the pages that a tile touches, for page locking and paged transfers: x fastest, then
// y, z and the channel page. Pages lie on a grid anchored at 0 whose step is the page size
// minus twice the page border. A value object used by one thread.
//
//     ilTileIter it(tile, 128, 128, 1, 4, channels, cfg, 0);
//     while (it.more()) use(it.getX(), it.getY(), it.getZ(), it.getC());

#include "ilTile.h"

#include <cstdint>

struct ilConfig;

class ilTileIter {
public:
    // The channel range is [choff, choff + count) of cfg without a channel list, [0,
    // imageChannels) without cfg, and is worked out from the list at the first reset when cfg
    // has one (a cfg count of 0 means imageChannels). With unaligned set the walk starts at the
    // tile's own origin instead of the page grid's. cfg and its list must outlive the iterator.
    ilTileIter(const ilTile& tile, int pageX, int pageY, int pageZ, int pageC, int imageChannels,
               const ilConfig* cfg = nullptr, int unaligned = 0);

    // Border around every page; with endsStay clear the tile's far ends are pulled in by it.
    void setPageBorder(int bx, int by, int bz, int endsStay);

    // Prepares the walk; non-zero when there is at least one page. more() calls it when needed.
    int reset();
    // Moves to the next page (the first page on the first call); non-zero while one is current.
    int more();

    int getX() const { return m_cur[0]; }
    int getY() const { return m_cur[1]; }
    int getZ() const { return m_cur[2]; }
    int getC() const { return m_cur[3]; }
    int getNumPages() const { return m_numPages; }

private:
    bool channelPageHasListed(int c) const;
    bool nextChannelPage(int& c) const;

    std::int32_t m_start[3];
    std::int32_t m_end[3];
    std::int32_t m_page[4];
    std::int32_t m_border[3] = {0, 0, 0};
    std::int32_t m_endsStay = 1;
    std::int32_t m_chanFirst = 0, m_chanEnd = 0;
    const std::int32_t* m_list = nullptr;
    std::int32_t m_listLen = 0;
    std::int32_t m_unaligned = 0;
    std::int32_t m_step[3] = {0, 0, 0};
    std::int32_t m_first[4] = {0, 0, 0, 0};
    std::int32_t m_limit[3] = {0, 0, 0}; // tile ends after the border adjustment of reset
    std::int32_t m_cur[4] = {0, 0, 0, 0};
    std::int32_t m_numPages = 0;
    std::int32_t m_needsReset = 1;
    std::int32_t m_started = 0; // 0 before the first page, 1 walking, 2 done
};
