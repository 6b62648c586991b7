/*
 * Converts a buffer of packed pixels to HSV and serves the results pixel by pixel from a paged
 * image. The constructor creates the cell image at twice the width and height and fills it through
 * AnalyzeImage. GetHSV reads the cells back by the same layout, so the two must change together.
 * Filling runs through RGBtoHSV, and so both uses and moves the process-wide previous hue.
 */
#include "ImageAnalysisData.h"

#include "ColorAdjustPixelImpl.h"
#include "ilSmartImage.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace {

// The analysis visits the buffer in square blocks of this side.
constexpr unsigned kAnalysisBlock = 32;

} // namespace

ImageAnalysisData::ImageAnalysisData(const unsigned int* pixels, unsigned int width, unsigned int height)
    : m_pixelCount(std::uint64_t(width) * height), m_width(width), m_height(height)
{
    const std::uint32_t zero = 0;
    m_hsvImage = new ilSmartImage(ilPixel(ilUChar, 4, &zero));
    m_hsvImage->ref();
    m_hsvImage->SetBounds_(ilTile(0, 0, 0, static_cast<int>(2 * width), static_cast<int>(2 * height), 1), 0);
    AnalyzeImage(pixels, static_cast<unsigned>(m_pixelCount));
}

ImageAnalysisData::~ImageAnalysisData() { ilImage::sRelease(m_hsvImage); }

void ImageAnalysisData::AnalyzeImage(const unsigned int* pixels, unsigned int count)
{
    // m_pixelCount has 64 bits, so a product cut short by the constructor's cast to 32 bits fails
    // this test and no pixel is read.
    if (!pixels || count != m_pixelCount)
        return;
    SmartImage& cells = m_hsvImage->GetPageGrid();
    for (unsigned by = 0; by < m_height; by += kAnalysisBlock) {
        const unsigned yEnd = std::min(m_height, by + kAnalysisBlock);
        for (unsigned bx = 0; bx < m_width; bx += kAnalysisBlock) {
            const unsigned xEnd = std::min(m_width, bx + kAnalysisBlock);
            for (unsigned y = by; y < yEnd; ++y) {
                for (unsigned x = bx; x < xEnd; ++x) {
                    const std::uint32_t word = pixels[std::size_t(y) * m_width + x];
                    const unsigned alpha = colorAdjustAlpha(word);
                    RGB rgb;
                    // Alpha 0 would divide by zero; such a pixel stays black and takes the
                    // previous hue.
                    if (alpha != 0) {
                        rgb = colorAdjustUnpremultiply(word);
                        // A channel larger than its alpha overshoots: 200 at alpha 100 scales to
                        // 510 and is cut to 255.
                        rgb = {colorAdjustClamp(rgb.r, 255.0f), colorAdjustClamp(rgb.g, 255.0f),
                               colorAdjustClamp(rgb.b, 255.0f)};
                    }
                    HSV hsv;
                    // A grey at (32, 0) follows the block to its left, whose last pixel is in row
                    // 31 of a tall enough image, not its neighbour (31, 0).
                    RGBtoHSV(&rgb, &hsv);
                    const int cx = static_cast<int>(2 * x), cy = static_cast<int>(2 * y);
                    cells.SetPixel(cx, cy, std::bit_cast<std::uint32_t>(colorAdjustClamp(hsv.h, 360.0f)));
                    cells.SetPixel(cx + 1, cy, std::bit_cast<std::uint32_t>(colorAdjustClamp(hsv.s, 1.0f)));
                    cells.SetPixel(cx, cy + 1, std::bit_cast<std::uint32_t>(colorAdjustClamp(hsv.v, 255.0f)));
                    cells.SetPixel(cx + 1, cy + 1, alpha);
                }
            }
        }
    }
}

void ImageAnalysisData::GetHSV(int x, int y, HSV& hsv, float& alpha) const
{
    if (x < 0 || y < 0 || static_cast<unsigned>(x) >= m_width || static_cast<unsigned>(y) >= m_height) {
        hsv = HSV();
        alpha = 0.0f;
        return;
    }
    SmartImage& cells = m_hsvImage->GetPageGrid();
    const int cx = 2 * x, cy = 2 * y;
    hsv.h = std::bit_cast<float>(cells.GetPixel(cx, cy));
    hsv.s = std::bit_cast<float>(cells.GetPixel(cx + 1, cy));
    hsv.v = std::bit_cast<float>(cells.GetPixel(cx, cy + 1));
    // Converted by value, because the alpha cell holds an integer and not a float bit pattern.
    alpha = static_cast<float>(cells.GetPixel(cx + 1, cy + 1));
}
