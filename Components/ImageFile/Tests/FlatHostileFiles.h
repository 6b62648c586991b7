#pragma once
// Damaged and hostile single pictures (PNG of 16 bits per sample, GIF, BMP, plain TIFF), built in
// memory for the flattened format's damaged-file table: headers that claim more than the bytes
// hold, frames larger than their screen, files of many frames.

#include <cstdint>
#include <string>
#include <vector>

namespace flatHostile {

// A GIF89a of a w x h screen with a global table of `colours` entries (a power of two from 2 to
// 256; entry i is (i, 255 - i, 0), entry 1 pure red when colours is 2), then the frames given
// by gifFrame, then the trailer.
std::string gifFile(int w, int h, const std::vector<std::string>& frames, int colours = 2);
// One frame at (left, top): rows top first, one colour index a byte, written with giflib's
// encoder (interlaced files take the rows in the order the format interlaces them).
std::string gifFrame(int left, int top, int w, int h, const std::vector<std::string>& rows, bool interlaced = false);
// A frame descriptor claiming w x h followed by image data that holds no pixel.
std::string gifEmptyFrame(int w, int h);

// A BMP of run-length codes (compression 1 for 8 bits a pixel, 2 for 4, unless given) of w x h,
// rows bottom first when h > 0, with a palette of 16 entries: entry i is (i, 255 - i, 0).
std::string runLengthBmp(int bits, std::int32_t w, std::int32_t h, const std::string& codes, int compression = -1);

// Hand-made run-length streams with every kind of code, and the picture each paints.
struct RunLengthCase {
    const char* name;
    std::string file;               // runLengthBmp of the codes
    std::vector<std::string> rows;  // palette indices in hexadecimal, a character a pixel, bottom row first
};
std::vector<RunLengthCase> runLengthCodes();

// The TIFF's bytes with the middle half of its first strip (or tile) zeroed (zeros) or
// overwritten with a fixed sequence; empty when it has none.
std::string withDamagedFirstStrip(const std::string& tiff, bool zeros);

struct Case {
    const char* name;
    std::string bytes;
    bool opens; // a good picture remains readable (the first frame of a GIF whose later ones are damaged)
};
// The damaged-file table of the flattened decoders.
std::vector<Case> damagedFlatPictures();

} // namespace flatHostile
