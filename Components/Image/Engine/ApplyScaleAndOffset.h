#pragma once
// Colour scale and offset of packed pixels, as the scaled reads of in-memory images apply them.

// Applies a per-channel colour scale and offset to count packed four-channel pixels in place.
// scale and offset each hold four 8-bit channel values, channel 0 in the low byte (as
// ilSPMemoryImg::SetRGBAScaleAndOffset packs them); a scale byte of 255 stands for 1. Each
// channel becomes channel * scale / 255 (truncated) + offset, limited to 255. Nothing happens
// when scale is 0xFFFFFFFF and offset 0 (no transform), or when count is not positive; only the
// count words from pixels are read and written.
void ApplyScaleAndOffset(unsigned* pixels, int count, unsigned scale, unsigned offset);
