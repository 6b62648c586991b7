#pragma once
// Where the brush pane gets its brushes: the quick-access brushes and every brush set of the
// library as icon records.

#include "TpBrushManager.h"

#include <vector>

using BrushIconInfo = TpBrushManager::BrushIconInfo;
using BrushGroupInfo = TpBrushManager::BrushGroupInfo;

class IQuickAccessBrushesDataProvider {
public:
    virtual ~IQuickAccessBrushesDataProvider() = default;
    // The quick-access brushes in the order of the library's quick list; refresh reads the list
    // from the library again first, else the list read last is answered.
    virtual void getQuickAccessBrushes(std::vector<BrushIconInfo>& out, bool refresh) = 0;
    // Appends one record per brush set, in library order, each with all its brushes; true.
    virtual bool getAllPreDefinedGroupInfo(std::vector<BrushGroupInfo>& out) const = 0;
};
