#pragma once
// Saves the playback manager's recording to a file and loads one into it, by the file's suffix
// (any case): ".xml" is the plain XML with its image attachments beside it, ".zip" a package
// holding "recording.xml" and the attachments side by side. Packages are built and unpacked in
// a temporary folder of their own, which is removed in every case; an archive with an absolute,
// ".." or link entry is refused before anything is extracted. Main thread only.

#include "awStringIString.h"

class awActionIO {
public:
    // The one object (made on first use).
    static awActionIO* instance();

    // Reads the file and installs its recording with its duration. False for another suffix or
    // when the file cannot be read whole; the installed recording then stays as it was.
    bool loadActionsFromFile(const awString::IString& path);
    // Writes the recorded actions and duration. False for another suffix or when anything could
    // not be written; a file already at path is then left as it was.
    bool saveActionsToFile(const awString::IString& path);

private:
    awActionIO() = default;
};
