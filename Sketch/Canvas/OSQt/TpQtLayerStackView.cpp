/*
 * Draws the frames of the layer stack with immediate-mode OpenGL, one unit per screen pixel and
 * the origin at the lower left. beginFrame puts the context in a known state, drawPixels, drawAnts
 * and drawCropMask set the blend and texture state they need, and endFrame puts blending, unpack
 * offsets and the model matrix back. Canvas pixels live in the shared texture manager, so uploads,
 * tile drawing and renewal go through it. clipTo also notes each rectangle it clips to, which
 * lastFrameParts hands out after the frame.
 */
#include "TpQtLayerStackView.h"

#include "TpCanvasGLTextureManager.h"

#include "ilSPMemoryImg.h"

#include <GL/gl.h>

#include <algorithm>

TpQtLayerStackView::TpQtLayerStackView(int layerStackHandle, const ViewerParms& parms)
    : TpLSVBase(layerStackHandle, parms)
{
}

TpLSVBase* TpQtLayerStackView::sMake(int layerStackHandle, const ViewerParms& parms)
{
    return new TpQtLayerStackView(layerStackHandle, parms);
}

void TpQtLayerStackView::sInstall() { TpLSVBase::sInstallFactory(&TpQtLayerStackView::sMake); }

void TpQtLayerStackView::sReleaseContext() { TpCanvasGLTextureManager::instance().releaseTextures(); }

void TpQtLayerStackView::renewCanvasTextures()
{
    // Cleared textures: what the frame shows of the canvas has to be drawn again.
    forgetLastPaint();
    ilSPMemoryImg* canvas = GetCanvasImage();
    if (canvas)
        (void)TpCanvasGLTextureManager::instance().renewTextures(static_cast<unsigned>(canvas->getWidth()),
                                                                 static_cast<unsigned>(canvas->getHeight()), 1);
}

ilTile TpQtLayerStackView::canvasTextureBounds() const
{
    const TpCanvasTileGrid& grid = TpCanvasGLTextureManager::instance().grid();
    return ilTile(0, 0, 0, grid.width(), grid.height(), 1);
}

void TpQtLayerStackView::beginFrame(const ilTile& screen)
{
    // A frame that never clips to a rectangle leaves this list empty, which stands for the whole
    // view.
    m_frameParts.clear();
    // Textures lost with a context (or never made) are made for this canvas.
    if (TpCanvasGLTextureManager::instance().grid().made() == 0)
        renewCanvasTextures();
    glViewport(0, 0, screen.nx, screen.ny);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // For a screen of 800 by 600, x runs from 0 to 800 and y from 0 to 600 upwards, so screen
    // rectangles serve as vertices unchanged.
    glOrtho(0.0, screen.nx, 0.0, screen.ny, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
    glPixelZoom(1.0f, 1.0f);
}

void TpQtLayerStackView::endFrame()
{
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    // Unpack settings hold for later pixel transfers in the context too, so an offset left here
    // would make them read from the wrong place.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void TpQtLayerStackView::clearView()
{
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void TpQtLayerStackView::uploadCanvas(const ilTile& rect, ilSPMemoryImg* image)
{
    TpCanvasGLTextureManager::instance().updateTextureContents(rect.x, rect.y, rect.nx, rect.ny, image, rect.x, rect.y);
}

void TpQtLayerStackView::loadTransform(const TpViewAffine& t)
{
    // OpenGL reads the matrix column by column: x' = a*x + c*y + tx and y' = b*x + d*y + ty. With
    // a = d = 2, b = c = 0, tx = 10 and ty = 0, the point (5, 3) lands at (20, 6).
    const GLdouble matrix[16] = {t.a, t.b, 0.0, 0.0, t.c, t.d, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, t.tx, t.ty, 0.0, 1.0};
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(matrix);
}

void TpQtLayerStackView::drawCanvasTiles(const ilTile& rect, bool checks)
{
    TpCanvasGLTextureManager::instance().drawTextures(rect.x, rect.y, rect.nx, rect.ny, checks);
}

void TpQtLayerStackView::drawPixels(int x, int y, int width, int height, ilSPMemoryImg* image, int sourceX,
                                    int sourceY, bool blend)
{
    if (!image || !image->getDataPtr() || sourceX < 0 || sourceY < 0)
        return;
    // Never read past the image.
    width = std::min(width, image->getWidth() - sourceX);
    // For example, an image 100 wide with sourceX 80 and width 50 is cut to 20 columns; a source
    // start at or past the edge leaves nothing to draw.
    height = std::min(height, image->getHeight() - sourceY);
    if (width <= 0 || height <= 0)
        return;
    if (blend) {
        // The source factor is one because the image's colours count as already multiplied by
        // their alpha.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }
    glDisable(GL_TEXTURE_2D);
    // The row length is the full image's, so a narrower part still steps to the right place for
    // its next row.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, image->getWidth());
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, sourceX);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, sourceY);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (x < 0 || y < 0) {
        // A raster position outside the view is invalid and draws nothing: start inside and move
        // out in window pixels, so that the visible part of the image is still drawn.
        glRasterPos2i(0, 0);
        // An empty bitmap draws nothing but moves the raster position, which stays valid even at,
        // say, x = -30.
        glBitmap(0, 0, 0.0f, 0.0f, static_cast<GLfloat>(x), static_cast<GLfloat>(y), nullptr);
    } else {
        // The raster position goes through the model matrix, so x and y are screen pixels only
        // while that is the identity.
        glRasterPos2i(x, y);
    }
    glDrawPixels(width, height, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV, image->getDataPtr());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
}

void TpQtLayerStackView::drawAnts(const float* points, int count, bool closed)
{
    if (count <= 0)
        return;
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glLineWidth(1.0f);
    glEnable(GL_LINE_STIPPLE);
    for (int pass = 0; pass < 2; ++pass) {
        glLineStipple(1, sAntsPattern(pass));
        const GLfloat shade = pass == 0 ? 0.0f : 1.0f;
        glColor4f(shade, shade, shade, 1.0f);
        glBegin(closed ? GL_LINE_LOOP : GL_LINE_STRIP);
        // The points are x, y pairs: a count of 4 reads 8 floats.
        for (int i = 0; i < count; ++i)
            glVertex2f(points[2 * i], points[2 * i + 1]);
        glEnd();
    }
    glDisable(GL_LINE_STIPPLE);
}

void TpQtLayerStackView::drawCropMask(const ilTile& crop, const ilTile& drawn)
{
    if (drawn.empty())
        return;
    // The drawn area less the kept part, as four bands (all of it when nothing is kept).
    ilTile kept(crop, drawn);
    if (kept.empty())
        kept = ilTile(drawn.x, drawn.y, 0, 0, 0, 1);
    const GLfloat left = drawn.x, right = drawn.x + drawn.nx, bottom = drawn.y, top = drawn.y + drawn.ny;
    const GLfloat kl = kept.x, kr = kept.x + std::max(kept.nx, 0), kb = kept.y, kt = kept.y + std::max(kept.ny, 0);
    glDisable(GL_TEXTURE_2D);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    // Multiplied by alpha already: the result is 0.25 plus half of what is there, so white becomes
    // 0.75 and black 0.25.
    glColor4f(0.25f, 0.25f, 0.25f, 0.5f);
    glBegin(GL_QUADS);
    // The bands don't overlap, so no pixel is darkened twice. With 100 by 100 drawn from the
    // origin and 40 by 50 kept at (20, 30), they cover y 0 to 30, y 80 to 100, and between those x
    // 0 to 20 and 60 to 100.
    const GLfloat bands[4][4] = {
        {left, bottom, right, kb}, // below
        {left, kt, right, top},    // above
        {left, kb, kl, kt},        // left
        {kr, kb, right, kt},       // right
    };
    for (const auto& band : bands) {
        if (band[2] <= band[0] || band[3] <= band[1])
            continue;
        glVertex2f(band[0], band[1]);
        glVertex2f(band[2], band[1]);
        glVertex2f(band[2], band[3]);
        glVertex2f(band[0], band[3]);
    }
    glEnd();
    glBlendFunc(GL_ONE, GL_ZERO);
}

void TpQtLayerStackView::clipTo(const ilTile* rect)
{
    if (!rect) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    // The scissor box is in window pixels and ignores the model matrix.
    glScissor(rect->x, rect->y, rect->nx, rect->ny);
    glEnable(GL_SCISSOR_TEST);
    m_frameParts.push_back(*rect);
}
