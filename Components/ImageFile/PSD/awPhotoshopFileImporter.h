#pragma once
// Turns a PSD file into the layers of a layered picture, and answers the canvas size of a PSD
// and its merged image. Only 8-bit grey or RGB files are read. Each layer record becomes one layer
// with its name, opacity, visibility, lock, colour label and one of five blend modes (multiply,
// linear dodge, screen, overlay; anything else is normal); masks, clipping, groups and effects
// are not carried over. A layer group's records make no layers: its layers come in as layers of
// their own, hidden when the group (or one around it) is. A file without layer records comes in as
// one opaque layer "CompositeImage".
//
// A layer's planes are decoded at the layer's own size and turned into paged pixels 128 rows at a
// time, so the peak memory is one layer's planes and one band besides the pixels read. The planes
// come from the system allocator, which hands such large blocks back to the system when they go
// (the engine's memory manager, behind the global operator new, keeps every block it reserves: a
// file of many canvas-sized layers left gigabytes behind). A layer whose transparency is 0
// throughout holds no pixels, its colour planes never decoded; only the pages where a layer has
// pixels that are not transparent take memory.

#include "awLayeredPicture.h"
#include "awReference.h"
#include "awUtilError.h"
#include "awStringCString.h"
#include "ilTile.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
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

// Memory from std::malloc, given back with std::free.
template <class T>
struct awSystemAllocator {
    using value_type = T;
    awSystemAllocator() = default;
    template <class U>
    awSystemAllocator(const awSystemAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        if (void* p = n <= SIZE_MAX / sizeof(T) ? std::malloc(n * sizeof(T)) : nullptr)
            return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }
    template <class U>
    bool operator==(const awSystemAllocator<U>&) const noexcept
    {
        return true;
    }
};

class awPhotoshopFileImporter {
public:
    using Plane = std::vector<std::uint8_t, awSystemAllocator<std::uint8_t>>;

    // One layer between the file and the engine.
    struct ImportedLayer {
        std::uint32_t channelCount = 0;
        const char* name = nullptr; // owned by the open file, or "CompositeImage"
        std::uint32_t blendingType = 0;
        std::int32_t top = 0, left = 0, bottom = 0, right = 0;
        float opacity = 1.0f;
        std::uint32_t recordIndex = 0;
        bool hiddenByGroup = false; // a layer group around it is hidden
        std::uint32_t width = 0, height = 0;
        // width x height bytes each, rows from the top; empty when the layer has no such channel.
        Plane blue, green, red, transparency;
    };

    awPhotoshopFileImporter() = default;
    virtual ~awPhotoshopFileImporter();
    awPhotoshopFileImporter(const awPhotoshopFileImporter&) = delete;
    awPhotoshopFileImporter& operator=(const awPhotoshopFileImporter&) = delete;

    // Whether colours are multiplied by transparency on the way in (on by default).
    void setPremultiplyAlpha(bool on) { m_premultiply = on; }

    // Codes of readPicture's errors.
    enum ErrorCode : std::int32_t {
        eCannotOpen = 1,   // not a PSD this reader opens (the cause follows)
        eNotReadable = 2,  // not 8-bit grey or RGB, or a canvas or layer beyond the limits
        eDamaged = 3,      // a layer's or the merged image's data cannot be decoded
        eCancelled = 4,
        eNoStack = 5, // openPSDImage: the slot has no stack, or the engine refused a layer
    };

    // The file's layers into picture (emptied first), bottom first, each a paged image placed in
    // canvas pixels (offset 0) with the record's name, opacity, visibility, lock, colour label
    // and blend mode; the canvas size and resolution; no current layer (the engine's numbering
    // 0). A file without layer records gives one opaque layer "CompositeImage" of its merged
    // image.
    awUtil::Error readPicture(const awOS::Filename& path, awLayeredPicture& picture, awFileMetadata* metadata,
                              awUtil::AsyncTaskProgress* progress,
                              const awPictureReadLimits& limits = awPictureReadLimits::sProcess());
    // Replaces the layers of stack `stack` by the file's picture (as new engine layers; the stack
    // that was current is current again after it). The canvas size (width, height, 1, 4) when
    // layers came in (layersLoaded true), else a size of 0 with the layers untouched
    // (awImageFileStack.cpp: the engine's side).
    ilSize openPSDImage(const awOS::Filename& path, int stack, bool& layersLoaded, awFileMetadata* metadata,
                        awUtil::AsyncTaskProgress* progress);
    // After openPSDImage: why it failed, or success.
    const awUtil::Error& error() const { return m_error; }
    // After readPicture or openPSDImage: the number of layer records the file announced (0 when its header
    // could not be read).
    std::uint32_t announcedLayers() const { return m_layerCount; }
    // After a successful readPicture or openPSDImage: what the file's layer groups do to its
    // picture that was left out (a group's opacity or blend mode), naming the groups, as one
    // sentence for the person; empty when the layers show the file as its groups did.
    const std::string& leftOut() const { return m_leftOut; }
    // Whether files of this depth and colour mode are read at all: 8-bit grey or RGB.
    static bool sReadsKind(std::uint32_t depth, std::uint32_t mode) { return depth == 8 && (mode == 1 || mode == 3); }
    // The canvas size of a readable PSD; width and height are left as they were otherwise.
    void getPSDImageSize(const awOS::Filename& path, int& width, int& height);
    // The merged image as opaque RGBA with the bottom row first, or none.
    aw::Reference<ilSPMemoryImg> readFlattenedImage(const awOS::Filename& path, awString::CString& type,
                                                    awFileMetadata* metadata);

    // Rows per band when layers are turned into pixels.
    static constexpr std::uint32_t kBandRows = 128;
    // The most a file is read with, far beyond what a drawing holds, so that a small file cannot
    // take minutes or gigabytes: its layer records, and the pixels its layers' rectangles hold
    // together (each decoded whole, however few bytes store it). Files past them are refused
    // before any layer is read, the message naming the limit.
    static constexpr std::uint32_t kMaxLayers = 8192;
    static constexpr const char* kMaxLayersText = "8,192";
    static constexpr int kMaxLayerCanvases = 32;
    static constexpr std::uint64_t kMaxLayerPixels = std::uint64_t(kMaxLayerCanvases) *
                                                     awPictureReadLimits::kDefaultLargestArea;
    static constexpr const char* kMaxLayerPixelsText = "1,310,720,000";

private:
    std::vector<std::unique_ptr<ImportedLayer>> m_layers;
    std::uint32_t m_layerCount = 0;
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    bool m_premultiply = true;
    awUtil::Error m_error;
    std::string m_leftOut;
};
