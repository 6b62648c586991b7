#pragma once
// The TZD layered format in the registry: one zlib stream holding, big-endian, a header (version,
// canvas size, layer count, composite offset), one record per layer from the bottom (name, place
// and size of the painted pixels, opacity, visibility, blend code, lock, straight-colour A, R, G, B
// pixels rows from the top) and the composite picture. Files of version 1 and 2 are read too (no
// composite; version 1 without the lock).
//
// The format reads and writes a layered picture (readPicture, writePicture); open() and save()
// are the registry's entry points on an engine layer stack, thin wrappers that hand the picture
// to and from the stack through the picture-stack port (awImageFileStack.cpp).
//
// A file is checked whole before any pixels are read: a header or record out of the canvas
// limits or the paged-image plane, a pixel count other than 0 or width x height x 4, a record
// longer than its pixels need, or a record or composite past the data refuses the file (and an
// open leaves the stack's layers as they were). Files are inflated as they are read, never held
// whole: a read takes two passes over the data (checking, then reading one layer at a time); the
// size and metadata inflate the header alone. A layer whose pixels are all clear comes in without
// pixels. Saving fails unless every byte reached the disk.
//
// One object serves every TZD load and save of the process; calls keep no state between them but
// the last error, and run on one thread at a time (the main thread or the background worker while
// it waits).

#include "awImageFileIO.h"
#include "awLayeredPicture.h"
#include "awUtilError.h"

#include <cstddef>
#include <cstdint>

class awTzdFileIO : public awImageFileIO {
public:
    // The version the writer stamps.
    static constexpr std::int16_t kVersion = 3;

    awTzdFileIO();

    bool canRead() const override { return true; }
    bool canWrite() const override { return true; }
    bool willLoseData(int) const override { return true; }
    bool supportMultiLayers() const override { return true; }
    awImageFileAbilities abilities(const awString::CString& suffix) const override;
    // width, height and layerCount from the header of a version-3 file; false (metadata
    // untouched) for older versions and damaged files.
    bool getFileMetadata(const awOS::Filename& file, awFileMetadata& metadata) const override;
    // Replaces the stack's layers by the file's (readPicture within the engine's limits, the top
    // layer current; a file without layers leaves the stack's layers); answers no picture (the
    // layers are the document).
    aw::Reference<ilSPMemoryImg> open(const awOS::Filename& file, int stack, bool& layersLoaded, ilSize& size,
                                      awFileMetadata* metadata, awUtil::AsyncTaskProgress* progress) override;
    // readPicture within the engine's limits, the top layer current.
    bool readsWhole() const override { return true; }
    awUtil::Error readWhole(const awOS::Filename& file, awImageFileRead& read, awFileMetadata* metadata,
                            awUtil::AsyncTaskProgress* progress) override;
    // writePicture of the stack's picture with composite.
    bool save(ilSPMemoryImg& composite, const awOS::Filename& file, int stack, awFileMetadata* metadata, bool option,
              awUtil::AsyncTaskProgress* progress) override;

    // The file's canvas size and its layers from the bottom (name, offset, opacity, visibility,
    // blend mode, lock, pixels), the top layer current, no composite. On failure the picture is
    // empty and the error names the file and the cause; records that could not be read set
    // layersUnreadable().
    awUtil::Error readPicture(const awOS::Filename& file, awLayeredPicture& picture,
                              const awPictureReadLimits& limits = awPictureReadLimits::sProcess());
    // Every layer of the picture (masks store no pixels) from the bottom, and its composite, which
    // must be an RGBA picture of the canvas's size. A nameless layer is stored as "Layer 001"
    // (its number from the bottom). Fails, naming the file and the cause, unless every byte
    // reached the disk.
    awUtil::Error writePicture(const awLayeredPicture& picture, const awOS::Filename& file);
    bool getFlattenedImageSize(const awOS::Filename& file, int& width, int& height) override;
    // The stored composite (version 3 only), type "TZD".
    aw::Reference<ilSPMemoryImg> readFlattenedImage(const awOS::Filename& file, awString::CString& type,
                                                    awFileMetadata* metadata) override;

    // The first bytes of a file (n of them) begin a TZD file: a zlib stream whose first inflated
    // bytes are a header of a known version, a positive canvas and a layer count of 0 or more.
    // Tells a file without a suffix by its content.
    static bool sHasSignature(const unsigned char* head, std::size_t n);

    // The stored code of an engine blend mode, and the engine mode of a stored code.
    static std::uint8_t blendCode(int engineMode);
    static int engineBlendMode(std::uint8_t code);
};
