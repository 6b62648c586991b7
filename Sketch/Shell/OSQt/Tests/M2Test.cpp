// The interactive program end to end on a real display (label gl): the driver uses velloquine's
// start-up and window as a person would (M2InteractiveDriver.cpp) in two runs, the second opening
// what the first saved; the saved file is read back with libtiff.

#include "LayeredTiffReading.h"
#include "ProgramRun.h"
#include "awTestDisplay.h"
#include "awTestFiles.h"
#include "awTestImageCompare.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace layeredtiff;

namespace {

// One run of the driver in folder, with its own user data and Qt runtime folder; standard error
// joins the output.
ProgramRun runDriver(const std::string& folder, const char* phase)
{
    return runShellCommand("cd '" + folder + "' && mkdir -p -m 700 .run && env XDG_DATA_HOME='" + folder +
                           "/.data' XDG_RUNTIME_DIR='" + folder + "/.run' QT_QPA_PLATFORM=xcb '" + VQ_M2_DRIVER +
                           "' " + phase + " '" + folder + "' 2>&1");
}

} // namespace

TEST(M2, Interactive)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqM2");

    const ProgramRun paint = runDriver(folder.path(), "paint");
    EXPECT_EQ(paint.status, 0) << paint.out;
    EXPECT_EQ(paint.out.find("FAIL"), std::string::npos) << paint.out;

    // The saved drawing: its composite is the engine's, and it has one layer.
    const std::vector<TiffDirectory> dirs = readDirectories(folder / "out.tif", true);
    ASSERT_GE(dirs.size(), 2u) << "composite and at least one layer";
    int layers = 0;
    for (std::size_t i = 1; i < dirs.size(); ++i)
        layers += dirs[i].pageName != "Thumbnail";
    EXPECT_EQ(layers, 1);
    awTest::RgbaPicture engine;
    ASSERT_TRUE(awTest::readPng(folder / "composite.png", engine));
    ASSERT_EQ(int(dirs[0].width), engine.width);
    ASSERT_EQ(int(dirs[0].height), engine.height);
    int worst = 0;
    const awTest::RgbaView saved = dirs[0].view();
    for (int y = 0; y < engine.height; ++y) {
        const int savedRow = saved.bottomUp ? engine.height - 1 - y : y;
        for (int x = 0; x < engine.width * 4; ++x)
            if (x % 4 != 3)
                worst = std::max(worst, std::abs(int(saved.pixels[savedRow * saved.rowBytes + x]) -
                                                 int(engine.pixels[std::size_t(y) * engine.width * 4 + x])));
    }
    EXPECT_LE(worst, 1) << "the saved composite against the engine's, in " << folder.path();

    const ProgramRun reopen = runDriver(folder.path(), "reopen");
    EXPECT_EQ(reopen.status, 0) << reopen.out;
    EXPECT_EQ(reopen.out.find("FAIL"), std::string::npos) << reopen.out;
}
