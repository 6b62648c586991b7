// The Qt canvas tests' program: the offscreen platform unless a display was asked for (the
// tests labelled gl run on xcb under xvfb-run); without a display the GL tests skip.

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <dlfcn.h>

namespace {
// Mesa's driver keeps its process-wide state in its own globals and is unloaded when the GL
// library closes; LeakSanitizer, running later, would call that state lost. Pinning the loaded
// driver keeps it reachable to the end.
void pinOpenGLDrivers()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const std::size_t slash = line.find('/');
        if (slash == std::string::npos || line.find("_dri.so") == std::string::npos)
            continue;
        (void)dlopen(line.substr(slash).c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}
} // namespace

int main(int argc, char** argv)
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || (std::strcmp(platform, "xcb") == 0 && !std::getenv("DISPLAY")))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    pinOpenGLDrivers();
    return result;
}
