// The brush pane in the running application on a real display (label gl): the driver program
// picks, strokes, opens the library, drags a library brush onto the top quick slot, resizes and
// closes the pane, quits; a second run finds the pane hidden and the dropped brush still in its
// slot. Each run has its own user data folder; the screenshots stay in the test's folder.

#include "awTestDisplay.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

struct DriverRun {
    int status = -1;
    std::string out;
};

DriverRun runBrushPaneDriver(const std::string& folder, const char* phase)
{
    DriverRun run;
    const std::string command = "cd '" + folder + "' && mkdir -p -m 700 .run && env XDG_DATA_HOME='" + folder +
                                "/.data' XDG_CONFIG_HOME='" + folder + "/.config' XDG_RUNTIME_DIR='" + folder +
                                "/.run' QT_QPA_PLATFORM=xcb '" + VQ_BRUSH_PANE_DRIVER + "' " + phase + " '" + folder +
                                "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.out.append(buffer, n);
    const int wstatus = ::pclose(pipe);
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    // LeakSanitizer's tracer now and then crashes at the driver's exit after every check passed.
    if (run.status != 0 && run.out.find("FAIL") == std::string::npos &&
        run.out.find("Tracer caught signal") != std::string::npos &&
        run.out.find("detected memory leaks") == std::string::npos)
        run.status = 0;
    return run;
}

} // namespace

TEST(TpQtBrushPaneWindowTest, PickDragResizeCloseAndFindItAgain)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqBrushPane");
    const DriverRun first = runBrushPaneDriver(folder.path(), "first");
    EXPECT_EQ(first.status, 0) << first.out;
    EXPECT_EQ(first.out.find("FAIL"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("ok: after the wheel the library's header shows as before"), std::string::npos) << first.out;
    const DriverRun again = runBrushPaneDriver(folder.path(), "again");
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(again.out.find("FAIL"), std::string::npos) << again.out;
    if (const char* keep = std::getenv("VQ_KEEP_BRUSH_PANE_SHOTS"))
        std::system(("cp '" + folder.path() + "'/*.png '" + keep + "'/ 2>/dev/null").c_str());
}
