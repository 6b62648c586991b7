#pragma once
// The QVX format in the registry: the PSD layout byte for byte, except that layer colours are
// stored as the engine holds them, multiplied by alpha, and read back as they are. Open and save
// report no progress and cannot be cancelled.

#include "awPsdFileIO.h"

class awQvxFileIO : public awPsdFileIO {
public:
    awQvxFileIO();

    // As PSD's, without progress.
    awUtil::Error readWhole(const awOS::Filename& file, awImageFileRead& read, awFileMetadata* metadata,
                            awUtil::AsyncTaskProgress* progress) override;
    aw::Reference<ilSPMemoryImg> open(const awOS::Filename& file, int stack, bool& layersLoaded, ilSize& size,
                                      awFileMetadata* metadata, awUtil::AsyncTaskProgress* progress) override;
    bool save(ilSPMemoryImg& composite, const awOS::Filename& file, int stack, awFileMetadata* metadata, bool option,
              awUtil::AsyncTaskProgress* progress) override;
    awImageFileAbilities abilities(const awString::CString& suffix) const override;
};
