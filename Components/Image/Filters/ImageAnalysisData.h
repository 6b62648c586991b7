#pragma once
// The HSV form of every pixel of an image buffer, computed once so that the live preview of an
// adjustment dialog reuses it while the user moves a slider. Held through
// aw::Reference<ImageAnalysisData> by the caller of ilColorAdjustImg::ColorAdjust; main thread.
//
// The values live in a paged image of four unsigned-byte channels used as a grid of 32-bit
// cells: pixel (x, y) owns the 2 by 2 cells from (2x, 2y): h and s in row 2y, v and the alpha in
// row 2y + 1 (h, s and v as float bit patterns, the alpha as an integer 0 to 255). Two cells a
// side keep the grid within the stored range of a paged image for every canvas width (four cells
// along a row would reach past it from x = 25600 on).

#include "ColorConversion.h"
#include "awReferenceCount.h"

#include <cstdint>

class ilSmartImage;

class ImageAnalysisData : public aw::ReferenceCount {
public:
    // Analyses width * height premultiplied RGBA words (red in the low byte), rows of width.
    ImageAnalysisData(const unsigned int* pixels, unsigned int width, unsigned int height);
    // Drops the data's reference on the HSV image (destroying it when that was the last).
    ~ImageAnalysisData() override;
    ImageAnalysisData(const ImageAnalysisData&) = delete;
    ImageAnalysisData& operator=(const ImageAnalysisData&) = delete;

    // Recomputes every cell from pixels, which must hold the data's width * height words;
    // count is that number (any other count leaves the cells as they are). The pixels are
    // visited in blocks of 32 by 32, which decides the hue that greys take (RGBtoHSV).
    void AnalyzeImage(const unsigned int* pixels, unsigned int count);

    // True when the data was made for a buffer of this width and height. The pixel count alone
    // is not enough: 100 by 200 and 200 by 100 pixels place their cells differently.
    bool Matches(unsigned int width, unsigned int height) const { return width == m_width && height == m_height; }
    // The HSV and alpha of pixel (x, y); cells outside the analysed buffer read as 0.
    void GetHSV(int x, int y, HSV& hsv, float& alpha) const;

    std::uint64_t GetPixelCount() const { return m_pixelCount; }
    unsigned int GetWidth() const { return m_width; }
    unsigned int GetHeight() const { return m_height; }
    ilSmartImage* GetHSVImage() const { return m_hsvImage; }

private:
    std::uint64_t m_pixelCount;
    ilSmartImage* m_hsvImage = nullptr;
    unsigned int m_width;
    unsigned int m_height;
};
