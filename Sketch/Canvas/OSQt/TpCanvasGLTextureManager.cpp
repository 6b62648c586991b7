/*
 * Keeps a canvas in a set of tile textures and draws it from them through the fixed-function
 * pipeline. The tile grid does the geometry: it answers how many textures to make, which part of
 * an upload falls in which tile and which quads cover a rectangle, while the code here turns those
 * answers into GL calls. A canvas is first sized with renewTextures, then filled with
 * updateTextureContents, then drawn with drawTextures. Tile numbers from the grid index the array
 * of texture names, so the two have to stay in step. Pixel unpacking state is shared by uploads
 * and the stipple, so it is set before each use.
 */
#include "TpCanvasGLTextureManager.h"

#include "ilSPMemoryImg.h"

#include <QOpenGLContext>

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {
// 32 x 32 polygon stipple of 8 x 8 checks, window aligned; the check at the lower left corner
// is not stippled, so the white below shows there.
const std::array<GLubyte, 128>& checkStipple()
{
    // Each byte covers 8 pixels of a row: in row 0 byte 0 is 0x00 and byte 1 is 0xFF, and from row
    // 8 the two swap.
    static const std::array<GLubyte, 128> pattern = [] {
        std::array<GLubyte, 128> bits{};
        for (int row = 0; row < 32; ++row)
            for (int byte = 0; byte < 4; ++byte)
                bits[static_cast<std::size_t>(row * 4 + byte)] = ((row / 8 + byte) & 1) ? 0xFF : 0x00;
        return bits;
    }();
    return pattern;
}

// A row length of 0 means rows as wide as the upload itself.
void resetUnpacking(GLint rowLength)
{
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}
} // namespace

struct TpCanvasGLTextureManager::Buffers {
    std::array<GLuint, TpCanvasTileGrid::kMaxTiles> names{};
    // One whole tile of transparent black, 4 bytes a texel, so a texture can be cleared in a
    // single upload.
    std::vector<std::uint8_t> blank = std::vector<std::uint8_t>(TpCanvasTileGrid::kTileSide * TpCanvasTileGrid::kTileSide * 4u, 0);
    std::array<TpCanvasTileGrid::Quad, TpCanvasTileGrid::kMaxTiles> quads{};
    std::array<TpCanvasTileGrid::Share, TpCanvasTileGrid::kMaxTiles> shares{};
    // Eight floats a quad: x and y for each of four corners.
    std::array<GLfloat, TpCanvasTileGrid::kMaxTiles * 8> vertices{};
};

TpCanvasGLTextureManager& TpCanvasGLTextureManager::instance()
{
    static TpCanvasGLTextureManager s_manager;
    return s_manager;
}

// Magnified, each screen pixel shows the canvas pixel under its centre, as the memory viewer
// shows it: blended (GL_LINEAR) the two views of one canvas differed by up to 134 at edges when
// zoomed in.
TpCanvasGLTextureManager::TpCanvasGLTextureManager() : m_buffers(std::make_unique<Buffers>()), m_filter(GL_NEAREST) {}

TpCanvasGLTextureManager::~TpCanvasGLTextureManager()
{
    if (QOpenGLContext::currentContext())
        releaseTextures();
}

unsigned TpCanvasGLTextureManager::textureName(int tile) const
{
    return tile >= 0 && tile < m_grid.made() ? m_buffers->names[static_cast<std::size_t>(tile)] : 0u;
}

void TpCanvasGLTextureManager::releaseTextures()
{
    // The count comes from the grid, so the deletion has to precede forgetTextures().
    if (m_grid.made() > 0)
        glDeleteTextures(m_grid.made(), m_buffers->names.data());
    m_buffers->names.fill(0);
    m_grid.forgetTextures();
}

int TpCanvasGLTextureManager::renewTextures(unsigned width, unsigned height, unsigned border)
{
    // Read before the resize: new names are stored from this index on, so with 4 existing and 2 to
    // make, slots 4 and 5 are filled.
    const int existing = m_grid.made();
    int toMake = 0;
    if (!m_grid.resize(width, height, border, toMake))
        return -1;
    constexpr int side = TpCanvasTileGrid::kTileSide;
    const std::uint8_t* blank = m_buffers->blank.data();
    resetUnpacking(side);
    for (int i = 0; i < existing; ++i) {
        glBindTexture(GL_TEXTURE_2D, m_buffers->names[static_cast<std::size_t>(i)]);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, side, side, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV, blank);
    }
    if (toMake > 0)
        glGenTextures(toMake, m_buffers->names.data() + existing);
    for (int i = existing; i < existing + toMake; ++i) {
        glBindTexture(GL_TEXTURE_2D, m_buffers->names[static_cast<std::size_t>(i)]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, m_filter);
        // Only level 0 is supplied, and GL's default minifying filter needs mipmaps: without this
        // line the texture would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV, blank);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return m_grid.needed();
}

void TpCanvasGLTextureManager::updateTextureContents(int x, int y, int width, int height, ilSPMemoryImg* image,
                                                     int sourceX, int sourceY)
{
    if (!image || !image->getDataPtr() || m_grid.made() == 0)
        return;
    const int count = m_grid.shares(x, y, width, height, image->getWidth(), image->getHeight(), sourceX, sourceY,
                                    m_buffers->shares.data());
    if (count == 0)
        return;
    glEnable(GL_TEXTURE_2D);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, image->getWidth());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (int k = 0; k < count; ++k) {
        const TpCanvasTileGrid::Share& share = m_buffers->shares[static_cast<std::size_t>(k)];
        glBindTexture(GL_TEXTURE_2D, m_buffers->names[static_cast<std::size_t>(share.tile)]);
        // The data pointer stays at the image's start and the skips select the share: in an image
        // 1000 wide, a source of (10, 2) starts at pixel 2 * 1000 + 10 = 2010.
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, share.sourceX);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, share.sourceY);
        glTexSubImage2D(GL_TEXTURE_2D, 0, share.texelX, share.texelY, share.width, share.height, GL_RGBA,
                        GL_UNSIGNED_INT_8_8_8_8_REV, image->getDataPtr());
        ++m_uploads;
    }
    resetUnpacking(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

void TpCanvasGLTextureManager::drawTextures(int x, int y, int width, int height, bool checkerboard)
{
    const int count = m_grid.quads(x, y, width, height, m_buffers->quads.data());
    if (count == 0)
        return;
    glDisable(GL_TEXTURE_2D);
    // Source replaces destination even if blending is still enabled, as an earlier checkerboard
    // draw leaves it.
    glBlendFunc(GL_ONE, GL_ZERO);
    if (checkerboard) {
        GLfloat* v = m_buffers->vertices.data();
        for (int k = 0; k < count; ++k) {
            const TpCanvasTileGrid::Quad& q = m_buffers->quads[static_cast<std::size_t>(k)];
            for (int c = 0; c < 4; ++c) {
                // Corner 3 of quad 2 lands in v[22] and v[23].
                v[8 * k + 2 * c] = q.x[c];
                v[8 * k + 2 * c + 1] = q.y[c];
            }
        }
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, v);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glDrawArrays(GL_QUADS, 0, 4 * count);
        // glPolygonStipple reads through the unpacking state too. After renewTextures the row
        // length is a whole tile, which would space the pattern's rows far beyond its 4 bytes
        // each.
        resetUnpacking(0);
        glPolygonStipple(checkStipple().data());
        glEnable(GL_POLYGON_STIPPLE);
        glColor4f(0.75f, 0.75f, 0.75f, 1.0f);
        glDrawArrays(GL_QUADS, 0, 4 * count);
        glDisable(GL_POLYGON_STIPPLE);
        glDisableClientState(GL_VERTEX_ARRAY);
        // The premultiplied canvas over the checks.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Colour is already multiplied by alpha, so it is added unscaled: half-opaque red (0.5, 0,
        // 0, 0.5) over the 0.75 grey gives (0.875, 0.375, 0.375).
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }
    glEnable(GL_TEXTURE_2D);
    // Texels are multiplied by the current colour, so it must go back to white or the grey of the
    // checks would darken the canvas.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    for (int k = 0; k < count; ++k) {
        const TpCanvasTileGrid::Quad& q = m_buffers->quads[static_cast<std::size_t>(k)];
        // Each tile is its own texture, and binding is not allowed between glBegin and glEnd,
        // hence one pair per quad.
        glBindTexture(GL_TEXTURE_2D, m_buffers->names[static_cast<std::size_t>(q.tile)]);
        glBegin(GL_QUADS);
        for (int c = 0; c < 4; ++c) {
            glTexCoord2f(q.s[c], q.t[c]);
            glVertex2f(q.x[c], q.y[c]);
        }
        glEnd();
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}
