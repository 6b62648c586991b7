/*
 * Builds IFF files in memory from nested byte vectors: tile payloads become RGBA chunks, these are
 * joined into a TBMP group, and that group follows the TBHD chunk inside a CIMG group. A parent is
 * wrapped around finished contents, so it can take its size from the bytes it is handed. Numbers
 * are written big-endian. Nothing is validated, so a test can state sizes and boxes that disagree
 * with the data.
 */
#include "IFFTestFiles.h"

#include <cstdio>

namespace iffTest {

void put32(Bytes& out, std::uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(std::uint8_t(v >> s));
}
void put16(Bytes& out, std::uint32_t v)
{
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}
void putId(Bytes& out, const char* id) { out.insert(out.end(), id, id + 4); }

// Counts from the data size, not from out.size(), so the id and size fields don't enter into it: 5
// bytes of data aligned to 4 get 3 zeros. align must not be 0.
static void pad(Bytes& out, std::size_t dataSize, int align)
{
    while (dataSize % std::size_t(align)) {
        out.push_back(0);
        ++dataSize;
    }
}

Bytes chunk(const char* id, const Bytes& payload, int align, std::int64_t size)
{
    Bytes out;
    putId(out, id);
    // A given size changes only the field; the payload and its padding still follow the real
    // length.
    put32(out, size >= 0 ? std::uint32_t(size) : std::uint32_t(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    pad(out, payload.size(), align);
    return out;
}

Bytes group(const char* id, const char* type, const Bytes& contents, int align, std::int64_t size)
{
    Bytes out;
    putId(out, id);
    put32(out, size >= 0 ? std::uint32_t(size) : std::uint32_t(contents.size() + 4));
    putId(out, type);
    out.insert(out.end(), contents.begin(), contents.end());
    pad(out, contents.size() + 4, align);
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes tbhd(int width, int height, std::uint32_t flags, int compression, int bpcMinus1, int length)
{
    Bytes out;
    put32(out, std::uint32_t(width));
    put32(out, std::uint32_t(height));
    put16(out, 0);
    put16(out, 0);
    put32(out, flags);
    put16(out, std::uint32_t(bpcMinus1));
    put16(out, 0);
    put32(out, std::uint32_t(compression));
    put32(out, 0);
    put32(out, 0);
    // Cuts as well as extends: the fields above come to 32 bytes, so a smaller length drops the
    // last ones.
    out.resize(std::size_t(length), 0);
    return out;
}

Bytes tile(int x1, int y1, int x2, int y2, const Bytes& data)
{
    Bytes out;
    put16(out, std::uint32_t(x1));
    put16(out, std::uint32_t(y1));
    put16(out, std::uint32_t(x2));
    put16(out, std::uint32_t(y2));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes imageFile(const Bytes& header, const std::vector<Bytes>& tilePayloads)
{
    Bytes tiles;
    for (const Bytes& t : tilePayloads) {
        const Bytes c = chunk("RGBA", t, 4);
        tiles.insert(tiles.end(), c.begin(), c.end());
    }
    return group("FOR4", "CIMG", concat({chunk("TBHD", header, 4), group("FOR4", "TBMP", tiles, 4)}), 4);
}

bool writeIffBytes(const std::string& path, const Bytes& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closes first, so the file is released even after a short write, and buffered bytes that fail
    // to reach the disk at closing also count as failure.
    return std::fclose(f) == 0 && ok;
}

} // namespace iffTest
