/*
 * Implements the life cycle of locked pages: a page is stamped dead when destroyed, an image page
 * allocates and frees its own pixels, and a locked tile gives its requests back to the image
 * before freeing them. ilPgCB works out how much of a page lies within the image.
 */
#include "ilPage.h"
#include "PageGeometry.h"

#include "ilImage.h"

#include "awMemAllocator.h"

#include <algorithm>
#include <cstring>
#include <new>

ilPage::ilPage(int x_, int y_, int z_, int c_, void* data) : m_data(data)
{
    x = x_;
    y = y_;
    z = z_;
    c = c_;
}

ilPage::~ilPage()
{
    constexpr std::uint32_t kDead = kDeadSignature;
    x = y = z = c = static_cast<std::int32_t>(kDead);
    m_magic = kDead;
    m_data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(kDead));
}

ilImagePage::ilImagePage(int x_, int y_, int z_, int c_, int bytes)
    : ilPage(x_, y_, z_, c_, nullptr), m_bytes(bytes > 0 ? bytes : 1)
{
    m_data = awMemAllocator::alloc(static_cast<unsigned long>(m_bytes));
    if (!m_data)
        throw std::bad_alloc();
    std::memset(m_data, 0, static_cast<std::size_t>(m_bytes));
}

// Runs before the base destructor, which overwrites m_data, so the real pointer is still there to
// free.
ilImagePage::~ilImagePage() { awMemAllocator::free(m_data, static_cast<unsigned long>(m_bytes)); }

ilLockedTile::ilLockedTile(ilImage* image, ilLockRequest* requests, int count)
    : m_image(image), m_requests(requests), m_count(count)
{
}

ilLockedTile::~ilLockedTile()
{
    if (m_image && m_requests)
        m_image->unlockPageSet(m_requests, m_count);
    delete[] m_requests;
}

ilPgCB::ilPgCB(ilImage* image, int x_, int y_, int z_, int c_) : x(x_), y(y_), z(z_), c(c_)
{
    (void)image->resetCheck(); // the extent is clipped to whatever size the check leaves
    // With page size 64, border 0 and width 100, the page at x 64 gets min(64, 36) = 36. A
    // position past the image gives a negative extent, which is not clamped.
    nx = std::min(image->getPageSizeX(), image->getPageBorderX() + image->getXsize() - x);
    ny = std::min(image->getPageSizeY(), image->getPageBorderY() + image->getYsize() - y);
    nz = std::min(image->getPageSizeZ(), image->getPageBorderZ() + image->getZsize() - z);
    nc = std::min(image->getPageSizeC(), image->getNumChans() - c);
}
