#pragma once
// Builds IFF chunk files byte by byte for tests, so damaged and unusual layouts can be written
// exactly as a test needs them.

#include <cstdint>
#include <string>
#include <vector>

namespace iffTest {

using Bytes = std::vector<std::uint8_t>;

void put32(Bytes& out, std::uint32_t v);
void put16(Bytes& out, std::uint32_t v);
void putId(Bytes& out, const char* id);
// A plain chunk: id, size (the payload's unless given), payload, zero padding to `align`.
Bytes chunk(const char* id, const Bytes& payload, int align, std::int64_t size = -1);
// A group: id, size (4 + contents unless given), type, contents; padded to `align`.
Bytes group(const char* id, const char* type, const Bytes& contents, int align, std::int64_t size = -1);
Bytes concat(std::initializer_list<Bytes> parts);

// A TBHD payload (32 bytes unless `length` says otherwise; longer ones are zero-filled).
Bytes tbhd(int width, int height, std::uint32_t flags, int compression, int bytesPerChannelMinus1 = 0, int length = 32);
// An RGBA tile chunk payload: box then data.
Bytes tile(int x1, int y1, int x2, int y2, const Bytes& data);
// A whole image file: FOR4 CIMG { TBHD, FOR4 TBMP { tiles } }.
Bytes imageFile(const Bytes& header, const std::vector<Bytes>& tilePayloads);

bool writeIffBytes(const std::string& path, const Bytes& bytes);

} // namespace iffTest
