/*
 * Keeps one block of memory sized for a pixel type, three dimensions and a channel count, either
 * allocated here or lent by the caller; after setExtent, sizes and memory follow only once
 * checkSize runs.
 */
#include "ilBuffer.h"

#include "awMemAllocator.h"

#include <new>

ilBuffer::ilBuffer(ilType type, int nx, int ny, int nz, int channels)
    : m_type(type), m_nx(nx), m_ny(ny), m_nz(nz), m_channels(channels)
{
    checkSize();
}

ilBuffer::ilBuffer(void* data, ilType type, int nx, int ny, int nz, int channels)
    : m_type(type), m_nx(nx), m_ny(ny), m_nz(nz), m_channels(channels), m_data(data)
{
    computeSizes();
    m_capacity = m_totalBytes;
}

ilBuffer::~ilBuffer() { awMemAllocator::free(m_owned, static_cast<unsigned long>(m_capacity)); }

void ilBuffer::setExtent(ilType type, int nx, int ny, int nz, int channels)
{
    m_type = type;
    m_nx = nx;
    m_ny = ny;
    m_nz = nz;
    m_channels = channels;
}

void ilBuffer::computeSizes()
{
    // Negative counts become zero. An extent of 4 by 3 by 2 with 4 channels gives a row of 4
    // values, a plane of 12, a volume of 24 and a total of 96.
    const std::int64_t nx = m_nx > 0 ? m_nx : 0, ny = m_ny > 0 ? m_ny : 0, nz = m_nz > 0 ? m_nz : 0;
    const std::int64_t c = m_channels > 0 ? m_channels : 0;
    m_elemBytes = ilDataSize64(m_type, 1);
    m_rowBytes = ilDataSize64(m_type, nx);
    m_planeBytes = ilDataSize64(m_type, nx * ny);
    m_volumeBytes = ilDataSize64(m_type, nx * ny * nz);
    m_totalBytes = ilDataSize64(m_type, nx * ny * nz * c);
}

void ilBuffer::checkSize()
{
    computeSizes();
    const std::int64_t t = m_totalBytes;
    // An owned block is replaced when too small, or when its excess reaches kSlack; the old pixels
    // are not copied.
    if (m_capacity >= t && m_capacity - t < kSlack)
        return;
    if (m_capacity >= t && m_data != m_owned)
        return; // caller memory that is large enough stays in use
    if (m_owned)
        awMemAllocator::free(m_owned, static_cast<unsigned long>(m_capacity));
    // Cleared before allocating, so that after a throw the destructor cannot free the old block
    // again.
    m_owned = nullptr;
    m_capacity = 0;
    m_data = nullptr;
    // At least one byte, so that an empty extent still has a distinct pointer.
    const std::int64_t bytes = t > 0 ? t : 1;
    void* p = awMemAllocator::alloc(static_cast<unsigned long>(bytes));
    if (!p)
        throw std::bad_alloc();
    m_owned = p;
    m_data = p;
    m_capacity = bytes;
}
