#pragma once
// The pixel loops of the convolution and blur filters, over buffers of width by height pixels,
// rows of width. 4-byte pixels are packed words whose four bytes are filtered alike (colour and
// alpha); 1-byte pixels are one channel (masks).
//
// Convolution window: with h = side >> 1, the output pixels are rows h to height - h - 1 and
// columns h to width - h - 1; weight (a, b) of the kernel (row a, column b) applies to source row
// r - h + a, column c - h + b. Nothing else of dst is written, and nothing at all unless the
// image is larger than the kernel in both directions. dst and src must not overlap.
//   Floating point: the window's sum of channel * weight in single precision, kernel row by
//   row, truncated towards zero and clamped to 0..255.
//   Fixed point (weights in 1/2048, ConvolutionKernel::makeFixed): the exact sum of channel *
//   weight in 32 bits, shifted once with rounding ((sum + 1024) >> 11, halves up), clamped.
//
// Fast blur: an approximate Gaussian of radius r = side >> 1, made of four box windows centred
// on each pixel (radius r, (176 r + 128) >> 8, (122 r + 128) >> 8 and (65 r + 128) >> 8), first
// along the rows, then along the columns. Each source pixel counts once per window holding it;
// only pixels inside the image count, and each channel is the sum divided by the number of
// samples (integer division). Running sums make the cost independent of the radius. Every pixel
// of dst is written; dst may be src. The scratch image of width * height pixels comes from
// awMemAllocator: when it cannot be had the answer is false and dst is untouched.

#include <cstdint>

void ConvolveImage4(unsigned* dst, const unsigned* src, const float* weights, int side, unsigned width, unsigned height);
void ConvolveImage4_(unsigned* dst, const unsigned* src, const std::int16_t* weights, int side, unsigned width,
                     unsigned height);
void ConvolveImage1(unsigned char* dst, const unsigned char* src, const float* weights, int side, unsigned width,
                    unsigned height);
void ConvolveImage1_(unsigned char* dst, const unsigned char* src, const std::int16_t* weights, int side,
                     unsigned width, unsigned height);

// The last argument is ignored.
bool FastBlurImage4(unsigned* dst, const unsigned* src, int side, int width, int height, int unused = 0);
bool FastBlurImage1(unsigned char* dst, const unsigned char* src, int side, int width, int height, int unused = 0);
