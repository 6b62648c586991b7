// The program end to end: recordings replayed headless with no display variables and no platform
// chosen, the result read back with libtiff; and the bad inputs, each ending with its status.

#include "ProgramRun.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string recording(const char* name) { return std::string(TESTDATA_DIR) + "/" + name; }

struct TiffDirectory {
    uint32_t width = 0, height = 0, subfile = 0;
    std::string software, pageName;
};

TiffDirectory readFields(TIFF* tif)
{
    TiffDirectory d;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &d.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &d.height);
    TIFFGetField(tif, TIFFTAG_SUBFILETYPE, &d.subfile);
    char* text = nullptr;
    if (TIFFGetField(tif, TIFFTAG_SOFTWARE, &text) && text)
        d.software = text;
    text = nullptr;
    if (TIFFGetField(tif, TIFFTAG_PAGENAME, &text) && text)
        d.pageName = text;
    return d;
}

// The main directories, each followed by its sub-directories (thumbnail and layers).
std::vector<TiffDirectory> readDirectories(const std::string& path)
{
    std::vector<TiffDirectory> dirs;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
        return dirs;
    for (tdir_t main = 0; TIFFSetDirectory(tif, main); ++main) {
        dirs.push_back(readFields(tif));
        uint16_t count = 0;
        uint64_t* offsets = nullptr;
        std::vector<uint64_t> subs;
        if (TIFFGetField(tif, TIFFTAG_SUBIFD, &count, &offsets) && offsets)
            subs.assign(offsets, offsets + count);
        for (uint64_t offset : subs)
            if (TIFFSetSubDirectory(tif, offset))
                dirs.push_back(readFields(tif));
    }
    TIFFClose(tif);
    return dirs;
}

} // namespace

TEST(M1, ANewDrawingPlayedHeadlessIsSavedAsLayeredTiff)
{
    for (const char* name : {"file-new.xml", "flip-undo.xml"}) {
        SCOPED_TRACE(name);
        awTest::TempFolder folder;
        const ProgramRun run = runVelloquine(folder.path(), "--testrecording '" + recording(name) + "' --testsaveimage out.tif");
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find("\nElipseTime="), std::string::npos) << run.out;
        const std::string out = folder.path() + "/out.tif";
        const std::vector<TiffDirectory> dirs = readDirectories(out);
        ASSERT_EQ(dirs.size(), 3u) << "composite, thumbnail, one layer";
        EXPECT_EQ(dirs[0].software, "Orbel MultiLayer TIFF V1.1");
        EXPECT_EQ(dirs[0].width, 640u);
        EXPECT_EQ(dirs[0].height, 480u);
        EXPECT_EQ(dirs[1].width, 192u);
        EXPECT_EQ(dirs[1].height, 144u);
        EXPECT_EQ(dirs[1].pageName, "Thumbnail");
        // The outside readers, when installed, read it too.
        for (const char* tool : {"tiffinfo", "identify"}) {
            SCOPED_TRACE(tool);
            const std::string probe = std::string("command -v ") + tool + " >/dev/null 2>&1";
            if (std::system(probe.c_str()) != 0)
                continue;
            const std::string read = std::string(tool) + " '" + out + "' >/dev/null 2>&1";
            EXPECT_EQ(std::system(read.c_str()), 0);
        }
    }
}

TEST(M1, BadInputEndsWithItsStatusAndMessage)
{
    struct Case {
        const char* what;
        std::string args;
        std::string prefix; // shell words run before the program (limits)
        bool oldFile;       // an out.tif is there before the run
        int status;
        std::string err, out; // expected within standard error and output
    };
    const std::string missing = "nowhere/missing.xml";
    const Case cases[] = {
        {"missing recording", "--testrecording " + missing + " --testsaveimage out.tif", "", false, 2,
         "velloquine: " + missing + ": the recording cannot be loaded", ""},
        {"truncated XML", "--testrecording '" + recording("truncated.xml") + "' --testsaveimage out.tif", "", false, 2,
         "truncated.xml: the recording cannot be loaded", "fatal error"},
        {"unknown action", "--testrecording '" + recording("unknown-action.xml") + "' --testsaveimage out.tif", "",
         false, 2, "the recording cannot be loaded", "invalid action type: Foo"},
        {"folder of the result missing",
         "--testrecording '" + recording("file-new.xml") + "' --testsaveimage gone/out.tif", "", false, 4,
         "velloquine: gone/out.tif: the drawing cannot be saved", ""},
        {"file size limit", "--testrecording '" + recording("file-new.xml") + "' --testsaveimage out.tif",
         "trap '' XFSZ; ulimit -f 8;", true, 4, "velloquine: out.tif: the drawing cannot be saved", ""},
    };
    const std::string oldBytes = "not a drawing yet, and must stay exactly so\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        awTest::TempFolder folder;
        const std::string out = folder.path() + "/out.tif";
        if (c.oldFile)
            awTest::writeFile(out, oldBytes);
        const ProgramRun run = runVelloquine(folder.path(), c.args, c.prefix);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
        // One line on standard error, and never a report of success.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        if (c.oldFile) {
            EXPECT_EQ(awTest::readFile(out), oldBytes);
        } else {
            EXPECT_FALSE(awTest::exists(out));
        }
        // No temporary file left beside the result.
        const std::string leftovers = "ls -A '" + folder.path() + "' | grep -v -e '^out.tif$' -e '^.stderr$' -e '^.data$' -e '^.run$'";
        EXPECT_NE(std::system(leftovers.c_str()), 0) << "a temporary file was left in " << folder.path();
    }
}
