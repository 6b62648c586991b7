#pragma once
// The IFF image format in the registry: read-only, one flattened picture per file (awIFFUtils),
// read as a layered picture's composite (readPicture). Never opened as layers and never into a
// layer stack: open() answers an empty size, save() false.

#include "awImageFileIO.h"
#include "awLayeredPicture.h"
#include "awUtilError.h"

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
    // readPicture's composite; lastError() says why there is none.
    aw::Reference<ilSPMemoryImg> readFlattenedImage(const awOS::Filename& file, awString::CString& type,
                                                    awFileMetadata* metadata) override;

    // The file's picture as the composite of a picture without layers, of the picture's size.
    // On failure the picture is empty and the error names the file and the cause.
    awUtil::Error readPicture(const awOS::Filename& file, awLayeredPicture& picture);
};
