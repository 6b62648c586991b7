#pragma once
// The quick brushes: an ordered list of brush ids. Repeats are the registry's to prevent.

#include <cstdint>
#include <vector>

namespace awXML {
class XMLFileWriter;
}

class TpBrushPresetQuickGroup {
public:
    int getBrushCount() const { return static_cast<int>(m_ids.size()); }
    // index within 0 to count - 1 (the caller's guarantee).
    std::uint32_t getBrush(int index) const { return m_ids[static_cast<std::size_t>(index)]; }
    void addBrush(std::uint32_t id) { m_ids.push_back(id); }
    bool hasBrush(std::uint32_t id) const;
    void clear() { m_ids.clear(); }
    // The slot of oldId takes newId, and a slot newId already had takes oldId (a swap); false,
    // changing nothing, when oldId is not in the list.
    bool replaceBrush(std::uint32_t newId, std::uint32_t oldId);
    // "quickGroup" with one "cmdId" element per id, in order.
    void write(awXML::XMLFileWriter* writer) const;

    const std::vector<std::uint32_t>& ids() const { return m_ids; }

private:
    std::vector<std::uint32_t> m_ids;
};
