#pragma once
// A marking menu filled from command ids through the command table. Eight ids are always given
// in the order of the positions 6, 4, 2, 8, 0, 10, 12, 14; 0 leaves a position as it is. The
// lagoon's menus and the layer and brush panes build their menus with it. Main thread only.

#include "awMarkingMenu.h"

#include <cstdint>

class TpMarkingMenu : public awMarkingMenu {
public:
    // The positions of ids 0 to 7.
    static const eLocation kIdPositions[kPositionCount];  // 6, 4, 2, 8, 0, 10, 12, 14

    TpMarkingMenu(void* owner, const std::uint32_t ids[kPositionCount]);

    // An id of 0, or one the command table makes no item for, leaves its position unchanged.
    void setCmds(const std::uint32_t ids[kPositionCount]);
    void setIcon(eLocation c, std::uint32_t id);
    // Read by the layer editor before it opens its menu.
    bool isEnabledForLayerEditor() const { return m_layerEditorFlag; }

private:
    bool m_layerEditorFlag = true;
};
