#pragma once
// Exact comparison of 8-bit RGBA pixel buffers for tests, with PNG files on a mismatch.
//
// The buffers are plain bytes, four per pixel in R, G, B, A order, so any image kind can be
// compared once its pixels are read out; nothing here knows the image library. Bytes are compared
// and written as they are: premultiplied colour stays premultiplied in the PNG files.
//
// On a mismatch both images are written as "<name>.actual.png" and "<name>.expected.png" into
// the folder VQ_TEST_OUTPUT_DIR (else "<temporary folder>/vq-test-output"), in a subfolder
// named after the running test, and the failure message names that folder, the number of
// differing pixels and the first of them.
//
//     EXPECT_TRUE(awTest::rgbaEqual(awTest::RgbaView{pixels, 64, 64, 256, true}, expected, "dab"));

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace awTest {

// A view of width x height pixels; rowBytes from the start of one row in memory to the next
// (at least 4 * width). bottomUp: the first row in memory is the bottom row of the picture (the
// image library's layout); the PNG files are then written upright, and coordinates in messages
// count rows from the top of the picture.
struct RgbaView {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t rowBytes = 0;
    bool bottomUp = false;
};

// A picture read from a PNG file: rows top first, 4 * width bytes each.
struct RgbaPicture {
    std::vector<std::uint8_t> pixels;
    int width = 0;
    int height = 0;
    RgbaView view() const { return RgbaView{pixels.data(), width, height, 4 * static_cast<std::ptrdiff_t>(width), false}; }
};

// Success when both have the same size and the same bytes in every pixel.
::testing::AssertionResult rgbaEqual(const RgbaView& actual, const RgbaView& expected, const std::string& name);
// The same against a reference PNG file (any colour type and depth, read as 8-bit RGBA).
::testing::AssertionResult rgbaMatchesPng(const RgbaView& actual, const std::string& pngPath, const std::string& name);

// An 8-bit RGBA PNG holding the bytes as they are. False when it cannot be written.
bool writePng(const std::string& path, const RgbaView& image);
// Any PNG as 8-bit RGBA. False (and picture emptied) when it cannot be read.
bool readPng(const std::string& path, RgbaPicture& picture);

// The folder a mismatch of the running test is written to (made when missing).
std::string testOutputFolder();
// Every PNG in folder (the screenshots a program under test took) copied into testOutputFolder,
// each named prefix + its name, so that they outlive the folder. What cannot be copied is skipped.
void keepPictures(const std::string& folder, const std::string& prefix);

} // namespace awTest
