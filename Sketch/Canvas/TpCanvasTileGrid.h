#pragma once
// The arithmetic of the canvas textures without the textures: the canvas is cut into square
// tiles of 512 texels, each with a border of b texels copied from its neighbours so that filtered
// drawing samples real pixels at the seams. Tile (i, j) shows canvas pixels from (i * step - b,
// j * step - b), step = 512 - 2b. The grid counts the textures the canvas needs and the ones
// made so far: a smaller canvas keeps them for the next growth. A plain value; the texture
// manager holds one.

#include <cstdint>

class TpCanvasTileGrid {
public:
    static constexpr int kTileSide = 512;
    // Texture names and draw quads the manager has room for.
    static constexpr int kMaxTiles = 4096;

    // Sizes the grid for a canvas; answers how many textures must be made beyond those made
    // already (made() grows by as many). A border that leaves no step (256 or more) or a grid
    // past kMaxTiles is refused: false, nothing changes.
    [[nodiscard]] bool resize(unsigned width, unsigned height, unsigned border, int& texturesToMake);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int border() const { return m_border; }
    int step() const { return kTileSide - 2 * m_border; }
    int across() const { return m_across; }
    int down() const { return m_down; }
    // Textures the current canvas uses, and all made so far (never fewer).
    int needed() const { return m_across * m_down; }
    int made() const { return m_made; }
    // Forgets the textures made (the manager deleted them).
    void forgetTextures() { m_made = 0; }

    // One upload into one tile: the source rectangle's origin in the image, its size, and where
    // it lands in the tile's texels.
    struct Share {
        int tile;
        int texelX, texelY;
        int sourceX, sourceY;
        int width, height;
    };
    // The shares of an upload of the canvas rectangle (x, y, width, height), whose pixels are at
    // (sourceX, sourceY) in an image of imageWidth by imageHeight. The rectangle grows by the
    // border (seam pixels go into every tile that shows them), is clipped at the canvas origin and
    // to the image. Answers the count written into out (room for kMaxTiles).
    int shares(int x, int y, int width, int height, int imageWidth, int imageHeight, int sourceX, int sourceY,
               Share* out) const;

    // A textured quad: its tile, corners (canvas pixels) and texture coordinates, in the order
    // lower left, lower right, upper right, upper left.
    struct Quad {
        int tile;
        float x[4], y[4];
        float s[4], t[4];
    };
    // The quads that draw the canvas rectangle: one per tile it touches, covering the part of
    // the tile's interior inside it. Answers the count written into out (room for kMaxTiles).
    int quads(int x, int y, int width, int height, Quad* out) const;

private:
    int m_width = 0, m_height = 0, m_border = 0;
    int m_across = 0, m_down = 0;
    int m_made = 0;
};
