// The OpenGL tests need a compatibility 2.1 context (fixed pipeline, GL_CLAMP, stipples): it is
// the default format before the application starts. Tests outside the label gl run offscreen.

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>

namespace {
// The OpenGL driver is unloaded when the application closes its display; LeakSanitizer then finds
// what the driver keeps until exit without a library to name it by. Made resident, its frames
// stay readable and its process-lifetime objects are matched by scripts/lsan.supp.
void keepGLDriverLoaded()
{
    QOpenGLContext probe;
    if (!probe.create())
        return;
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps)
        return;
    char line[4096];
    while (std::fgets(line, sizeof line, maps)) {
        const char* path = std::strchr(line, '/');
        if (!path || !(std::strstr(path, "dri") || std::strstr(path, "gallium") || std::strstr(path, "GLX") ||
                       std::strstr(path, "LLVM")))
            continue;
        std::string file(path);
        while (!file.empty() && (file.back() == '\n' || file.back() == ' '))
            file.pop_back();
        (void)dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
    std::fclose(maps);
}
} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
    QGuiApplication app(argc, argv);
    keepGLDriverLoaded();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
