/*
 * Turns a list of thumbnail URLs into a grid of buttons and draws the visible part into a canvas.
 * updateThumbnailInforList reads and fits the pictures, InitToolOverlays builds buttons and hot
 * spots from that list, and GenerateCompositedImg blends the framed pictures. A button's id
 * doubles as its index into m_thumbnails, so the buttons have to be rebuilt after the list
 * changes. getHotSpot turns a point into a button, and rollOverIcon and pressIcon change its
 * state, which picks the frame at the next drawing. m_dirty and m_lastTile together decide whether
 * a drawing is needed.
 */
#include "TpGalleryImage.h"

#include "ImageBlender.h"
#include "TpBrushIconOverlay.h"
#include "TpGalleryController.h"
#include "TpGalleryIconGenerator.h"
#include "awImageFileManager.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

// Held in a function so that the reader is constructed at first use, whatever the order in which
// other static objects start. All images share it.
TpGalleryImage::Reader& galleryReader()
{
    static TpGalleryImage::Reader reader;
    return reader;
}

// The thumbnail name with "@2x" after its "TN": three characters past the last '/'.
awString::IString galleryDoubleName(const awString::IString& url)
{
    std::string text = url.asUTF8();
    const std::size_t slash = text.rfind('/');
    const std::size_t at = (slash == std::string::npos ? 0 : slash + 1) + 2;
    // std::string::insert throws past the end, so a name of fewer than two characters comes back
    // unchanged.
    if (at > text.size())
        return url;
    text.insert(at, "@2x");
    return awString::IString(text.c_str(), awString::eUTF8);
}

// image fitted into a k-pixel box: larger ones shrunk, smaller ones enlarged, one side exactly k
// kept.
aw::Reference<ilSPMemoryImg> galleryFit(const aw::Reference<ilSPMemoryImg>& image, int k)
{
    const int w = image->getWidth(), h = image->getHeight();
    float factor;
    // The side that exceeds the box most sets the factor: 512 by 256 with k 128 gives 0.25, hence
    // 128 by 64. 64 by 32 takes the smaller of 2 and 4, again 128 by 64. When one side equals k
    // and the other is no larger, the same object is returned, not a copy.
    if (w > k || h > k)
        factor = static_cast<float>(w) / k > static_cast<float>(h) / k ? static_cast<float>(k) / w
                                                                        : static_cast<float>(k) / h;
    else if (w < k && h < k)
        factor = std::min(static_cast<float>(k) / w, static_cast<float>(k) / h);
    else
        return image;
    image->SetScaleAndRotation(factor, factor, 0, 0, 0);
    // Truncation can reach 0, and an image needs at least one pixel each way: 1024 by 4 in a 128
    // box scales to 128 by 0.5, raised to 128 by 1.
    const int fw = std::max(1, static_cast<int>(w * factor)), fh = std::max(1, static_cast<int>(h * factor));
    aw::Reference<ilSPMemoryImg> fitted(new ilSPMemoryImg(ilSize(fw, fh, 1, 4), ilUChar, ilInterleaved));
    const std::uint32_t clear = 0;
    (void)fitted->fillTile3D(0, 0, 0, fw, fh, 1, &clear);
    (void)image->getScaleTile(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), fitted->getDataPtr(), 0, 0,
                              fw, fh);
    return fitted;
}

} // namespace

void TpGalleryImage::sSetReader(Reader reader) { galleryReader() = std::move(reader); }

aw::Reference<ilSPMemoryImg> TpGalleryImage::sRead(const awString::IString& path)
{
    // An empty std::function tests false, so setting an empty reader brings sReadFile back.
    return galleryReader() ? galleryReader()(path) : sReadFile(path);
}

aw::Reference<ilSPMemoryImg> TpGalleryImage::sReadFile(const awString::IString& path)
{
    awImageFileManager* files = awImageFileManager::makeMeTheOne();
    awString::CString type = files->guessImageFileType(path);
    return files->openFlattenedImageFile(awOS::Filename(path), type, nullptr);
}

// Reads nothing yet: the list stays empty until updateThumbnailInforList. The controller is not
// owned and may be null, which gives an empty gallery.
TpGalleryImage::TpGalleryImage(TpGalleryController* controller, float scale) : m_controller(controller), m_scale(scale)
{
}

TpGalleryImage::~TpGalleryImage() { clearOverlays(); }

int TpGalleryImage::imageHeight() const
{
    const int n = static_cast<int>(m_thumbnails.size());
    // An empty gallery counts as one row. 11 thumbnails make 3 rows and 3 * 152 + 24 = 480 points;
    // 10 make 328, raised to the visible 408.
    const int rows = n == 0 ? 1 : (n - 1) / kColumns + 1;
    return static_cast<int>(std::max(rows * kPitch + kMargin, kVisibleHeight) * m_scale);
}

void TpGalleryImage::updateThumbnailInforList()
{
    m_thumbnails.clear();
    const aw::vector<awString::IString> urls = m_controller ? m_controller->getGalleryImageThumbnailURLs()
                                                            : aw::vector<awString::IString>();
    // The box in pixels, 256 at scale 2, while the tiles below are in points; hence the divisions
    // by m_scale.
    const int k = static_cast<int>(TpGalleryIconGenerator::IMAGESIZE * m_scale);
    int n = 0;
    for (const awString::IString& url : urls) {
        aw::Reference<ilSPMemoryImg> image = sRead(m_scale > 1.0f ? galleryDoubleName(url) : url);
        // No double-size file: the plain one is used and galleryFit enlarges it to the box.
        if (!image && m_scale > 1.0f)
            image = sRead(url);
        if (!image || image->getWidth() <= 0 || image->getHeight() <= 0)
            continue;
        image = galleryFit(image, k);
        const int width = static_cast<int>(image->getWidth() / m_scale);
        const int height = static_cast<int>(image->getHeight() / m_scale);
        const int column = n % kColumns, row = n / kColumns;
        // Centres the picture in its box. At scale 1 a 128 by 64 picture with n = 6 is in column
        // 1, row 1: x = 152 + 0 + 24 = 176, y = 152 + 32 + 24 = 208.
        const ilTile tile(column * kPitch + (TpGalleryIconGenerator::IMAGESIZE - width) / 2 + kMargin,
                          row * kPitch + (TpGalleryIconGenerator::IMAGESIZE - height) / 2 + kMargin, 0, width, height, 1);
        m_thumbnails.push_back(ThumbnailInfo{url, image, tile});
        ++n;
    }
    m_dirty = true;
}

// The buttons are owned here through raw pointers, so everything that refers to them, the table
// and the two state pointers included, is emptied along with them. m_pressedURL and m_pressedIndex
// survive for the next InitToolOverlays.
void TpGalleryImage::clearOverlays()
{
    for (TpBrushIconOverlay* overlay : m_overlays)
        delete overlay;
    m_overlays.clear();
    m_overlayTable.clear();
    m_hotRegion.reset();
    m_rolledOver = nullptr;
    m_pressed = nullptr;
}

void TpGalleryImage::InitToolOverlays()
{
    clearOverlays();
    unsigned id = 0;
    int pressed = -1;
    for (const ThumbnailInfo& info : m_thumbnails) {
        if (!info.image)
            continue;
        auto* overlay = new TpBrushIconOverlay(id, info.tile.x, info.tile.y, nullptr, nullptr, nullptr, nullptr, 1);
        m_overlays.push_back(overlay);
        m_overlayTable[id] = overlay;
        overlay->SetOwner__(this);
        m_hotRegion.addHotSpot(id, info.tile.x, info.tile.y,
                               static_cast<int>(info.image->getWidth() / m_scale + 0.5f),
                               static_cast<int>(info.image->getHeight() / m_scale + 0.5f));
        // If a URL is listed twice, the last match wins.
        if (!m_pressedURL.isEmpty() && info.url == m_pressedURL)
            pressed = static_cast<int>(id);
        ++id;
    }
    // An empty list leaves the earlier index alone; a filled one without a match sets it to -1.
    if (!m_thumbnails.empty())
        m_pressedIndex = pressed;
}

void TpGalleryImage::SetImage(ilSPMemoryImg* image)
{
    // m_composite is built on this image's own pixels, so the reference in m_base keeps them
    // alive.
    m_base = aw::Reference<ilSPMemoryImg>(image);
    m_composite = nullptr;
    if (image != nullptr) {
        const ilSize size(image->getWidth(), image->getHeight(), 1, image->getNumChans());
        m_composite = new ilSPMemoryImg(image->getDataPtr(), size, image->getDataType(), image->getOrder());
    }
    m_dirty = true;
}

void TpGalleryImage::setVisibleRect(const ilTile& tile)
{
    if (tile.x == m_lastTile.x && tile.y == m_lastTile.y && tile.nx == m_lastTile.nx && tile.ny == m_lastTile.ny)
        return;
    m_lastTile = tile;
    // Needed because m_lastTile already holds the new tile: ForceUpdate passes that same tile, and
    // without the mark GenerateCompositedImg would take it as drawn.
    m_dirty = true;
}

void TpGalleryImage::ForceUpdate() { (void)GenerateCompositedImg(m_lastTile); }

aw::Reference<ilSPMemoryImg> TpGalleryImage::GenerateCompositedImg(const ilTile& tile)
{
    const bool sameTile = tile.x == m_lastTile.x && tile.y == m_lastTile.y && tile.z == m_lastTile.z &&
                          tile.nx == m_lastTile.nx && tile.ny == m_lastTile.ny && tile.nz == m_lastTile.nz;
    if (!m_dirty && m_composite && sameTile)
        return m_composite;
    // Without a canvas the tile is remembered and m_dirty stays set, so a later SetImage and
    // ForceUpdate draw the right part.
    if (!m_composite) {
        m_lastTile = tile;
        return m_composite;
    }
    aw::Reference<ImageBlender> blender(new ImageBlender(m_composite.get()));
    // Copy mode replaces the old pixels with transparent ones; blending a transparent colour over
    // them would leave the previous drawing visible.
    blender->SetBlendFunc(ImageBlender::eCopy);
    std::uint32_t clear = 0;
    (void)blender->fillTile(0, 0, m_composite->getWidth(), m_composite->getHeight(), &clear);
    blender->SetBlendFunc(ImageBlender::eOver);
    const int height = m_composite->getHeight();
    TpGalleryIconGenerator* frames = TpGalleryIconGenerator::getInstance();
    for (TpBrushIconOverlay* overlay : m_overlays) {
        // The generator is shared by the whole process and may have been left at another gallery's
        // scale.
        frames->setScale(m_scale);
        const TpBrushIconOverlay::OOState state = overlay->GetState();
        // Each button keeps one framed picture per state, so a frame is put together only the
        // first time that state is drawn.
        aw::Reference<ilSPMemoryImg> framed(overlay->GetImage(state));
        if (!framed) {
            if (overlay->GetId() >= m_thumbnails.size())
                continue;
            ilSPMemoryImg* thumbnail = m_thumbnails[overlay->GetId()].image.get();
            switch (state) {
            case TpBrushIconOverlay::eNormal: framed = frames->getNormalImage(thumbnail); break;
            case TpBrushIconOverlay::eRollOver: framed = frames->getRolledOverImage(thumbnail); break;
            case TpBrushIconOverlay::ePressed: framed = frames->getPressedImage(thumbnail); break;
            default: break;
            }
            if (!framed)
                continue;
            overlay->SetImage(state, framed.get());
        }
        const int border = frames->NormalBoundaryLength();
        // Turns y, counted downwards in points, into a row counted upwards in pixels. At scale 1,
        // with canvas height 408, y 24, tile.y 0 and a framed height of 152, it is 407 - 12 - 152
        // = 243; scrolling by 100 makes it 343, further up.
        const int row = (height - 1) -
                        static_cast<int>(overlay->y() * m_scale - border - tile.y * m_scale) - framed->getHeight();
        // Skips frames wholly below or above the canvas.
        if (row + framed->getHeight() < 0 || row > height)
            continue;
        const int column = static_cast<int>(overlay->x() * m_scale - border);
        (void)blender->copyTile(column, row, framed->getWidth(), framed->getHeight(), framed.get(), 0, 0, nullptr);
        ++m_blended;
    }
    m_dirty = false;
    m_lastTile = tile;
    return m_composite;
}

TpBrushIconOverlay* TpGalleryImage::getHotSpot(int x, int y)
{
    const std::uint32_t id = m_hotRegion.whichHotSpot(x, y);
    if (id == awHotRegion::kNone)
        return nullptr;
    if (m_overlays.empty())
        InitToolOverlays();
    TpBrushIconOverlay* const* found = m_overlayTable.findValue(id);
    return found ? *found : nullptr;
}

TpBrushIconOverlay* TpGalleryImage::getHotSpot(int id)
{
    if (m_overlays.empty())
        InitToolOverlays();
    // Tested before the cast, which would turn -1 into a huge unsigned id.
    if (id < 0)
        return nullptr;
    TpBrushIconOverlay* const* found = m_overlayTable.findValue(static_cast<unsigned>(id));
    return found ? *found : nullptr;
}

// At most one button is tracked as rolled over. Null means the pointer left them all; false means
// that nothing had to change.
bool TpGalleryImage::rollOverIcon(TpBrushIconOverlay* overlay)
{
    if (overlay == nullptr) {
        if (m_rolledOver == nullptr)
            return false;
        m_rolledOver->SetState(TpBrushIconOverlay::eNormal);
        m_rolledOver = nullptr;
        return true;
    }
    if (overlay == m_rolledOver)
        return false;
    if (m_rolledOver != nullptr)
        m_rolledOver->SetState(TpBrushIconOverlay::eNormal);
    const TpBrushIconOverlay::OOState state = overlay->GetState();
    // A pressed or disabled button keeps its look, yet the previous one has been reset, so the
    // result is still true.
    if (state == TpBrushIconOverlay::ePressed || state == TpBrushIconOverlay::eDisabled) {
        m_rolledOver = nullptr;
    } else {
        overlay->SetState(TpBrushIconOverlay::eRollOver);
        m_rolledOver = overlay;
    }
    return true;
}

bool TpGalleryImage::pressIcon(TpBrushIconOverlay* overlay)
{
    m_pressedIndex = -1;
    if (overlay == nullptr || overlay == m_pressed)
        return false;
    if (overlay->GetState() == TpBrushIconOverlay::ePressed)
        return true;
    if (m_pressed != nullptr)
        m_pressed->SetState(TpBrushIconOverlay::eNormal);
    overlay->SetState(TpBrushIconOverlay::ePressed);
    m_pressed = overlay;
    m_pressedIndex = static_cast<int>(overlay->GetId());
    // If the pressed button was the rolled-over one, the next rollOverIcon would otherwise set it
    // back to eNormal.
    m_rolledOver = nullptr;
    return true;
}

// Changes the look alone; m_pressed, m_pressedIndex and m_rolledOver are left as they are.
bool TpGalleryImage::updateIcon(TpBrushIconOverlay* overlay, bool pressed)
{
    if (overlay == nullptr)
        return false;
    overlay->SetState(pressed ? TpBrushIconOverlay::ePressed : TpBrushIconOverlay::eNormal);
    return true;
}

bool TpGalleryImage::disabledIcon(TpBrushIconOverlay* overlay, bool enabled)
{
    // IsDisabled differing from enabled means the button is already as asked: with enabled true
    // and IsDisabled false there is nothing to do.
    if (overlay == nullptr || overlay->IsDisabled() != enabled)
        return false;
    overlay->SetDisabled(!enabled);
    return true;
}

// The pointer leads into m_thumbnails and is invalid after the next updateThumbnailInforList. A
// button's id serves as index.
const ThumbnailInfo* TpGalleryImage::getThumbnailInfoAt(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_thumbnails.size()))
        return nullptr;
    return &m_thumbnails[static_cast<std::size_t>(index)];
}
