#include "TpCanvasFlushRule.h"

#include "ilTileUnion.h"

bool TpCanvasFlushRule::afterPaint(const ilTile& pixels, bool redrawBlocked, bool resized, bool penSample)
{
    if (redrawBlocked || resized || (m_ticksSinceFlush < 1 && !penSample)) {
        // What several paints left is united, not replaced: the next tick shows all of it.
        m_pending = ilTileUnion(m_pending, ilTile(pixels.x, pixels.y, 0, pixels.nx, pixels.ny, 1));
        return false;
    }
    ++m_flushes;
    m_ticksSinceFlush = 0;
    m_pending = ilTile(0, 0, 0, 0, 0, 1);
    return true;
}
