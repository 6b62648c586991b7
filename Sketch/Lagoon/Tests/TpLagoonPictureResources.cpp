/*
 * Build-time pictures are converted once, at construction, into premultiplied images and kept in a
 * map by name. The object then installs itself as the resource manager, and loadImage() hands out
 * a copy of the stored image for each request. Both scales live in the same map and are told apart
 * by name alone.
 */
#include "TpLagoonPictureResources.h"

#include "TpBrushPictures.h"
#include "TpGalleryPictures.h"
#include "TpLagoonOverlay.h"
#include "TpLagoonPictures.h"

#include <cstring>

// The picture must hold width * height pixels; the loops index it without a check.
aw::Reference<ilSPMemoryImg> TpLagoonPictureResources::sImage(const TpPicture& picture)
{
    aw::Reference<ilSPMemoryImg> image(
        new ilSPMemoryImg(ilSize(picture.width, picture.height, 1, 4), ilUChar, ilInterleaved));
    auto* out = static_cast<std::uint8_t*>(image->getDataPtr());
    for (int row = 0; row < picture.height; ++row)
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t p = picture.pixels[static_cast<std::size_t>(row * picture.width + x)];
            const std::uint32_t a = p >> 24;
            // Turns the picture upside down: in one of height 3, row 0 is written to data row 2.
            std::uint8_t* px = out + (static_cast<std::size_t>(picture.height - 1 - row) * picture.width + x) * 4;
            // The division rounds down: a channel of 200 at alpha 128 becomes 25600 / 255 = 100,
            // and alpha 0 clears all three channels.
            for (int c = 0; c < 3; ++c)
                px[c] = static_cast<std::uint8_t>(((p >> (8 * c)) & 0xFFu) * a / 255u);
            px[3] = static_cast<std::uint8_t>(a);
        }
    return image;
}

aw::Reference<ilSPMemoryImg> TpLagoonPictureResources::sUniform(int w, int h, std::uint32_t straight)
{
    TpPicture picture;
    picture.width = w;
    picture.height = h;
    picture.pixels.assign(static_cast<std::size_t>(w * h), straight);
    return sImage(picture);
}

TpLagoonPictureResources::TpLagoonPictureResources()
{
    for (int scale : {1, 2}) {
        for (const TpPicture& p : TpLagoonPictures::all(scale))
            m_images[p.name] = sImage(p);
        for (const TpPicture& p : TpBrushPictures::modeIndicators(scale))
            m_images[p.name] = sImage(p);
        for (const TpPicture& p : TpGalleryPictures::all(scale))
            m_images[p.name] = sImage(p);
    }
    awResourceManager::installPlatformManager(this);
    awResourceManager::makeMeTheOne();
}

TpLagoonPictureResources::~TpLagoonPictureResources()
{
    // Both pointers are cleared, so neither is left on the destroyed object.
    awResourceManager::installPlatformManager(nullptr);
    awResourceManager::_theOne = nullptr;
}

aw::Reference<ilSPMemoryImg> TpLagoonPictureResources::loadImage(const awString::IString& name)
{
    // Counts requests, including those that find no picture.
    ++m_loads;
    std::string key = name.asUTF8();
    if (mode() == eHighResolution) {
        const std::size_t dot = key.rfind('.');
        const std::string hd = key.substr(0, dot) + "@2x" + (dot == std::string::npos ? "." : key.substr(dot));
        if (m_images.count(hd))
            key = hd;
    }
    const auto it = m_images.find(key);
    // A new image at each load, as a file read gives: the overlays change theirs in place.
    return it == m_images.end() ? aw::Reference<ilSPMemoryImg>() : TpLagoonOverlay::sCopy(it->second.get());
}
