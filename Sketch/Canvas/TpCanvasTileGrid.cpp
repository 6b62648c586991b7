/*
 * Works out, in plain integers, which parts of an image go into which overlapping canvas tiles and
 * which textured quads draw a canvas rectangle. resize sets the border and tile counts that shares
 * and quads read, so both answer 0 until a resize has succeeded. Uploads go by whole tiles with
 * their borders and overlap at the seams; quads go by tile interiors and meet without overlapping.
 */
#include "TpCanvasTileGrid.h"

#include <algorithm>

namespace {
// Floor division: tile indices of positions left of or below the canvas stay negative.
int floorDiv(int value, int step) { return value >= 0 ? value / step : -((-value + step - 1) / step); }
} // namespace

bool TpCanvasTileGrid::resize(unsigned width, unsigned height, unsigned border, int& texturesToMake)
{
    texturesToMake = 0;
    if (border >= kTileSide / 2)
        return false;
    // The border is below 256 here, so step is at least 2 and the divisions below are defined.
    // With border 1, step is 510 and a width of 1020 gives 3 columns.
    const unsigned step = kTileSide - 2 * border;
    // One more tile than strictly needed when the side divides evenly, as the drawing expects.
    const std::uint64_t across = width / step + 1, down = height / step + 1;
    // The product is taken in 64 bits because two huge sides would wrap in 32 and slip under the
    // limit. Members are written after this test, which keeps the old grid on refusal.
    if (across * down > static_cast<std::uint64_t>(kMaxTiles))
        return false;
    m_width = static_cast<int>(width);
    m_height = static_cast<int>(height);
    m_border = static_cast<int>(border);
    m_across = static_cast<int>(across);
    m_down = static_cast<int>(down);
    // With 12 made and 6 needed nothing is asked for; growing later to 15 asks for 3.
    if (needed() > m_made) {
        texturesToMake = needed() - m_made;
        m_made = needed();
    }
    return true;
}

int TpCanvasTileGrid::shares(int x, int y, int width, int height, int imageWidth, int imageHeight, int sourceX,
                             int sourceY, Share* out) const
{
    if (width <= 0 || height <= 0 || m_across == 0)
        return 0;
    const int b = m_border, s = step();
    // Grown by the border, clipped at the canvas origin (the source moves with it).
    int left = x - b, bottom = y - b, right = x + width + b, top = y + height + b;
    // At x = 0 and sourceX = 0 with border 1, left and sourceX both become -1 and the clip brings
    // both back to 0, so canvas and image stay in step.
    sourceX -= b;
    sourceY -= b;
    if (left < 0)
        sourceX -= left, left = 0;
    if (bottom < 0)
        sourceY -= bottom, bottom = 0;
    // No pixel outside the image is read.
    if (sourceX < 0)
        left -= sourceX, sourceX = 0;
    if (sourceY < 0)
        bottom -= sourceY, sourceY = 0;
    right = std::min(right, left + imageWidth - sourceX);
    top = std::min(top, bottom + imageHeight - sourceY);
    if (right <= left || top <= bottom)
        return 0;

    // Every tile whose texels [i * s - b, i * s - b + 512) meet the rectangle: a seam pixel goes
    // into each tile that shows it.
    int count = 0;
    // Tile i ends before i * s - b + 512, so the first column is the smallest i whose end lies
    // past left. With border 1, tile 0 holds pixels -1 to 510 and tile 1 starts at 509: pixels 509
    // and 510 go into both.
    const int firstColumn = std::max(0, floorDiv(left + b - kTileSide, s) + 1);
    const int lastColumn = std::min(floorDiv(right - 1 + b, s), m_across - 1);
    const int firstRow = std::max(0, floorDiv(bottom + b - kTileSide, s) + 1);
    const int lastRow = std::min(floorDiv(top - 1 + b, s), m_down - 1);
    for (int j = firstRow; j <= lastRow; ++j)
        for (int i = firstColumn; i <= lastColumn; ++i) {
            const int tileLeft = i * s - b, tileBottom = j * s - b;
            const int x0 = std::max(left, tileLeft), x1 = std::min(right, tileLeft + kTileSide);
            const int y0 = std::max(bottom, tileBottom), y1 = std::min(top, tileBottom + kTileSide);
            if (x1 <= x0 || y1 <= y0 || count >= kMaxTiles)
                continue;
            out[count++] = Share{j * m_across + i, x0 - tileLeft, y0 - tileBottom, sourceX + (x0 - left),
                                 sourceY + (y0 - bottom), x1 - x0, y1 - y0};
        }
    return count;
}

int TpCanvasTileGrid::quads(int x, int y, int width, int height, Quad* out) const
{
    if (width <= 0 || height <= 0 || m_across == 0)
        return 0;
    const int b = m_border, s = step();
    const float texel = 1.0f / kTileSide;
    int count = 0;
    const int firstColumn = std::max(0, floorDiv(x, s)), lastColumn = std::min(floorDiv(x + width - 1, s), m_across - 1);
    const int firstRow = std::max(0, floorDiv(y, s)), lastRow = std::min(floorDiv(y + height - 1, s), m_down - 1);
    for (int j = firstRow; j <= lastRow; ++j)
        for (int i = firstColumn; i <= lastColumn; ++i) {
            const int x0 = std::max(x, i * s), x1 = std::min(x + width, i * s + s);
            const int y0 = std::max(y, j * s), y1 = std::min(y + height, j * s + s);
            if (x1 <= x0 || y1 <= y0 || count >= kMaxTiles)
                continue;
            // Adding b skips the border texels: a full interior with border 1 runs from 1/512 to
            // 511/512.
            const float s0 = static_cast<float>(x0 - i * s + b) * texel, s1 = static_cast<float>(x1 - i * s + b) * texel;
            const float t0 = static_cast<float>(y0 - j * s + b) * texel, t1 = static_cast<float>(y1 - j * s + b) * texel;
            const float fx0 = static_cast<float>(x0), fx1 = static_cast<float>(x1);
            const float fy0 = static_cast<float>(y0), fy1 = static_cast<float>(y1);
            out[count++] = Quad{j * m_across + i, {fx0, fx1, fx1, fx0}, {fy0, fy0, fy1, fy1}, {s0, s1, s1, s0}, {t0, t0, t1, t1}};
        }
    return count;
}
