/*
 * Computes the byte sizes of a pixel extent and fits a memory block to them. Owned and caller
 * memory are both reached through m_data; m_owned is set only for a block allocated here, so it
 * decides what is freed. After setExtent the sizes and the pointer still describe the old extent
 * until checkSize runs.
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
    // -1 for a count too large for any memory (checkSize then refuses it).
    const auto bytesOf = [this](std::int64_t elems) { return elems < 0 ? -1 : ilDataSize64(m_type, elems); };
    m_elemBytes = ilDataSize64(m_type, 1);
    m_rowBytes = bytesOf(ilElemCount(m_nx, 1));
    m_planeBytes = bytesOf(ilElemCount(m_nx, m_ny));
    m_volumeBytes = bytesOf(ilElemCount(m_nx, m_ny, m_nz));
    m_totalBytes = bytesOf(ilElemCount(m_nx, m_ny, m_nz, m_channels));
}

void ilBuffer::checkSize()
{
    computeSizes();
    const std::int64_t t = m_totalBytes;
    // Thrown before any memory is touched, so the old block stays held.
    if (t < 0)
        throw std::bad_alloc();
    // With 16384 bytes held, a need of 12289 keeps the block (4095 spare); 12288 replaces it.
    if (m_capacity >= t && m_capacity - t < kSlack)
        return;
    if (m_capacity >= t && m_data != m_owned)
        return; // caller memory that is large enough stays in use
    if (m_owned)
        awMemAllocator::free(m_owned, static_cast<unsigned long>(m_capacity));
    // Cleared before allocating, so that after a throw the destructor does not free the old block
    // again. Old pixels are not carried over.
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
