#pragma once
// The IFF image format in the registry: read-only, one flattened picture per file (awIFFUtils).
// Never opened as layers: open() answers an empty size, save() false.

#include "awImageFileIO.h"

class awIffFileIO : public awImageFileIO {
public:
    awIffFileIO();

    bool canRead() const override { return true; }
    bool canWrite() const override { return false; }
    bool willLoseData(int) const override { return true; }
    bool supportMultiLayers() const override { return false; }
    aw::Reference<ilSPMemoryImg> open(const awOS::Filename& file, int stack, bool& layersLoaded, ilSize& size,
                                      awFileMetadata* metadata, awUtil::AsyncTaskProgress* progress) override;
    bool save(ilSPMemoryImg& composite, const awOS::Filename& file, int stack, awFileMetadata* metadata, bool option,
              awUtil::AsyncTaskProgress* progress) override;
    bool getFlattenedImageSize(const awOS::Filename& file, int& width, int& height) override;
    aw::Reference<ilSPMemoryImg> readFlattenedImage(const awOS::Filename& file, awString::CString& type,
                                                    awFileMetadata* metadata) override;
};
