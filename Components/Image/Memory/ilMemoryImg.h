#pragma once
// An image whose pixels all lie in one buffer, in the image's own type, order and channel
// count (row 0 first; every image of the system is in the lower-left space, so row 0 is the
// bottom row). The buffer is either owned (allocated through awMemAllocator at the first reset
// and re-allocated, zero-filled, whenever a reset finds another byte size) or caller memory
// that the image never frees. The image can also be made over another image, its input, taking
// that image's attributes and copying its pixels once, or at every reset with auto-sync.
//
// Base of the in-memory image ilSPMemoryImg. Reference-counted like every image (aw::Reference
// or ref/sRelease). One thread at a time.
//
// Status codes (sticky: once a reset leaves one, every later check returns it):
//   ilStatusUndefinedImage  no type, no order or no pixels
//   ilStatusNoMemory        the pixel memory could not be had
//   ilStatusBadInput        the input failed or is missing
//   ilStatusBadColorModel   colour model against an explicit channel count
//   ilStatusNotAllowed      the size grew past the caller memory the image was given (the image
//                           keeps the memory but refuses every tile operation, so nothing is
//                           written past its end)

#include "ilSIDImage.h"

#include <cstdint>

class ilMemoryImg : public ilSIDImage {
public:
    static const ilClassList classList; // "ilMemoryImg", parent "ilImage"

    // No size (0, 0, 1 and 0 channels), no type and no order: status ilStatusUndefinedImage once checked, unless the
    // attributes are set before the first check.
    ilMemoryImg();
    // An owned buffer for size (channels in size.c), allocated by the first reset.
    ilMemoryImg(const ilSize& size, ilType type, ilOrder order);
    // Over caller memory of at least ilDataSize(type, x * y * z * c) bytes, laid out as the
    // image's; the image never frees it and never writes past that many bytes.
    ilMemoryImg(void* data, const ilSize& size, ilType type, ilOrder order);
    // Over another image: its size, type and order; input becomes input 0 and the seed. With
    // autoSync 0 its pixels are copied once now, otherwise at every reset. A null input gives
    // status ilStatusBadInput. The seed relation holds a reference on an input of the system's own kinds: such
    // an input must live on the heap, and one that nobody else holds goes with this image.
    ilMemoryImg(ilImage* input, int autoSync);
    // Frees the page and an owned buffer.
    ~ilMemoryImg() override;

    const ilClassList* getClassId() const override { return &classList; }
    const char* getDefaultDescription() const override; // "Memory"

    // Switching it on alters the image so that the next reset copies the input again.
    void setAutoSync(int on);
    int getAutoSync() const { return m_autoSync; }
    // Makes data (caller memory, laid out for the image's attributes as they are set now) the
    // buffer, freeing an owned one, and alters the image. The image never frees data.
    void setDataPtr(void* data);
    // The buffer after the attribute check; null when the image failed its check.
    void* getDataPtr();
    // True when the buffer is caller memory.
    bool usesCallerMemory() const { return m_callerMemory; }

    [[nodiscard]] ilStatus getSubTile3D(int x, int y, int z, int nx, int ny, int nz, void* buf, int bx, int by, int bz, int bnx,
                          int bny, int bnz, const ilConfig* cfg = nullptr) override;
    [[nodiscard]] ilStatus setSubTile3D(int x, int y, int z, int nx, int ny, int nz, void* buf, int bx, int by, int bz, int bnx,
                          int bny, int bnz, const ilConfig* cfg = nullptr) override;
    // Only the tile's pixels inside the image are set; a null value writes 0 in every channel.
    // With cfg, value holds cfg's channels in cfg's type.
    [[nodiscard]] ilStatus fillTile3D(int x, int y, int z, int nx, int ny, int nz, const void* value, const ilConfig* cfg = nullptr,
                        const ilTile* keep = nullptr) override;
    // Copies straight between this image's buffer and other (through a scratch buffer when
    // other is this image, or cfg asks for another channel count). A failure of other's
    // transfer is returned. Copying out (into 0) also fills the part of other's tile outside this image
    // with this image's fill value, where other supports fills.
    [[nodiscard]] ilStatus copyTileCfg(int x, int y, int z, int nx, int ny, int nz, ilImage* other, int ox, int oy, int oz,
                         const ilConfig* cfg, int into) override;
    // The whole buffer is the one page: every request inside the image gets it (owned by the
    // image, valid until the next reset; writing into it writes the image).
    ilStatus lockPageSet(ilLockRequest* requests, int mode, int count) override;
    void unlockPageSet(ilLockRequest* requests, int count) override; // nothing to release
    // Copies the whole image into its seed; 0 without change when there is no seed.
    ilStatus MergeChangesIntoSeed() override;

protected:
    void reset() override;

    // Bytes of the whole image for the attributes as they are now; 0 when any extent or the
    // channel count is not positive, -1 when the size is too large for any memory.
    std::int64_t wantedBytes() const;
    void freeOwnedBuffer();

    void* m_data = nullptr;
    ilPage* m_page = nullptr;         // owned; made by lockPageSet, dropped at each reset
    std::int64_t m_ownedSize = 0;     // bytes of the owned buffer; 0 for caller memory
    std::int32_t m_autoSync = 0;
    ilImage* m_input = nullptr;       // input 0 as of the last reset
    bool m_callerMemory = false;
    std::int64_t m_callerBytes = 0;   // how much caller memory the image may use
};
