#pragma once
// One pixel value of up to 32 bytes: fill values, constant images, minimum and maximum pixels.
// A value type; no thread safety beyond that of any plain value.
//
// Invariant: the channel count times the element size fits in the 32-byte buffer (at most 256
// bits, 32 bytes, 16 shorts, 8 32-bit values or floats, 4 doubles), and the buffer beyond the
// counted channels is 0 after construction and assignment. A pixel of type ilNoType or of no
// channels is empty: its count is 0 and only its type remains.
//
// Values are never scaled between types: 200 as unsigned char reads back as 200.0 and stores
// into a float as 200.0.

#include "ilTypes.h"

#include <cstdint>

class ilPixel {
public:
    static constexpr int kBufferBytes = 32;

    // Four unsigned char channels of 0.
    ilPixel();
    // count channels of type; the first ilDataSize(type, count) bytes (at most 32) come from
    // data when it is given, else stay 0. A count beyond the buffer is cut to what it holds.
    ilPixel(ilType type, int count, const void* data = nullptr);
    ilPixel(const ilPixel& other);
    ilPixel& operator=(const ilPixel& other);

    // Like the constructor, on an existing pixel; the buffer is cleared first.
    void set(ilType type, int count, const void* data = nullptr);

    // Equal when type and count are equal and so are the first ilDataSize(type, count) bytes.
    bool operator==(const ilPixel& other) const;
    bool operator!=(const ilPixel& other) const { return !(*this == other); }

    ilType getType() const { return m_type; }
    int getNumChans() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    // The value buffer (32 bytes), element i of the type at element offset i.
    const void* getData() const { return m_data; }
    void* getData() { return m_data; }
    // How many channels of `type` the buffer can hold (256 bits, 32 bytes, ...; 0 for no type).
    static int sCapacity(ilType type);

    // Channel i as a double, i clamped into [0, count - 1]; 0 for an empty pixel. Types 2 and 4
    // read as unsigned bytes, 8 unsigned and 16 signed, 32 unsigned and 64 signed.
    double getElem(int i) const;
    // Stores v into channel i (ignored for i < 0). An index at or past the count makes the count
    // i + 1 (an empty pixel of type ilNoType becomes ilDouble first). Integer types store the
    // low bits of v truncated toward zero (nothing is clamped; 300 -> 44 as unsigned char);
    // floats round to nearest. An index beyond the buffer's capacity for the type is ignored.
    void setElem(double v, int i);
    double minElem() const;
    double maxElem() const;

    // Makes this pixel count channels (0: src's count) of type from src: channel i takes src
    // channel list[i] (or i without a list), the index clamped to src's channels; a source
    // without channels gives 0. src may be this pixel. A count below 1 leaves no channels.
    void convert(const ilPixel& src, ilType type, int count = 0, const int* list = nullptr);

private:
    void clearBuffer();
    void storeElem(double v, int i);
    // The channel values folded with pick (0 for an empty pixel).
    template <class Pick>
    double pickElem(Pick pick) const;

    alignas(8) std::uint8_t m_data[kBufferBytes];
    std::int32_t m_count = 0;
    ilType m_type = ilUChar;
};
