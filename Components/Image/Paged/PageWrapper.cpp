/*
 * Presents one page record at a time as a library image. NextPage drops the pin on the old record,
 * realizes and pins the new one, and setUp then picks the image from the record's state. The
 * memory image and the scratch page are kept from one page to the next, so moving on usually just
 * changes a data pointer.
 */
#include "PageWrapper.h"

#include "PageData.h"
#include "PageFunctions.h"
#include "SmartImageCache.h"
#include "SmartImageFlags.h"
#include "SmartImgPage.h"
#include "ilConstImg.h"
#include "ilSPMemoryImg.h"

#include <cstdlib>
#include <new>

PageWrapper::PageWrapper() = default;

PageWrapper::PageWrapper(SmartImgPage& page, int mode, const ilConfig* config)
{
    NextPage(page, config, mode);
}

PageWrapper::~PageWrapper()
{
    unpin();
    if (m_memory) {
        // The page memory is not the image's: detach it before the image goes.
        m_memory->setDataPtr(nullptr);
        ilImage::sRelease(m_memory);
    }
    ilImage::sRelease(m_constant);
    std::free(m_scratch);
}

void PageWrapper::NextPage(SmartImgPage& page, int mode)
{
    NextPage(page, nullptr, mode);
}

void PageWrapper::NextPage(SmartImgPage& page, const ilConfig* config, int mode)
{
    // Held from unpin to the end of setUp, so the record's state cannot change under this lock
    // between pinning it and choosing its image.
    const SmartImageCache::Lock lock;
    unpin();
    m_page = &page;
    m_pinned = page.RealizeAndPin(mode);
    setUp(config);
}

void PageWrapper::unpin()
{
    SmartImgPage::Unpin(m_pinned);
    m_pinned = nullptr;
}

ilSPMemoryImg* PageWrapper::memoryImageOver(void* data, int channels)
{
    // The channel count is fixed when the memory image is built, so another count needs a new
    // image; otherwise only the data pointer moves.
    if (m_memory && m_memoryChannels != channels) {
        m_memory->setDataPtr(nullptr);
        ilImage::sRelease(m_memory);
        m_memory = nullptr;
    }
    if (!m_memory) {
        m_memory = new ilSPMemoryImg(data, ilSize(kPageSide, kPageSide, 1, channels), ilUChar, ilInterleaved);
        m_memory->ref();
        m_memoryChannels = channels;
    } else {
        m_memory->setDataPtr(data);
    }
    return m_memory;
}

void PageWrapper::setUp(const ilConfig* config)
{
    m_image = nullptr;
    m_usesMemoryImage = false;
    PageData* record = m_page ? m_page->GetPageData() : nullptr;
    if (!PageData::sCheck(record)) {
        SmartImageFlags::sSetGoingDown();
        return;
    }
    const int channels = record->m_bytesPerPixel;
    if (record->m_state == PageData::eSolid) {
        if (!config) {
            ilImage::sRelease(m_constant);
            const std::uint32_t value = record->m_solidValue;
            m_constant = new ilConstImg(ilPixel(ilUChar, channels, &value));
            m_constant->ref();
            m_image = m_constant;
            return;
        }
        if (!m_scratch) {
            m_scratch = std::malloc(kBigPageBytes);
            if (!m_scratch)
                throw std::bad_alloc();
        }
        // Four channels fill 128 * 128 * 4 = 65536 bytes; one channel uses only the first 16384 of
        // the same buffer.
        if (channels == 4)
            Set64K(static_cast<unsigned*>(m_scratch), record->m_solidValue);
        else
            Set16K(static_cast<unsigned char*>(m_scratch), static_cast<unsigned char>(record->m_solidValue));
        // Writes through this image land in the wrapper's scratch page and do not reach the Solid
        // record.
        m_image = memoryImageOver(m_scratch, channels);
        m_usesMemoryImage = true;
        return;
    }
    if (record->m_state == PageData::eValidInMem && record->m_pixels) {
        m_image = memoryImageOver(record->m_pixels, channels);
        m_usesMemoryImage = true;
        return;
    }
    SmartImageFlags::sSetGoingDown();
}
