/*
 * Checks reading of IFF pictures with small files assembled in memory and written to a temporary
 * folder. The stored channel order is A B G R while the image in memory is R G B A, so the pixel
 * tests cover that conversion as well as the decoding. Damaged, foreign and missing files must
 * give no picture, with a cause that names the file. The last test leaves awIffFileIO aside and
 * calls awIFFUtils::openImg from several threads at once.
 */
#include "IFF/ILImageFile.h"
#include "IFF/awIFFUtils.h"
#include "IFF/awIffFileIO.h"
#include "IFFTestFiles.h"
#include "awOSFilename.h"
#include "awTestTempFolder.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <thread>

using namespace iffTest;

namespace {

awOS::Filename fileName(const std::string& path) { return awOS::Filename(awString::IString(path.c_str(), awString::eUTF8)); }

// 2 x 2, stored A B G R: red, green (row 0), blue, white (row 1).
Bytes fourColours(std::uint32_t flags = IL_RGB | IL_ALPHA)
{
    const bool alpha = flags & IL_ALPHA;
    Bytes data;
    // Without alpha the first byte of each group is skipped, which leaves B G R. Red is then
    // stored as 0, 0, 255.
    for (const Bytes& abgr : {Bytes{255, 0, 0, 255}, Bytes{255, 0, 255, 0}, Bytes{255, 255, 0, 0}, Bytes{255, 255, 255, 255}})
        data.insert(data.end(), abgr.begin() + (alpha ? 0 : 1), abgr.end());
    // The tile's corners are inclusive: 0, 0 to 1, 1 covers the whole 2 x 2 picture.
    return imageFile(tbhd(2, 2, flags, 0), {tile(0, 0, 1, 1, data)});
}

// Expects four bytes per pixel and rows without padding. In a picture 2 wide, pixel (0, 1) starts
// at byte (1 * 2 + 0) * 4 = 8.
Bytes pixel(ilSPMemoryImg& image, int x, int y)
{
    const auto* p = static_cast<const std::uint8_t*>(image.getDataPtr()) + (std::size_t(y) * std::size_t(image.getXsize()) + std::size_t(x)) * 4;
    return Bytes(p, p + 4);
}

} // namespace

TEST(awIffFileIO, ReadsPicturesInRGBAOrder)
{
    awTest::TempFolder dir;
    ASSERT_TRUE(writeIffBytes(dir / "c.iff", fourColours()));
    awIffFileIO format;
    awString::CString type;
    aw::Reference<ilSPMemoryImg> image = format.readFlattenedImage(fileName(dir / "c.iff"), type, nullptr);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getXsize(), 2);
    EXPECT_EQ(image->getYsize(), 2);
    // Red and blue are both checked, since either would turn into the other if the channel order
    // were wrong. The rows would show up as exchanged in the same way.
    EXPECT_EQ(pixel(*image, 0, 0), (Bytes{255, 0, 0, 255}));
    EXPECT_EQ(pixel(*image, 1, 0), (Bytes{0, 255, 0, 255}));
    EXPECT_EQ(pixel(*image, 0, 1), (Bytes{0, 0, 255, 255}));
    EXPECT_EQ(pixel(*image, 1, 1), (Bytes{255, 255, 255, 255}));
    int w = 0, h = 0;
    EXPECT_TRUE(format.getFlattenedImageSize(fileName(dir / "c.iff"), w, h));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);

    // Without alpha the picture is opaque.
    ASSERT_TRUE(writeIffBytes(dir / "rgb.iff", fourColours(IL_RGB)));
    image = format.readFlattenedImage(fileName(dir / "rgb.iff"), type, nullptr);
    ASSERT_TRUE(image);
    // The file holds only three channels here, so the 255 in the last place is supplied by the
    // reader.
    EXPECT_EQ(pixel(*image, 1, 0), (Bytes{0, 255, 0, 255}));
}

TEST(awIffFileIO, AnswersOfAReadOnlyFlattenedFormat)
{
    awIffFileIO format;
    EXPECT_TRUE(format.canRead());
    EXPECT_FALSE(format.canWrite());
    EXPECT_FALSE(format.supportMultiLayers());
    EXPECT_TRUE(format.matchReadExtension(".iff"));
    EXPECT_TRUE(format.getWriteExtensions().empty());
    bool loaded = true;
    // Starts with values that differ from the expected ones, so that the checks below prove open
    // wrote the size although it failed.
    ilSize size(5, 5, 2, 1);
    EXPECT_FALSE(format.open(fileName("/nowhere.iff"), 0, loaded, size, nullptr, nullptr));
    EXPECT_EQ(size.x, 0);
    EXPECT_EQ(size.y, 0);
    EXPECT_EQ(size.c, 4);
    // A valid picture, so the refusal to save can't be put down to the input.
    ilSPMemoryImg picture(ilSize(1, 1, 1, 4), ilUChar, ilInterleaved);
    EXPECT_FALSE(format.save(picture, fileName("/tmp/never.iff"), 0, nullptr, false, nullptr));
}

TEST(awIffFileIO, DamagedFilesGiveNoPicture)
{
    awTest::TempFolder dir;
    awIffFileIO format;
    awString::CString type;
    int w = 0, h = 0;
    // Not a chunk file at all.
    ASSERT_TRUE(writeIffBytes(dir / "text.iff", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}));
    EXPECT_FALSE(format.readFlattenedImage(fileName(dir / "text.iff"), type, nullptr));
    EXPECT_FALSE(format.getFlattenedImageSize(fileName(dir / "text.iff"), w, h));
    // A readable header over a damaged tile: the size, but no picture.
    ASSERT_TRUE(writeIffBytes(dir / "tile.iff", imageFile(tbhd(3, 2, IL_RGB | IL_ALPHA, 1), {tile(0, 0, 2, 1, Bytes{0x90, 1})})));
    // The size comes from the header alone, so it can be had without decoding any tile.
    EXPECT_TRUE(format.getFlattenedImageSize(fileName(dir / "tile.iff"), w, h));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_FALSE(format.readFlattenedImage(fileName(dir / "tile.iff"), type, nullptr));
    EXPECT_FALSE(format.readFlattenedImage(fileName(dir / "missing.iff"), type, nullptr));
}

TEST(awIffFileIO, EachFailureNamesTheFileAndItsCause)
{
    awTest::TempFolder dir;
    ASSERT_TRUE(writeIffBytes(dir / "text.iff", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}));
    ASSERT_TRUE(writeIffBytes(dir / "tile.iff", imageFile(tbhd(3, 2, IL_RGB | IL_ALPHA, 1), {tile(0, 0, 2, 1, Bytes{0x90, 1})})));
    ASSERT_TRUE(writeIffBytes(dir / "good.iff", fourColours()));
    struct Case {
        const char* name;
        // Only the part after the file name. The test puts the fixed beginning and the path in
        // front of it.
        const char* cause; // empty: read
    };
    const Case cases[] = {
        {"text.iff", "it is not an IFF image"},
        {"tile.iff", "row 1 cannot be decoded"},
        {"missing.iff", "No such file or directory"},
        {"good.iff", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        // A new object for each case, so lastError can't carry over from the case before.
        awIffFileIO format;
        awLayeredPicture picture;
        // Preset to a value no file here has. A failed read must bring it to 0, not leave the old
        // picture's width.
        picture.width = 99; // emptied by the read
        const awUtil::Error error = format.readPicture(fileName(path), picture);
        awString::CString type;
        // The same file is read through both entry points. readPicture returns its error, while
        // readFlattenedImage returns an empty reference and leaves the error in lastError; both
        // must carry the same text.
        const aw::Reference<ilSPMemoryImg> flat = format.readFlattenedImage(fileName(path), type, nullptr);
        if (!*c.cause) {
            EXPECT_TRUE(error.ok());
            ASSERT_TRUE(picture.composite);
            EXPECT_EQ(picture.width, 2);
            EXPECT_EQ(picture.height, 2);
            EXPECT_TRUE(picture.layers.empty());
            ASSERT_TRUE(flat);
            // The flattened picture and the composite must agree, as they come from the same file.
            EXPECT_EQ(pixel(*flat, 1, 1), pixel(*picture.composite, 1, 1));
            EXPECT_TRUE(format.lastError().ok());
            continue;
        }
        // For a missing file the cause is the system's own text for that error.
        const std::string expected = "Cannot open \"" + path + "\": " + c.cause;
        EXPECT_TRUE(error.failed());
        EXPECT_EQ(std::string(error.message()), expected);
        EXPECT_FALSE(picture.composite);
        EXPECT_EQ(picture.width, 0);
        EXPECT_FALSE(flat);
        EXPECT_EQ(std::string(format.lastError().message()), expected);
    }
}

TEST(awIFFUtilsThreads, ConcurrentReadsEachGetTheirPicture)
{
    awTest::TempFolder dir;
    ASSERT_TRUE(writeIffBytes(dir / "c.iff", fourColours()));
    ASSERT_TRUE(writeIffBytes(dir / "bad.iff", Bytes(40, 'x')));
    // Both names are made before the threads start and are only read by them.
    const awOS::Filename good = fileName(dir / "c.iff");
    const awOS::Filename bad = fileName(dir / "bad.iff");
    int failures = 0;
    std::vector<std::thread> threads;
    // One slot per thread, so counting needs no lock. The slots are added up after every thread
    // has been joined.
    std::vector<int> results(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                // Good and bad files alternate, and neighbouring threads are out of step: in round
                // 0 threads 0 and 2 open the good file while 1 and 3 open the bad one. A failure
                // in one thread thus meets a success in another.
                const bool wantGood = (i + t) % 2 == 0;
                aw::Reference<ilSPMemoryImg> image = awIFFUtils::openImg(wantGood ? good : bad);
                if (bool(image) != wantGood)
                    ++results[std::size_t(t)];
            }
        });
    for (auto& th : threads)
        th.join();
    for (int r : results)
        failures += r;
    EXPECT_EQ(failures, 0);
}
