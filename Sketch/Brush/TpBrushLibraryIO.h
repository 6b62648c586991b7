#pragma once
// The brush library's place among the user-data files ("brushPresets.xml" in the preference
// folder). Reading at start-up builds the library: the factory groups and quick list when the
// library holds no quick brushes yet (a first start), else the marker-colour group merged into a
// library that lacks it; then every brush gets its marking-menu command. It also places the user's
// icon and texture folders beside the file. The user's own brushes are not stored in this file
// yet: write stores nothing and answers false.

#include "awPersistentDataIO.h"

class TpBrushLibraryIO : public awPersistentDataIO {
public:
    TpBrushLibraryIO();
    bool write(const awPersistentDataMap& map) const override;
    bool read(awPersistentDataMap& map) const override;
};
