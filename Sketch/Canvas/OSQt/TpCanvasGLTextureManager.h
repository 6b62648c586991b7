#pragma once
// The canvas as OpenGL textures: one 512 x 512 RGBA texture per tile of the canvas tile grid
// (border 1 for the canvas view), changed rectangles uploaded into every tile that shows them,
// any canvas rectangle drawn as textured quads, replacing what is below or composed over 8 x 8
// checks. One per process (instance()); textures are made as the canvas grows and kept, cleared,
// when it shrinks, so switching documents makes no new ones. Neither renewing nor drawing
// allocates: the blank tile, the share list and the draw list live in the manager.
//
// Every call needs the canvas view's OpenGL context current (a compatibility context: wrap mode
// GL_CLAMP and polygon stipples). The view calls releaseTextures() while its context is still
// current before the context goes away. Main thread only.

#include "TpCanvasTileGrid.h"

#include <memory>

class ilSPMemoryImg;

class TpCanvasGLTextureManager {
public:
    static TpCanvasGLTextureManager& instance();
    TpCanvasGLTextureManager();
    // Deletes the textures when a context is current (else the context took them with it).
    ~TpCanvasGLTextureManager();
    TpCanvasGLTextureManager(const TpCanvasGLTextureManager&) = delete;
    TpCanvasGLTextureManager& operator=(const TpCanvasGLTextureManager&) = delete;

    // Sizes the grid for a canvas of width by height with border texels per side: makes the
    // missing textures and clears every one made before. Answers the textures the canvas uses,
    // or -1 (nothing changed) for a border of 256 or more or a grid past 4096 tiles.
    int renewTextures(unsigned width, unsigned height, unsigned border);
    // Uploads the canvas rectangle, whose pixels are at (sourceX, sourceY) in image (four
    // channels, premultiplied, red in the low byte). Nothing for a null image or one without
    // pixel memory.
    void updateTextureContents(int x, int y, int width, int height, ilSPMemoryImg* image, int sourceX, int sourceY);
    // Draws the canvas rectangle under the current model-view.
    void drawTextures(int x, int y, int width, int height, bool checkerboard);
    // Deletes every texture made; the next renew makes them again.
    void releaseTextures();

    const TpCanvasTileGrid& grid() const { return m_grid; }
    // The texture name of a tile, 0 past those made.
    unsigned textureName(int tile) const;
    // Texture uploads (glTexSubImage2D calls) since the start, for tests and benchmarks.
    long uploadCount() const { return m_uploads; }

private:
    struct Buffers;
    TpCanvasTileGrid m_grid;
    std::unique_ptr<Buffers> m_buffers;
    float m_filter;
    long m_uploads = 0;
};
