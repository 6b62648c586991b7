#pragma once
// A current compatibility context drawing into a framebuffer object of the screen's size, as
// the canvas view gives its paint; read back bottom row first, as the memory viewer's screen.

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>

#include <GL/gl.h>

#include <cstdint>
#include <memory>
#include <vector>

class GLTestContext {
public:
    // False without a display or a desktop OpenGL context of version 2.1 or later.
    bool create(int width, int height)
    {
        m_width = width, m_height = height;
        m_context = std::make_unique<QOpenGLContext>();
        m_context->setFormat(QSurfaceFormat::defaultFormat());
        if (!m_context->create() || m_context->isOpenGLES())
            return false;
        m_surface = std::make_unique<QOffscreenSurface>();
        m_surface->setFormat(m_context->format());
        m_surface->create();
        if (!m_surface->isValid() || !m_context->makeCurrent(m_surface.get()))
            return false;
        const QPair<int, int> version = m_context->format().version();
        if (version < qMakePair(2, 1))
            return false;
        m_fbo = std::make_unique<QOpenGLFramebufferObject>(width, height, QOpenGLFramebufferObject::NoAttachment,
                                                           GL_TEXTURE_2D, GL_RGBA8);
        return m_fbo->isValid() && m_fbo->bind();
    }
    ~GLTestContext()
    {
        if (m_context && m_surface && m_context->makeCurrent(m_surface.get())) {
            m_fbo.reset();
            m_context->doneCurrent();
        }
    }
    std::vector<std::uint32_t> readBack() const
    {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(m_width) * m_height);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
        return pixels;
    }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    int m_width = 0, m_height = 0;
    std::unique_ptr<QOpenGLContext> m_context;
    std::unique_ptr<QOffscreenSurface> m_surface;
    std::unique_ptr<QOpenGLFramebufferObject> m_fbo;
};
