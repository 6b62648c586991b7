#include "ApplyScaleAndOffset.h"

#include <cstring>

void ApplyScaleAndOffset(unsigned* pixels, int count, unsigned scale, unsigned offset)
{
    if ((scale == 0xFFFFFFFFu && offset == 0) || count <= 0 || !pixels)
        return;
    unsigned s[4], o[4];
    for (int c = 0; c < 4; ++c) {
        s[c] = (scale >> (8 * c)) & 0xFFu;
        o[c] = (offset >> (8 * c)) & 0xFFu;
    }
    for (int i = 0; i < count; ++i) {
        unsigned word;
        std::memcpy(&word, pixels + i, sizeof word); // callers may hand rows of unaligned buffers
        unsigned out = 0;
        for (int c = 0; c < 4; ++c) {
            // A scale of 255 must leave the channel exactly as it was: 255 * v / 255 == v.
            unsigned v = ((word >> (8 * c)) & 0xFFu) * s[c] / 255u + o[c];
            if (v > 255u)
                v = 255u;
            out |= v << (8 * c);
        }
        std::memcpy(pixels + i, &out, sizeof out);
    }
}
