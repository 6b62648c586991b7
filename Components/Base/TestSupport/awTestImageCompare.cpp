/*
 * Compares RGBA pictures held in memory, whatever their row order or padding, and turns the result
 * into a GoogleTest assertion. A PNG reference is first decoded into a picture of its own and then
 * takes the same path as a comparison of two views. When sizes or pixels differ, both pictures are
 * written as PNG files to a folder named after the running test, and the failure message says
 * where. Views are checked before their pixels are read, in comparing as in writing.
 */
#include "awTestImageCompare.h"

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace awTest {

namespace {

// The row that is row y counted from the top of the picture.
const std::uint8_t* rowFromTop(const RgbaView& image, int y)
{
    // With height 2 and bottomUp set, y 0 gives memory row 1 and y 1 gives memory row 0.
    const int memoryRow = image.bottomUp ? image.height - 1 - y : y;
    return image.pixels + memoryRow * image.rowBytes;
}

bool validView(const RgbaView& image)
{
    // An empty picture may have a null buffer. Row bytes may exceed the pixels (16 for width 3)
    // but not fall below them (12), and a negative stride is refused: bottom-first order is told
    // by bottomUp alone.
    return image.width >= 0 && image.height >= 0 && (image.width == 0 || image.height == 0 || image.pixels) &&
           image.rowBytes >= 4 * static_cast<std::ptrdiff_t>(image.width);
}

std::string pixelText(const std::uint8_t* p)
{
    std::ostringstream text;
    // The casts matter: a stream prints std::uint8_t as a character, not as a number.
    text << '(' << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2]) << ", " << int(p[3]) << ')';
    return text.str();
}

// Writes both images for a failed comparison; the text to add to the failure message.
std::string keepImages(const RgbaView& actual, const RgbaView& expected, const std::string& name)
{
    const std::string folder = testOutputFolder();
    const std::string actualPath = folder + "/" + name + ".actual.png";
    const std::string expectedPath = folder + "/" + name + ".expected.png";
    // If the actual picture cannot be written, the expected one is not tried. An empty picture
    // counts as not written, because writePng refuses it.
    const bool written = writePng(actualPath, actual) && writePng(expectedPath, expected);
    if (!written)
        return "; the images could not be written to " + folder;
    return "; actual and expected images written to " + folder;
}

} // namespace

std::string testOutputFolder()
{
    std::filesystem::path folder;
    // A variable set to an empty string counts as unset, here and for TMPDIR below.
    if (const char* chosen = std::getenv("VQ_TEST_OUTPUT_DIR"); chosen && *chosen) {
        folder = chosen;
    } else {
        const char* tmp = std::getenv("TMPDIR");
        folder = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "vq-test-output";
    }
    // Outside a running test there is no test info, and the base folder itself is used.
    if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info())
        folder /= std::string(test->test_suite_name()) + "." + test->name();
    // An error in making the folder is not reported here; it shows when a later write into the
    // folder fails.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder.string();
}

void keepPictures(const std::string& folder, const std::string& prefix)
{
    const std::string into = testOutputFolder();
    std::error_code ignored;
    // With the error code given, a folder that cannot be opened yields an empty range instead of
    // an exception, so nothing is copied.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        if (entry.path().extension() == ".png")
            std::filesystem::copy_file(entry.path(), into + "/" + prefix + entry.path().filename().string(),
                                       std::filesystem::copy_options::overwrite_existing, ignored);
}

::testing::AssertionResult rgbaEqual(const RgbaView& actual, const RgbaView& expected, const std::string& name)
{
    if (!validView(actual) || !validView(expected))
        return ::testing::AssertionFailure() << name << ": a pixel buffer is missing or its row bytes are too small";
    if (actual.width != expected.width || actual.height != expected.height) {
        return ::testing::AssertionFailure() << name << ": actual is " << actual.width << " x " << actual.height
                                             << ", expected " << expected.width << " x " << expected.height
                                             << keepImages(actual, expected, name);
    }
    long long differing = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < actual.height; ++y) {
        const std::uint8_t* a = rowFromTop(actual, y);
        const std::uint8_t* e = rowFromTop(expected, y);
        // Compares only the 4 * width bytes of pixels, so padding never counts as a difference.
        // Equal rows are passed over whole; only a differing row is searched pixel by pixel.
        if (std::memcmp(a, e, 4 * static_cast<std::size_t>(actual.width)) == 0)
            continue;
        for (int x = 0; x < actual.width; ++x) {
            if (std::memcmp(a + 4 * x, e + 4 * x, 4) == 0)
                continue;
            // Rows run from the top and pixels from the left, so the first hit is the topmost,
            // then leftmost, difference.
            if (differing++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    }
    if (differing == 0)
        return ::testing::AssertionSuccess();
    const std::uint8_t* a = rowFromTop(actual, firstY) + 4 * firstX;
    const std::uint8_t* e = rowFromTop(expected, firstY) + 4 * firstX;
    return ::testing::AssertionFailure() << name << ": " << differing << " of "
                                         << static_cast<long long>(actual.width) * actual.height
                                         << " pixels differ; the first at x " << firstX << ", y " << firstY
                                         << " from the top is " << pixelText(a) << ", expected " << pixelText(e)
                                         << keepImages(actual, expected, name);
}

::testing::AssertionResult rgbaMatchesPng(const RgbaView& actual, const std::string& pngPath, const std::string& name)
{
    RgbaPicture expected;
    if (!readPng(pngPath, expected))
        return ::testing::AssertionFailure() << name << ": cannot read the reference " << pngPath;
    return rgbaEqual(actual, expected.view(), name);
}

bool writePng(const std::string& path, const RgbaView& image)
{
    if (!validView(image) || image.width == 0 || image.height == 0)
        return false;
    png_image png;
    // libpng's simplified API expects the structure zeroed, with version set, before its first
    // call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    // One byte per component, so the stride in components is the row's byte count; a negative
    // stride tells libpng that the first row in memory is the bottom one.
    const png_int_32 stride = static_cast<png_int_32>(image.bottomUp ? -image.rowBytes : image.rowBytes);
    const int ok = png_image_write_to_file(&png, path.c_str(), 0, image.pixels, stride, nullptr);
    png_image_free(&png);
    return ok != 0;
}

bool readPng(const std::string& path, RgbaPicture& picture)
{
    // Cleared first, so a failed read leaves an empty picture and not the caller's earlier one.
    picture = RgbaPicture();
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    // Must follow the begin call, which fills in the file's own format, and precede
    // PNG_IMAGE_SIZE, which works out the buffer size from the format. A 3 x 2 picture then takes
    // 3 * 2 * 4 = 24 bytes.
    png.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(png));
    // A row stride of 0 asks libpng for tightly packed rows, top first.
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return false;
    }
    // The caller's picture is filled only after decoding has succeeded, so its pixels and size
    // belong together.
    picture.pixels = std::move(pixels);
    picture.width = static_cast<int>(png.width);
    picture.height = static_cast<int>(png.height);
    return true;
}

} // namespace awTest
