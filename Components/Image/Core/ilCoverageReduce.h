#pragma once
// The reduction of 8-bit pictures that thumbnails use: every source pixel is seen. A thumbnail
// pixel stands for many pixels of the picture; sampling one of them (or interpolating between
// a few) loses a stroke a pixel or two wide, and a plain area average leaves it at a few per
// cent of its strength, which nobody sees on a row. So each destination pixel takes
//   - the strongest coverage among the source pixels it holds the larger share of (a 4-channel
//     pixel's alpha, a 1-channel pixel's value), so that whatever the picture holds shows and
//     a line a pixel wide stays a line a pixel wide; and
//   - the colour of its whole area, weighted by each source pixel's share and coverage
//     (4 channels, premultiplied: the colour channels come back at that strongest coverage).
// A picture of plain areas reduces as an area average does; only thin and sparse content is
// made stronger.
//
// Rows may be given in any order, each once. Any thread; one reducer per thread.

#include <cstddef>
#include <cstdint>
#include <vector>

class ilCoverageReducer {
public:
    // Reduces srcW by srcH pixels of channels (1 or 4) bytes by scaleX and scaleY (each in
    // (0, 1]) into dstW by dstH pixels: destination pixel i covers the source from i / scale to
    // (i + 1) / scale. Source pixels beyond the destination are dropped.
    ilCoverageReducer(int srcW, int srcH, int channels, double scaleX, double scaleY, int dstW, int dstH);

    // Source row y: srcW pixels of channels bytes.
    void addRow(int y, const std::uint8_t* row);
    // The destination, row 0 first, rows stride bytes apart; destination pixels no source
    // pixel reached are 0.
    void write(std::uint8_t* dst, std::ptrdiff_t stride) const;

    // The whole of a picture of srcW by srcH pixels, rows srcStride bytes apart, in one call.
    static void reduce(const std::uint8_t* src, int srcW, int srcH, std::ptrdiff_t srcStride, int channels,
                       double scaleX, double scaleY, std::uint8_t* dst, int dstW, int dstH, std::ptrdiff_t dstStride);

private:
    // How a source column (or row) splits between two destination pixels: the first gets
    // weight w of 256, the second the rest; major is the one holding the larger share.
    struct Split {
        int first = 0;
        int weight = 256;
        int major = 0;
    };
    static std::vector<Split> splits(int count, double scale, int dstCount);

    int m_srcW, m_srcH, m_channels, m_dstW, m_dstH;
    std::vector<Split> m_cols, m_rows;
    // Per destination pixel: the weighted sums of the four channels (4 channels only) and the
    // strongest coverage.
    std::vector<std::uint64_t> m_sums;
    std::vector<std::uint8_t> m_strongest;
    // One source row reduced across, and its strongest coverage per destination column.
    std::vector<std::uint32_t> m_across;
    std::vector<std::uint8_t> m_rowStrongest;
};
