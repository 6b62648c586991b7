#pragma once
// A typed pixel buffer of nx * ny * nz pixels of some channels, either owned or over caller
// memory: scratch memory of image copies and of the software painter. Owned memory is
// re-fitted by checkSize() only when it is too small or wastes at least kSlack bytes. Owned
// memory comes from awMemAllocator (the paint-core memory manager once it runs). One thread.

#include "ilTypes.h"

#include <cstddef>
#include <cstdint>

class ilBuffer {
public:
    static constexpr std::int32_t kSlack = 4096;

    // Allocates its own memory for the extent.
    ilBuffer(ilType type, int nx, int ny, int nz, int channels);
    // Wraps caller memory holding the extent; the buffer never frees it.
    ilBuffer(void* data, ilType type, int nx, int ny, int nz, int channels);
    ~ilBuffer();
    ilBuffer(const ilBuffer&) = delete;
    ilBuffer& operator=(const ilBuffer&) = delete;

    // Changes the extent (and type); call checkSize() to re-fit the memory.
    void setExtent(ilType type, int nx, int ny, int nz, int channels);
    // Recomputes the byte sizes and re-fits the memory to ilDataSize(type, nx*ny*nz*channels):
    // too small: a new owned allocation; at most kSlack - 1 bytes too large: kept; larger:
    // owned memory is replaced by an exact allocation, caller memory stays in use.
    // Throws std::bad_alloc when the allocation fails or the extent is too large for any memory.
    void checkSize();

    void* getData() const { return m_data; }
    ilType getType() const { return m_type; }
    std::int64_t getCapacity() const { return m_capacity; }
    bool ownsMemory() const { return m_owned != nullptr && m_data == m_owned; }
    std::int64_t getElemBytes() const { return m_elemBytes; }
    std::int64_t getRowBytes() const { return m_rowBytes; }
    std::int64_t getPlaneBytes() const { return m_planeBytes; }
    std::int64_t getTotalBytes() const { return m_totalBytes; }

private:
    void computeSizes();

    ilType m_type;
    std::int32_t m_nx, m_ny, m_nz, m_channels;
    // Bytes of one element, of nx elements, of nx*ny and of nx*ny*nz elements.
    std::int64_t m_elemBytes = 0, m_rowBytes = 0, m_planeBytes = 0, m_volumeBytes = 0;
    std::int64_t m_totalBytes = 0; // the whole extent, all channels
    void* m_owned = nullptr;
    std::int64_t m_capacity = 0;
    void* m_data = nullptr;
};
