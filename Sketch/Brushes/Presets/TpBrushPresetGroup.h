#pragma once
// One section of the brush library: an internal (unique) name, the user's display name, a
// capacity, the panel flags and the brushes in library order, each held by a counted reference.

#include "TpBrushPreset.h"

#include "awReference.h"

#include <cstdint>
#include <vector>

class TpBrushPresetGroup {
public:
    const awString::IString& getName() const { return m_name; }
    void setName(const awString::IString& name) { m_name = name; }
    // The display name the user gave; else, for an internal name "Preset N", the localized
    // "Preset %d" with N; else the localized internal name.
    awString::IString getDisplayName() const;
    void setDisplayName(const awString::IString& name) { m_displayName = name; }

    int getMaxCount() const { return m_maxCount; }
    void setMaxCount(int count) { m_maxCount = count; }
    // At or past its capacity (a group read from a file may hold more than its maximum).
    bool isFull() const { return getBrushCount() >= m_maxCount; }
    bool isCollapsed() const { return m_collapsed; }
    void setCollapsed(bool collapsed) { m_collapsed = collapsed; }
    bool isDragTarget() const { return m_dragTarget; }
    void setDragTarget(bool on) { m_dragTarget = on; }
    bool isDragSource() const { return m_dragSource; }
    void setDragSource(bool on) { m_dragSource = on; }
    bool isStandard() const { return m_standard; }

    int getBrushCount() const { return static_cast<int>(m_brushes.size()); }
    // index within 0 to count - 1 (the caller's guarantee).
    aw::Reference<TpBrushPreset> getBrush(int index) const { return m_brushes[static_cast<std::size_t>(index)]; }
    // The first position holding the id, or -1.
    int findBrush(std::uint32_t id) const;
    // Copies the brush's id into its default settings, then appends it; null is ignored. The
    // capacity is the caller's to test.
    void addBrush(TpBrushPreset* brush);
    // Inserts at index (0 to count, the caller's guarantee); null is ignored.
    void insertBrush(int index, TpBrushPreset* brush);
    // Removes the first brush with the id; false when there is none.
    bool removeBrush(std::uint32_t id);
    // False for an index outside 0 to count - 1.
    bool removeBrushAt(int index);
    // Moves the brush at from to position to, shifting those between; nothing for equal or
    // invalid positions.
    void moveBrush(int from, int to);
    // "group" with its name, display name, collapsed flag and capacity, then each brush.
    void write(awXML::XMLFileWriter* writer) const;

private:
    awString::IString m_name;
    awString::IString m_displayName;
    int m_maxCount = 36;
    bool m_collapsed = false;
    bool m_dragTarget = true;
    bool m_dragSource = true;
    bool m_standard = false;
    std::vector<aw::Reference<TpBrushPreset>> m_brushes;
};
