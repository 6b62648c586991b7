#pragma once
// Shows one page as an image of the image library, so that the tile operations of a paged image
// can work page by page with the library's own transfers: a Solid page as a constant image of its
// value, a page in memory as a 128 by 128 memory image over the page memory itself (writes land
// in the page), and a Solid page for which a configuration is given as a memory image over a
// scratch page filled with the value.
//
// The wrapper holds its images and a pin on the wrapped page's record (SmartImgPage::RealizeAndPin):
// the wrapped image stays valid until the next NextPage or the wrapper's destruction, whatever
// other pages or other threads do meanwhile. A wrapper belongs to one thread; several wrappers
// on several threads may wrap the same page for reading.

#include "ilConfig.h"

#include <cstdint>

class ilConstImg;
class ilImage;
class PageData;
class ilSPMemoryImg;
class SmartImgPage;

class PageWrapper {
public:
    // Nothing wrapped yet (kind 9999).
    PageWrapper();
    // Realizes page in mode (SmartImgPage::RealizeMode) and wraps it; config as for NextPage.
    PageWrapper(SmartImgPage& page, int mode, const ilConfig* config);
    ~PageWrapper();
    PageWrapper(const PageWrapper&) = delete;
    PageWrapper& operator=(const PageWrapper&) = delete;

    // Moves to another page: realizes it in mode and wraps it. With a config a Solid page is
    // expanded into the scratch page (the config may ask for channels a constant image cannot
    // answer); without one it is shown as a constant image.
    void NextPage(SmartImgPage& page, int mode);
    void NextPage(SmartImgPage& page, const ilConfig* config, int mode);

    // The wrapped page as an image; null when the page is in no usable state (the going-down
    // flag is set then).
    ilImage* GetImage() const { return m_image; }
    // True when GetImage() is the memory image (over page memory or the scratch page).
    bool IsMemoryImage() const { return m_usesMemoryImage; }
    SmartImgPage* GetPage() const { return m_page; }

private:
    void setUp(const ilConfig* config);
    void unpin();
    ilSPMemoryImg* memoryImageOver(void* data, int channels);

    std::int32_t m_kind = 9999;
    void* m_scratch = nullptr;       // 65536 bytes once needed, from the system allocator
    bool m_usesMemoryImage = false;
    ilImage* m_image = nullptr;      // the image in use: m_memory or m_constant
    ilSPMemoryImg* m_memory = nullptr;
    int m_memoryChannels = 0;
    ilConstImg* m_constant = nullptr;
    SmartImgPage* m_page = nullptr;
    PageData* m_pinned = nullptr;    // the record the wrapped image shows
};
