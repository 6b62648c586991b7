#pragma once
// The interface of every image file format: the layered TIFF format, the flattened formats, IFF,
// PSD and QVX, TZD and the pen-sketch importer each derive from it. The image file manager keeps
// the formats in its registry and talks to them only through this interface.
//
// A format lists its display filters ("TIFF Files (*.tif,*.tiff)|*.tif;*.tiff|") and its suffixes
// (lower case with the leading dot, ".tif") for reading and writing; its constructor fills them.
//
// Layered formats: open() loads a file into the engine's layer stack `stack` (a slot; -1 asks for
// no layers: the file's flattened picture is returned instead) and sets layersLoaded when it did;
// `size` receives the document's size (width, height, depth 1, 4 channels). When layersLoaded
// stays false a returned picture is the file's flattened picture, which the manager puts into one
// layer. save() writes the stack together with `composite`, the caller's flattened RGBA picture of
// the whole document (rows bottom first); `option` is the caller's new-path flag, passed through.
//
// Pictures between formats and engine are ilSPMemoryImg, 8 bits, 4 interleaved channels R, G, B,
// A (premultiplied), row 0 at the bottom. Failure is reported only by results (false, or no
// picture); nothing is thrown across this interface but std::bad_alloc.
//
// Counted: ref() and unref() (which deletes the object when the count was 1); registries hold
// formats through aw::Reference<awImageFileIO>. The count is a plain counter: formats run on the
// main thread, or on the one background worker while the main thread waits.

#include "awFileMetadata.h"
#include "awImageFileAbilities.h"
#include "awLayeredPicture.h"
#include "awPictureStackPort.h"
#include "awReference.h"
#include "awStringCString.h"
#include "awStringIString.h"
#include "awUtilError.h"
#include "ilTile.h"

#include <cstdint>
#include <string>
#include <vector>

class ilSPMemoryImg;
struct awFileMetadata;
namespace awOS {
class Filename;
}
namespace awUtil {
class AsyncTaskProgress;
}

class awImageFileIO;

// A file read whole for an open, before any stack is touched (the image file manager's
// readImageFile), which openImageIntoLayerStack then puts into a stack. A format's readWhole fills
// picture, layers, style and leftOut; the manager the rest.
struct awImageFileRead {
    // The file's layers (layers true), else its flattened picture as picture.composite.
    awLayeredPicture picture;
    bool layers = false;
    // How the layers join a stack.
    awPictureStackPort::LoadStyle style = awPictureStackPort::LoadStyle::eStoredLayers;
    // The file holds layers that could not be read: picture holds its flattened picture instead.
    bool layersUnreadable = false;
    // Why the layers could not be read, where the layered format said (a limit passed, damage).
    awUtil::Error layersReason;
    // What of the file's picture the layers leave out (a layer group's opacity), naming it, as a
    // sentence for the person; empty when they show the file whole. Set with layers.
    std::string leftOut;
    // What the file tells (size, resolution, texts).
    awFileMetadata metadata;
    // A format that reads only into a stack (no readWhole): it opens the file there itself.
    aw::Reference<awImageFileIO> deferred;

    awImageFileRead() = default;
    ~awImageFileRead() { metadata.FreeData(); }
    awImageFileRead(const awImageFileRead&) = delete;
    awImageFileRead& operator=(const awImageFileRead&) = delete;
};

class awImageFileIO {
public:
    // Count 0, four empty lists.
    awImageFileIO() = default;
    virtual ~awImageFileIO() = default;
    awImageFileIO(const awImageFileIO&) = delete;
    awImageFileIO& operator=(const awImageFileIO&) = delete;

    awImageFileIO* ref()
    {
        ++m_refCount;
        return this;
    }
    // Deletes this object when the count was 1.
    void unref()
    {
        if (--m_refCount == 0)
            delete this;
    }
    std::int32_t refCount() const { return m_refCount; }

    virtual bool canRead() const = 0;
    virtual bool canWrite() const = 0;
    // Saving in this format loses document content.
    virtual bool willLoseData(int) const = 0;
    virtual bool supportMultiLayers() const = 0;
    // The default reports 100 by 100 pixels and one layer, touching nothing else, and answers true.
    virtual bool getFileMetadata(const awOS::Filename& file, awFileMetadata& metadata) const;
    virtual aw::Reference<ilSPMemoryImg> open(const awOS::Filename& file, int stack, bool& layersLoaded, ilSize& size,
                                              awFileMetadata* metadata, awUtil::AsyncTaskProgress* progress) = 0;
    virtual bool save(ilSPMemoryImg& composite, const awOS::Filename& file, int stack, awFileMetadata* metadata,
                      bool option, awUtil::AsyncTaskProgress* progress) = 0;
    virtual bool getFlattenedImageSize(const awOS::Filename& file, int& width, int& height) = 0;
    virtual aw::Reference<ilSPMemoryImg> readFlattenedImage(const awOS::Filename& file, awString::CString& type,
                                                            awFileMetadata* metadata) = 0;
    // Layered formats that can read a file whole without a stack answer true and read it with
    // readWhole: its layers, or its flattened picture for a file without layers, into read (no
    // stack touched), setting lastError() and layersUnreadable() as open() does. The default
    // reads nothing (open() reads straight into a stack) and fails.
    virtual bool readsWhole() const { return false; }
    virtual awUtil::Error readWhole(const awOS::Filename& file, awImageFileRead& read, awFileMetadata* metadata,
                                    awUtil::AsyncTaskProgress* progress);

    // What the format does with the type of `suffix` (lower case with its dot, ".png"), one of
    // its own suffixes. The default: readable and writable as the format is, lossless unless
    // willLoseData, layers as supportMultiLayers(), 8 bits, the application's own; no more.
    virtual awImageFileAbilities abilities(const awString::CString& suffix) const;

    // After open(): the file holds layers that this format could not read, so open() answered
    // without them and the caller falls back on the file's flattened picture (and should say
    // so). Each open() sets it.
    bool layersUnreadable() const { return m_layersUnreadable; }
    // After open() or save(): why the call failed, naming the file and the cause, or success. A
    // format that tells no reason leaves a failure without a message.
    const awUtil::Error& lastError() const { return m_lastError; }

    // The suffix (already lower-cased, with its dot: ".tiff") equals an entry of the read (write)
    // suffixes exactly; case counts.
    bool matchReadExtension(const awString::CString& suffix) const;
    bool matchWriteExtension(const awString::CString& suffix) const;

    const std::vector<awString::IString>& getReadFilters() const { return readFilters; }
    const std::vector<awString::IString>& getWriteFilters() const { return writeFilters; }
    const std::vector<awString::IString>& getReadExtensions() const { return readExtensions; }
    const std::vector<awString::IString>& getWriteExtensions() const { return writeExtensions; }

protected:
    std::vector<awString::IString> readFilters;
    std::vector<awString::IString> writeFilters;
    std::vector<awString::IString> readExtensions;
    std::vector<awString::IString> writeExtensions;
    bool m_layersUnreadable = false;
    awUtil::Error m_lastError;

private:
    std::int32_t m_refCount = 0;
};

namespace aw {
// A format deletes itself when its last holder lets go (unref), not through the holder.
template <>
struct ReferencePolicy<awImageFileIO> {
    static void ref(awImageFileIO* p) noexcept { p->ref(); }
    static void unref(awImageFileIO* p) { p->unref(); }
};
} // namespace aw
