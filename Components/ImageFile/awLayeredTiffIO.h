#pragma once
// The layered TIFF format, the system's own document format and its default save format: an
// ordinary TIFF whose first directory holds the flattened picture of the drawing (so any TIFF
// viewer shows it), with the layers in sub-directories of that directory and four private tags
// (50784 to 50787) for the stack and layer attributes, metadata texts, text-layer contents and
// colour labels. One instance per process (Instance_()), which also installs the library's
// message handlers and the private tags once. Layer and auxiliary-image strips hold each pixel
// as blue, green, red, alpha; the composite and thumbnail as red, green, blue, alpha.
//
// Writer: awLayeredTiffWriter.cpp; reader: awLayeredTiffReader.cpp. Both see only a layered
// picture (awLayeredPicture); the entry points that take an engine layer stack are thin wrappers
// over the engine's picture adapter (awImageFileStack.cpp). Each call opens and closes its own
// file; the picture's images must not change during a call. The picture-level calls report
// failure as an error naming the file and the cause (a JPEG-compressed file excepted, see
// readPicture); the stack-level ones by their results.

#include "awImageFileIO.h"
#include "awLayeredPicture.h"
#include "awUtilError.h"

#include <cstdarg>
#include <cstdint>

class awLayeredTiffIO : public awImageFileIO {
public:
    // "Orbel MultiLayer TIFF V1.0" (read only) and "Orbel MultiLayer TIFF V1.1" (written).
    static const char* const AW_TIFF_SOFTWARE_TAG;
    static const char* const AW_TIFF_SOFTWARE_TAG_11;
    // The text-layer block at first takes this much room; larger blocks grow it.
    static constexpr int kTextBlockBufferBytes = 131072;

    // Codes of the errors of readPicture and writePicture.
    enum ErrorCode : std::int32_t {
        eCannotOpen = 1,  // the file cannot be opened for reading (the system's reason follows)
        eNotReadable = 2, // not a TIFF this reader takes: JPEG, a kind not read, or beyond the limits
        eDamaged = 3,     // the layers' directories, strips or attributes do not hold together
        eNoSpace = 4,     // the layers need more memory and swap space than are left
        eCancelled = 5,   // the progress was cancelled
        eCannotCreate = 6, // the file cannot be created (the system's reason follows)
        eWriteFailed = 7, // a tag, strip, directory or the final flush failed (full disk, ...)
        eBadPicture = 8,  // nothing to write: no RGBA composite, or a layer without RGBA pixels
    };

    // The process's instance (one count held by the class itself).
    static awLayeredTiffIO* Instance_();

    bool canRead() const override { return true; }
    bool canWrite() const override { return true; }
    bool willLoseData(int) const override { return false; }
    bool supportMultiLayers() const override { return true; }
    awImageFileAbilities abilities(const awString::CString& suffix) const override;
    // True when the file opens as a TIFF that is not JPEG-compressed: size, resolutions, texts and
    // the layer count (the stack attribute's for a layered file, else 1). The size and resolutions
    // of a file that opens as one picture are its upright picture's (see readPicture). A
    // JPEG-compressed TIFF is left to the flattened formats, here and in readPicture.
    bool getFileMetadata(const awOS::Filename& file, awFileMetadata& metadata) const override;
    aw::Reference<ilSPMemoryImg> open(const awOS::Filename& file, int stack, bool& layersLoaded, ilSize& size,
                                      awFileMetadata* metadata, awUtil::AsyncTaskProgress* progress) override;
    // readPicture with layers within the engine's limits: the layers (stored as they are), or the
    // picture of a TIFF without layers.
    bool readsWhole() const override { return true; }
    awUtil::Error readWhole(const awOS::Filename& file, awImageFileRead& read, awFileMetadata* metadata,
                            awUtil::AsyncTaskProgress* progress) override;
    // saveTiffImg; the option is not used.
    bool save(ilSPMemoryImg& composite, const awOS::Filename& file, int stack, awFileMetadata* metadata, bool option,
              awUtil::AsyncTaskProgress* progress) override;
    bool getFlattenedImageSize(const awOS::Filename&, int&, int&) override { return false; }
    aw::Reference<ilSPMemoryImg> readFlattenedImage(const awOS::Filename&, awString::CString&, awFileMetadata*) override
    {
        return nullptr;
    }

    // Writes the picture's ordinary layers (bottom first) and its composite (RGBA, rows bottom
    // first, the canvas's size; left as it is), with the picture's resolution and, from metadata
    // when given, the document's texts, position and page. Succeeds after a cancellation too (the
    // file then holds what was written so far, and the caller discards it).
    awUtil::Error writePicture(const awLayeredPicture& picture, const awOS::Filename& file, awFileMetadata* metadata,
                               awUtil::AsyncTaskProgress* progress);
    // Reads the file into picture (emptied first). With layers asked for, a layered file's layers
    // come in with the canvas size, resolution, free text and current layer, and no composite;
    // any other TIFF, or any TIFF when layers are not asked for, comes in as its first
    // directory's picture (picture.composite, rows bottom first) without layers, upright as its
    // Orientation tag says: the picture's size and resolutions (and metadata's) swapped for 5 to 8.
    // Layers are read as stored (the writer stores the composite upright, orientation 1). Layers
    // are refused when a directory or strip is read twice, when a canvas or layer lies beyond the
    // limits, or when they would need more space than the limits leave; a layer's pages that
    // hold only its fill value stay absent. A failed read of the layers of a file that has them
    // sets layersUnreadable(). A JPEG-compressed TIFF is refused with eNotReadable and no message:
    // the flattened formats read it, or tell why not.
    awUtil::Error readPicture(const awOS::Filename& file, awLayeredPicture& picture, bool layers,
                              awFileMetadata* metadata, awUtil::AsyncTaskProgress* progress,
                              const awPictureReadLimits& limits = awPictureReadLimits());

    // Writes the stack's layers (bottom first) and composite (the document's flattened picture,
    // rows bottom first; left as it is) to file: writePicture of the stack's picture. False when
    // the file cannot be created or any tag, strip, directory or the final flush fails; true
    // after a cancellation.
    bool saveTiffImg(ilSPMemoryImg& composite, const awOS::Filename& file, int stack, awFileMetadata* metadata,
                     awUtil::AsyncTaskProgress* progress);
    // A layered file into the stack (layersLoaded true; the picture returned only carries the
    // document's size, without pixels), or any other TIFF as one picture (layersLoaded false):
    // readPicture within the engine's limits. Stack -1 asks for the picture only. On failure:
    // none, and the stack of a slot that was given is left with one empty layer.
    aw::Reference<ilSPMemoryImg> openTiffImg(const awOS::Filename& file, int stack, bool& layersLoaded,
                                             awFileMetadata* metadata, awUtil::AsyncTaskProgress* progress);

    // Tests put in what the space left for pages (memory and swap) is taken to be, over what the
    // limits say; null restores the limits' answer.
    static void SetSpaceLeftProbe(std::uint64_t (*probe)());

    // The picture with its longer side made `side` pixels (the picture itself when it already is);
    // none for a picture without four channels.
    static aw::Reference<ilSPMemoryImg> ResizeImg(ilSPMemoryImg* image, int side);
    // The library's warning and error handler: "Tiff Library Message - Module: <module>", then the
    // message, on standard output.
    static void TP_TIFFError(const char* module, const char* format, va_list arguments);

private:
    awLayeredTiffIO();
    static aw::Reference<awImageFileIO> m_instance;
};
