#pragma once
// Draws the gallery's frames: a thumbnail inside a border whose look follows its state (normal,
// under the pointer, pressed), put together from eight border pieces per state (four sides,
// four corners, TpGalleryPictures) read through the resource manager at the generator's scale.
// A missing piece leaves its part of the frame transparent. One per process. Main thread.

#include "awReference.h"
#include "ilSPMemoryImg.h"
#include "ilTile.h"

class TpGalleryIconGenerator {
public:
    static constexpr int IMAGESIZE = 128;
    enum IconState : int { eNormal = 0, eRolledOver = 1, ePressed = 2 };

    static TpGalleryIconGenerator* getInstance();

    // A new scale drops the pieces and loads them again.
    void setScale(float scale);
    float scale() const { return m_scale; }
    int NormalBoundaryLength() const { return boundaryLength(); }
    int RolloverBoundaryLength() const { return boundaryLength(); }
    int PressedBoundaryLength() const { return boundaryLength(); }

    aw::Reference<ilSPMemoryImg> getNormalImage(ilSPMemoryImg* thumbnail) { return framed(thumbnail, eNormal); }
    aw::Reference<ilSPMemoryImg> getRolledOverImage(ilSPMemoryImg* thumbnail) { return framed(thumbnail, eRolledOver); }
    aw::Reference<ilSPMemoryImg> getPressedImage(ilSPMemoryImg* thumbnail) { return framed(thumbnail, ePressed); }
    // An empty frame around a tile of tile.nx by tile.ny pixels; null for an unknown state.
    aw::Reference<ilSPMemoryImg> generateBoundary(const ilTile& tile, const IconState& state);

    // The names of the 24 pieces: rolled over, pressed, normal; each top, bottom, left, right,
    // bottom left, bottom right, top left, top right.
    static const char* const sm_pieceNames[24];

private:
    TpGalleryIconGenerator() = default;
    int boundaryLength() const { return static_cast<int>(m_scale * 12 + 0.5f); }
    void loadImages();
    void resetImages();
    aw::Reference<ilSPMemoryImg> framed(ilSPMemoryImg* thumbnail, IconState state);

    float m_scale = 1.0f;
    aw::Reference<ilSPMemoryImg> m_pieces[24];
};
