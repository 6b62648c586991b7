/*
 * Builds the framed icons of a gallery from eight border pieces per state: four corners copied as
 * they are and four edges stretched to the thumbnail's sides. A single shared generator keeps the
 * 24 pieces for its current scale. framed asks generateBoundary for a clear image with the border
 * drawn in, and then copies the thumbnail into the middle. Pieces are loaded on demand, and one
 * that is missing leaves its part of the border transparent.
 */
#include "TpGalleryIconGenerator.h"

#include "ImageBlender.h"
#include "awResourceManager.h"

#include <cstdint>

namespace {

aw::Reference<ilSPMemoryImg> galleryRGBA(int width, int height)
{
    // Sides below 1 are raised to 1, so an image always has at least one pixel. The explicit fill
    // makes it transparent wherever no piece is placed.
    aw::Reference<ilSPMemoryImg> image(
        new ilSPMemoryImg(ilSize(width < 1 ? 1 : width, height < 1 ? 1 : height, 1, 4), ilUChar, ilInterleaved));
    const std::uint32_t clear = 0;
    (void)image->fillTile3D(0, 0, 0, image->getWidth(), image->getHeight(), 1, &clear);
    return image;
}

// Copies w by h pixels of piece from its lower-left corner to (x, y) of target.
void galleryPlace(ilSPMemoryImg* target, ilSPMemoryImg* piece, int x, int y, int w, int h)
{
    if (piece == nullptr || w <= 0 || h <= 0)
        return;
    aw::Reference<ImageBlender> blender(new ImageBlender(target));
    // Copying replaces colour and alpha alike, so nothing of the target shines through a piece.
    blender->SetBlendFunc(ImageBlender::eCopy);
    (void)blender->copyTile(x, y, w, h, piece, 0, 0, nullptr);
}

// piece stretched by (sx, sy) unless both are 1.
aw::Reference<ilSPMemoryImg> galleryStretch(ilSPMemoryImg* piece, float sx, float sy)
{
    // Unscaled, the piece itself is handed back and not a copy, so callers must not draw into the
    // result.
    if (piece == nullptr || (sx == 1.0f && sy == 1.0f))
        return aw::Reference<ilSPMemoryImg>(piece);
    ilSPMemoryImg* raw = ScaleImageBilinear(piece, sx, sy);
    aw::Reference<ilSPMemoryImg> scaled(raw);
    if (raw != nullptr)
        ilImage::sRelease(raw); // the reference above holds it now
    return scaled;
}

} // namespace

// The order is relied on by index: eight names per state, and within a state top, bottom, left,
// right, then bottom left, bottom right, top left, top right.
const char* const TpGalleryIconGenerator::sm_pieceNames[24] = {
    "highlight_top.png", "highlight_bottom.png", "highlight_left.png", "highlight_right.png",
    "highlight_bottom_left.png", "highlight_bottom_right.png", "highlight_top_left.png", "highlight_top_right.png",
    "selected_top.png", "selected_bottom.png", "selected_left.png", "selected_right.png",
    "selected_bottom_left.png", "selected_bottom_right.png", "selected_top_left.png", "selected_top_right.png",
    "normal_top.png", "normal_bottom.png", "normal_left.png", "normal_right.png",
    "normal_bottom_left.png", "normal_bottom_right.png", "normal_top_left.png", "normal_top_right.png",
};

TpGalleryIconGenerator* TpGalleryIconGenerator::getInstance()
{
    // Created at first use and never deleted, so it stays usable while other static objects are
    // destroyed.
    static TpGalleryIconGenerator* generator = new TpGalleryIconGenerator;
    return generator;
}

void TpGalleryIconGenerator::setScale(float scale)
{
    if (scale == m_scale)
        return;
    m_scale = scale;
    // Without the reset loadImages would find the first piece in place, return at once and keep
    // the pictures of the old scale.
    resetImages();
    loadImages();
}

void TpGalleryIconGenerator::resetImages()
{
    for (auto& piece : m_pieces)
        piece = nullptr;
}

void TpGalleryIconGenerator::loadImages()
{
    // Loaded once the first piece is there; until then every frame asks again, so pictures that
    // arrive later (or a resource manager installed later) are picked up.
    if (m_pieces[0])
        return;
    awResourceManager* resources = awResourceManager::_theOne;
    if (resources == nullptr)
        return;
    // The resource manager is shared, so its mode is saved here and put back after the loop. Any
    // scale above 1, even 1.5, asks for the high-resolution pictures.
    const EHDMode mode = resources->mode();
    resources->setHDMode(m_scale > 1.0f ? eHighResolution : eNormalResolution);
    for (int i = 0; i < 24; ++i)
        m_pieces[i] = resources->loadImage(awString::IString(sm_pieceNames[i], awString::eUTF8));
    resources->setHDMode(mode);
}

aw::Reference<ilSPMemoryImg> TpGalleryIconGenerator::generateBoundary(const ilTile& tile, const IconState& state)
{
    loadImages();
    int first;
    switch (state) {
    // Offset of the state's eight names in the table; a state without pieces yields no frame at
    // all.
    case eRolledOver: first = 0; break;
    case ePressed: first = 8; break;
    case eNormal: first = 16; break;
    default: return {};
    }
    auto piece = [&](int i) { return m_pieces[first + i].get(); };
    const int b = boundaryLength();
    const int w = tile.nx, h = tile.ny;
    // The thumbnail side the edge pieces are made for, rounded to whole pixels. A thumbnail of
    // exactly this size needs no stretching; one twice as wide stretches the top and bottom edges
    // by 2.
    const int k = static_cast<int>(m_scale * IMAGESIZE + 0.5f);
    aw::Reference<ilSPMemoryImg> frame = galleryRGBA(w + 2 * b, h + 2 * b);
    // The origin is the lower-left corner, so the bottom corners go to y 0 and the top ones to b +
    // h.
    galleryPlace(frame.get(), piece(4), 0, 0, b, b);
    galleryPlace(frame.get(), piece(6), 0, b + h, b, b);
    galleryPlace(frame.get(), piece(7), b + w, b + h, b, b);
    galleryPlace(frame.get(), piece(5), b + w, 0, b, b);
    const float sy = h == k ? 1.0f : static_cast<float>(h) / static_cast<float>(k);
    const float sx = w == k ? 1.0f : static_cast<float>(w) / static_cast<float>(k);
    // Edges are stretched only along their length, which keeps the border's thickness at b.
    galleryPlace(frame.get(), galleryStretch(piece(2), 1.0f, sy).get(), 0, b, b, h);
    galleryPlace(frame.get(), galleryStretch(piece(3), 1.0f, sy).get(), b + w, b, b, h);
    galleryPlace(frame.get(), galleryStretch(piece(0), sx, 1.0f).get(), b, b + h, w, b);
    galleryPlace(frame.get(), galleryStretch(piece(1), sx, 1.0f).get(), b, 0, w, b);
    return frame;
}

aw::Reference<ilSPMemoryImg> TpGalleryIconGenerator::framed(ilSPMemoryImg* thumbnail, IconState state)
{
    if (thumbnail == nullptr)
        return {};
    const ilTile bounds(0, 0, 0, thumbnail->getWidth(), thumbnail->getHeight(), 1);
    aw::Reference<ilSPMemoryImg> frame = generateBoundary(bounds, state);
    if (frame) {
        const int b = boundaryLength();
        // Shifted by the border's width in both directions, so the thumbnail exactly fills the
        // space the edges leave free.
        galleryPlace(frame.get(), thumbnail, b, b, thumbnail->getWidth(), thumbnail->getHeight());
    }
    return frame;
}
