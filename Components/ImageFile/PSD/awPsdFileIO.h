#pragma once
// The PSD format in the registry: a fresh awPhotoshopFileExporter or awPhotoshopFileImporter for
// each call, layer colours divided by alpha on the way out and multiplied on the way in. Keeps no
// state of its own, so the one registered object serves every call.

#include "awImageFileIO.h"

namespace awString {
class IString;
}

class awPsdFileIO : public awImageFileIO {
public:
    awPsdFileIO();

    bool canRead() const override { return true; }
    bool canWrite() const override { return true; }
    bool willLoseData(int) const override { return true; }
    bool supportMultiLayers() const override { return true; }
    awImageFileAbilities abilities(const awString::CString& suffix) const override;
    // width (columns), height (rows) and layerCount of a readable PSD; false, the metadata
    // untouched, for anything else. Resolution is left to open().
    bool getFileMetadata(const awOS::Filename& file, awFileMetadata& metadata) const override;
    static bool getFileMetadata(const awString::IString& path, awFileMetadata& metadata);
    // Layers straight into the stack; answers no picture.
    aw::Reference<ilSPMemoryImg> open(const awOS::Filename& file, int stack, bool& layersLoaded, ilSize& size,
                                      awFileMetadata* metadata, awUtil::AsyncTaskProgress* progress) override;
    // The layers (new layers), or the merged image of a file without layer records.
    bool readsWhole() const override { return true; }
    awUtil::Error readWhole(const awOS::Filename& file, awImageFileRead& read, awFileMetadata* metadata,
                            awUtil::AsyncTaskProgress* progress) override;
    bool save(ilSPMemoryImg& composite, const awOS::Filename& file, int stack, awFileMetadata* metadata, bool option,
              awUtil::AsyncTaskProgress* progress) override;
    // False, width and height untouched, when the file gave no size.
    bool getFlattenedImageSize(const awOS::Filename& file, int& width, int& height) override;
    aw::Reference<ilSPMemoryImg> readFlattenedImage(const awOS::Filename& file, awString::CString& type,
                                                    awFileMetadata* metadata) override;

protected:
    // The PSD layout with colours kept as the engine holds them (QVX) when false.
    explicit awPsdFileIO(bool premultiplied);
    // Whether the file stores straight colour (PSD) rather than the engine's premultiplied one.
    bool m_straightColour = true;
};
