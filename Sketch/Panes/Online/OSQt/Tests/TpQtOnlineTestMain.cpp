// The online windows' tests: a QApplication able to host the web engine of the notice pane.
// Without a display they run on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <unistd.h>

// The web engine's own library frees some of its objects through the wrong size; that is its
// fault, not ours, and would end every run that loads a page.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

// What the engine keeps to the end of the process and never frees.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\n";
}

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (::getuid() == 0 && std::getenv("CI"))
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    // The web engine draws without the display's GL: its driver, unloaded at exit, would leave
    // allocations the leak check cannot place, and the pane's page needs no GL.
    ::setenv("QT_QUICK_BACKEND", "software", 0);
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
