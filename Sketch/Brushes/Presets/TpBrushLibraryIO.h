#pragma once
// The brush library's entry among the user-data files ("brushPresets.xml" in the preference
// folder). Reading at start-up takes the user's library from the file, only when the file reads
// whole: it is read into a scratch registry first. A file that fails (damaged, or of a newer
// version, or a FIFO or device in its place) is kept beside under the first free name of
// "brushPresets.xml.bad", ".bad-2", ..., with a notice for the person
// (awPersistentDataIO::keepDamagedAside), and a fresh file is written at once, so quit never
// writes a mixture over the user's brushes (a file that could not be moved is left alone and
// never written). Without quick brushes (a first
// start) the factory groups and quick list are built; a library without the marker-colour group
// gets it. Then every brush gets its marking-menu command, and the user's icon and texture
// folders are placed beside the file. Writing stores the whole library.

#include "awPersistentDataIO.h"

class TpBrushLibraryIO : public awPersistentDataIO {
public:
    TpBrushLibraryIO();
    bool write(const awPersistentDataMap& map) const override;
    bool read(awPersistentDataMap& map) const override;
};
