#pragma once
// The brush panels' view of the brush library: the quick brush ids, and per group its brushes'
// ids, names and icon names. Main thread only.

#include "awStringIString.h"

#include <cstdint>
#include <vector>

class TpBrushManager {
public:
    struct BrushIconInfo {
        std::uint32_t id = 0;
        awString::IString displayName;
        awString::IString normalIcon;
        awString::IString selectedIcon;
        awString::IString disabledIcon;
        awString::IString fourthIcon; // left empty by the library
    };
    struct BrushGroupInfo {
        int index = 0;
        awString::IString displayName;
        std::vector<BrushIconInfo> brushes;
    };

    // Made on first use from the library's quick list.
    static TpBrushManager& instance();

    // The quick brush ids; refresh reads them from the library again first.
    const std::vector<std::uint32_t>& getQuickAccessBrushes(bool refresh);
    // Appends one record per library group to out; true.
    bool getAllPreDefinedGroupInfo(std::vector<BrushGroupInfo>& out) const;
    // The brush's name and icons (an unknown id: its id and empty texts); true.
    bool getBrushIconInfo(std::uint32_t id, BrushIconInfo& info) const;

private:
    TpBrushManager();
    void refill();

    std::vector<std::uint32_t> m_quickAccessBrushes;
};
