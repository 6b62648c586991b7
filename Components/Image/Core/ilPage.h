#pragma once
// Records of the page-locking protocol through which callers hold pages of an image: a lock
// request per page, the page handed out, the locked tile that owns a set of requests, and the
// clipped extent of one page. Each image kind's lockPageSet decides what a page is (a copy of
// the pixels by default, the image's own memory for memory images).

#include "ilTypes.h"

#include <cstdint>

class ilImage;
class ilPage;

// One page wanted at (x, y, z, c); lockPageSet fills in status and page.
struct ilLockRequest {
    std::int32_t x = 0, y = 0, z = 0, c = 0;
    ilStatus status = ilStatusOK;
    ilPage* page = nullptr;
};

// A page handed out by lockPageSet: its position and its pixel data. The magic is kMagic while
// the page is valid; the destructor overwrites every field with 0xdeadbeef so that a stale
// pointer is recognised.
class ilPage : public ilXYZCstruct<std::int32_t> {
public:
    static constexpr std::uint32_t kMagic = 0xface1234u;

    ilPage(int x_, int y_, int z_, int c_, void* data);
    virtual ~ilPage();
    ilPage(const ilPage&) = delete;
    ilPage& operator=(const ilPage&) = delete;

    bool isValid() const { return m_magic == kMagic; }
    void* getData() const { return m_data; }

protected:
    std::uint32_t m_magic = kMagic;
    void* m_data = nullptr;
};

// A page that owns its data (bytes long, zero-filled, from awMemAllocator) and frees it when
// destroyed.
class ilImagePage : public ilPage {
public:
    // Throws std::bad_alloc when the memory cannot be had.
    ilImagePage(int x_, int y_, int z_, int c_, int bytes);
    ~ilImagePage() override;

private:
    std::int32_t m_bytes;
};

// The pages under a tile, locked by ilImage::lockTile3D and owned by its caller. Destroying it
// unlocks its pages through the image's unlockPageSet, so it must not outlive the image.
class ilLockedTile {
public:
    ilLockedTile(ilImage* image, ilLockRequest* requests, int count); // takes the array (new[])
    ~ilLockedTile();
    ilLockedTile(const ilLockedTile&) = delete;
    ilLockedTile& operator=(const ilLockedTile&) = delete;

    ilImage* getImage() const { return m_image; }
    ilLockRequest* getRequests() const { return m_requests; }
    int getCount() const { return m_count; }
    ilStatus getStatus() const { return m_status; }
    void setStatus(ilStatus s) { m_status = s; }

private:
    ilImage* m_image;
    ilLockRequest* m_requests;
    std::int32_t m_count;
    ilStatus m_status = ilStatusOK;
};

// The extent of the page at (x, y, z, c) clipped to the image: nx = min(page x size, border x +
// image x size - x), likewise ny and nz, and nc = min(page channel count, channels - c).
struct ilPgCB {
    std::int32_t x = 0, y = 0, z = 0, c = 0;
    std::int32_t nx = 0, ny = 0, nz = 0, nc = 0;

    ilPgCB() = default;
    ilPgCB(ilImage* image, int x_, int y_, int z_, int c_);
};
