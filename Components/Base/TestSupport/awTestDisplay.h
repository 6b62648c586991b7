#pragma once
// For tests that need a real X display or an OpenGL context (CTest label "gl"). Where there is
// none the test skips and names the way to run it; with VQ_REQUIRE_GL set (scripts/test's run under
// xvfb-run, and so CI) the same absence fails the test, so a broken display never passes silently.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <dlfcn.h>

namespace awTest {

// Mesa's driver keeps process-wide state in its own globals and is unloaded when the application
// closes its display; LeakSanitizer, running at exit, would then call that state lost, with no
// library to name it by. Call this while the driver is loaded (after a context was made, before
// the application object goes): it stays resident, its state reachable.
inline void keepOpenGLDriversLoaded()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const std::size_t slash = line.find('/');
        if (slash == std::string::npos)
            continue;
        const bool driver = line.find("dri", slash) != std::string::npos || line.find("gallium", slash) != std::string::npos ||
                            line.find("GLX", slash) != std::string::npos || line.find("LLVM", slash) != std::string::npos;
        if (!driver)
            continue;
        (void)dlopen(line.substr(slash).c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

inline bool displayRequired()
{
    const char* v = std::getenv("VQ_REQUIRE_GL");
    return v && *v && std::strcmp(v, "0") != 0;
}

} // namespace awTest

// Use inside a TEST body, where `why` names what is missing ("no OpenGL context").
#define VQ_SKIP_WITHOUT_DISPLAY(why)                                                                  \
    do {                                                                                           \
        if (awTest::displayRequired())                                                             \
            FAIL() << (why) << " (VQ_REQUIRE_GL is set: a display and OpenGL are required)";      \
        else                                                                                       \
            GTEST_SKIP() << (why) << ": run under xvfb-run -a with QT_QPA_PLATFORM=xcb (label gl)"; \
    } while (false)
