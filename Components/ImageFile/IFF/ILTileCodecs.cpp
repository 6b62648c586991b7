// The tile compressions of the IFF image reader: none, RLE (byte planes), QRL (colour pixels per
// row, then alpha) and QR4 (four-byte pixels per row), their packers, and the slot reordering and
// fill rule applied after decoding.
#include "ILImageFile.h"

#include <algorithm>
#include <cstring>

namespace {

// The slot bits of the stored channels, in stored order (A, B, G, R).
int iffStoredSlots(std::uint32_t mask, int slots[4])
{
    // Bit k of the mask names byte k of a four-byte pixel, so walking the bits upwards yields the
    // stored order. Mask 14 gives slots 1, 2, 3 and returns 3.
    int n = 0;
    for (int bit = 0; bit < 4; ++bit)
        if (mask & (1u << bit))
            slots[n++] = bit;
    return n;
}

// Returns 0 so that an unpacker can set the error and fail in one statement; success returns width
// * height * 4.
std::int64_t iffTileError()
{
    flerrno = IL_BADTILE;
    return 0;
}

// The unpackers compare a tile's length with this to tell raw data from packets. A 4 x 2 tile with
// four one-byte channels gives 32.
std::int64_t iffUncompressedLength(const ILtilegeometry& g)
{
    int slots[4];
    return std::int64_t(g.width) * g.height * iffStoredSlots(g.channelMask, slots) * g.bytesPerChannel;
}

// Decodes one line of packets whose items are `itemBytes` long into `count` items written through
// `put(index, itemPointer)`. Returns false when a packet runs past the line or the data ends.
template <class Put>
bool iffUnpackPackets(const std::uint8_t*& p, const std::uint8_t* end, std::int64_t count, int itemBytes, Put put)
{
    // p is a reference, so the next call goes on right after this line's last packet. On failure,
    // items already put stay in the output.
    std::int64_t i = 0;
    while (i < count) {
        if (p >= end)
            return false;
        const std::uint8_t h = *p++;
        // The top bit marks a run and the low seven bits hold the count less one: 0x82 is three
        // copies of the next item, 0x02 is three separate items.
        const std::int64_t n = (h & 0x7F) + 1;
        // Checked before put is called, so no index reaches count and a damaged packet cannot
        // write past the line.
        if (n > count - i)
            return false;
        if (h & 0x80) {
            if (end - p < itemBytes)
                return false;
            for (std::int64_t k = 0; k < n; ++k)
                put(i + k, p);
            p += itemBytes;
        } else {
            // Counts whole items left: 7 bytes of 3-byte items make 2, so a literal packet of
            // three is refused.
            if ((end - p) / itemBytes < n)
                return false;
            for (std::int64_t k = 0; k < n; ++k, p += itemBytes)
                put(i + k, p);
        }
        i += n;
    }
    return true;
}

// Encodes `count` items of `itemBytes` each as packets: runs of 2 or more equal items, literals
// of the rest, at most 128 items a packet.
void iffPackPackets(const std::uint8_t* items, std::int64_t count, int itemBytes, std::vector<std::uint8_t>& out)
{
    auto same = [&](std::int64_t a, std::int64_t b) {
        return std::memcmp(items + a * itemBytes, items + b * itemBytes, std::size_t(itemBytes)) == 0;
    };
    std::int64_t i = 0;
    while (i < count) {
        std::int64_t run = 1;
        while (i + run < count && run < 128 && same(i, i + run))
            ++run;
        if (run >= 2) {
            out.push_back(std::uint8_t(0x80 | (run - 1)));
            out.insert(out.end(), items + i * itemBytes, items + (i + 1) * itemBytes);
            i += run;
            continue;
        }
        std::int64_t lit = 1;
        // A literal stops before an item that equals its successor, so that pair can open a run: A
        // B B C becomes 00 A, 81 B, 00 C. Item i needs no test, since run == 1 shows it differs
        // from the next or is the last.
        while (i + lit < count && lit < 128 && !(i + lit + 1 < count && same(i + lit, i + lit + 1)))
            ++lit;
        out.push_back(std::uint8_t(lit - 1));
        out.insert(out.end(), items + i * itemBytes, items + (i + lit) * itemBytes);
        i += lit;
    }
}

std::uint8_t* iffPixel(std::uint8_t* out, const ILtilegeometry& g, std::int64_t index)
{
    // index counts the tile's own pixels, while rows in out lie stride pixels apart. With width 3
    // and stride 10, index 4 is row 1, column 1, at byte 44.
    const std::int64_t row = index / g.width;
    const std::int64_t col = index % g.width;
    return out + (row * g.stride + col) * 4;
}

} // namespace

std::uint32_t ILchannelmask(std::uint32_t flags)
{
    std::uint32_t mask = 0;
    // With neither IL_RGB nor IL_BLACK, the one colour channel sits in the green slot, which
    // ILfill copies to blue and red. Flags 3 give mask 15, flags 2 give 5.
    if (flags & IL_RGB)
        mask |= IL_SLOT_B | IL_SLOT_G | IL_SLOT_R;
    else if (!(flags & IL_BLACK))
        mask |= IL_SLOT_G;
    if (flags & IL_ALPHA)
        mask |= IL_SLOT_A;
    return mask;
}

std::int64_t ILunpack(const std::uint8_t* data, std::int64_t length, std::uint8_t* out, const ILtilegeometry& g)
{
    // The exact length is what lets the loops below read without bounds checks. Slots outside the
    // mask keep what out already held.
    if (length != iffUncompressedLength(g))
        return iffTileError();
    int slots[4];
    const int n = iffStoredSlots(g.channelMask, slots);
    const std::uint8_t* p = data;
    for (int y = 0; y < g.height; ++y) {
        std::uint8_t* row = out + std::int64_t(y) * g.stride * 4;
        for (int x = 0; x < g.width; ++x)
            for (int c = 0; c < n; ++c, p += g.bytesPerChannel)
                row[x * 4 + slots[c]] = p[0];  // the most significant byte of a wider channel
    }
    return std::int64_t(g.width) * g.height * 4;
}

std::int64_t ILunpackrle(const std::uint8_t* data, std::int64_t length, std::uint8_t* out, const ILtilegeometry& g)
{
    // Length alone marks a tile as stored raw, so this test must come before any packet is read.
    if (length == iffUncompressedLength(g))
        return ILunpack(data, length, out, g);
    int slots[4];
    const int n = iffStoredSlots(g.channelMask, slots);
    const std::uint8_t* p = data;
    const std::uint8_t* end = data + length;
    const std::int64_t count = std::int64_t(g.width) * g.height;
    // Planes run most significant byte first; 8-bit output needs only the first byte of each.
    for (int c = 0; c < n; ++c) {
        const int slot = slots[c];
        // A plane is one line of width * height items, so a packet may cross row ends but not
        // enter the next plane.
        if (!iffUnpackPackets(p, end, count, 1, [&](std::int64_t i, const std::uint8_t* item) {
                iffPixel(out, g, i)[slot] = *item;
            }))
            return iffTileError();
    }
    return count * 4;
}

std::int64_t ILunpackqrl(const std::uint8_t* data, std::int64_t length, std::uint8_t* out, const ILtilegeometry& g)
{
    const std::uint32_t colour = IL_SLOT_B | IL_SLOT_G | IL_SLOT_R;
    // Tiles that do not fit a layout pass down the chain from QR4 to QRL to RLE to raw.
    if (g.bytesPerChannel != 1 || (g.channelMask & colour) != colour || length == iffUncompressedLength(g))
        return ILunpackrle(data, length, out, g);
    const std::uint8_t* p = data;
    const std::uint8_t* end = data + length;
    for (int y = 0; y < g.height; ++y) {
        std::uint8_t* row = out + std::int64_t(y) * g.stride * 4;
        // Each row is a packet line of its own, so no run crosses a row end. Colour goes to bytes
        // 1 to 3 because byte 0 is alpha.
        if (!iffUnpackPackets(p, end, g.width, 3, [&](std::int64_t i, const std::uint8_t* bgr) {
                row[i * 4 + 1] = bgr[0];
                row[i * 4 + 2] = bgr[1];
                row[i * 4 + 3] = bgr[2];
            }))
            return iffTileError();
    }
    // Alpha starts only after the colour of all rows, so p must have passed every colour row
    // first.
    if (g.channelMask & IL_SLOT_A)
        for (int y = 0; y < g.height; ++y) {
            std::uint8_t* row = out + std::int64_t(y) * g.stride * 4;
            if (!iffUnpackPackets(p, end, g.width, 1, [&](std::int64_t i, const std::uint8_t* a) { row[i * 4] = *a; }))
                return iffTileError();
        }
    return std::int64_t(g.width) * g.height * 4;
}

std::int64_t ILunpackqr4(const std::uint8_t* data, std::int64_t length, std::uint8_t* out, const ILtilegeometry& g)
{
    // Mask 15 means all four slots are stored, the case in which an item is a whole pixel and can
    // be copied as it lies.
    if (g.bytesPerChannel != 1 || g.channelMask != 15u || length == iffUncompressedLength(g))
        return ILunpackqrl(data, length, out, g);
    const std::uint8_t* p = data;
    const std::uint8_t* end = data + length;
    for (int y = 0; y < g.height; ++y) {
        std::uint8_t* row = out + std::int64_t(y) * g.stride * 4;
        if (!iffUnpackPackets(p, end, g.width, 4,
                             [&](std::int64_t i, const std::uint8_t* abgr) { std::memcpy(row + i * 4, abgr, 4); }))
            return iffTileError();
    }
    return std::int64_t(g.width) * g.height * 4;
}

// Writes one byte per channel whatever g.bytesPerChannel says, so ILunpack accepts the length only
// when that is 1.
std::vector<std::uint8_t> ILpack(const std::uint8_t* abgr, const ILtilegeometry& g)
{
    int slots[4];
    const int n = iffStoredSlots(g.channelMask, slots);
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t(g.width) * std::size_t(g.height) * std::size_t(n));
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            for (int c = 0; c < n; ++c)
                out.push_back(abgr[(std::int64_t(y) * g.stride + x) * 4 + slots[c]]);
    return out;
}

std::vector<std::uint8_t> ILpackrle(const std::uint8_t* abgr, const ILtilegeometry& g)
{
    int slots[4];
    const int n = iffStoredSlots(g.channelMask, slots);
    std::vector<std::uint8_t> out, plane;
    for (int c = 0; c < n; ++c) {
        plane.clear();
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                plane.push_back(abgr[(std::int64_t(y) * g.stride + x) * 4 + slots[c]]);
        // Gathering the plane first lets runs cross rows: a 4 x 4 tile of one colour takes two
        // bytes per channel, 0x8F and the value.
        iffPackPackets(plane.data(), std::int64_t(plane.size()), 1, out);
    }
    return out;
}

std::vector<std::uint8_t> ILpackqrl(const std::uint8_t* abgr, const ILtilegeometry& g)
{
    const std::uint32_t colour = IL_SLOT_B | IL_SLOT_G | IL_SLOT_R;
    // The same channel test as in ILunpackqrl, so both sides fall back to RLE for the same masks.
    if ((g.channelMask & colour) != colour)
        return ILpackrle(abgr, g);
    std::vector<std::uint8_t> out, line;
    for (int y = 0; y < g.height; ++y) {
        line.clear();
        for (int x = 0; x < g.width; ++x) {
            const std::uint8_t* px = abgr + (std::int64_t(y) * g.stride + x) * 4;
            line.insert(line.end(), px + 1, px + 4);
        }
        iffPackPackets(line.data(), g.width, 3, out);
    }
    if (g.channelMask & IL_SLOT_A)
        for (int y = 0; y < g.height; ++y) {
            line.clear();
            for (int x = 0; x < g.width; ++x)
                line.push_back(abgr[(std::int64_t(y) * g.stride + x) * 4]);
            iffPackPackets(line.data(), g.width, 1, out);
        }
    return out;
}

std::vector<std::uint8_t> ILpackqr4(const std::uint8_t* abgr, const ILtilegeometry& g)
{
    if (g.channelMask != 15u)
        return ILpackqrl(abgr, g);
    std::vector<std::uint8_t> out;
    // Source pixels already lie in stored order, so rows are packed in place, one line each as
    // ILunpackqr4 expects.
    for (int y = 0; y < g.height; ++y)
        iffPackPackets(abgr + std::int64_t(y) * g.stride * 4, g.width, 4, out);
    return out;
}

bool ILfindcompressor(std::uint32_t code, const char** name, ILpacker* packer, ILunpacker* unpacker)
{
    struct Entry {
        const char* name;
        ILpacker packer;
        ILunpacker unpacker;
    };
    // The compression code is the index here, so the order must follow IL_COMP_NONE to
    // IL_COMP_QR4.
    static const Entry table[] = {
        {"None", ILpack, ILunpack},
        {"RLE", ILpackrle, ILunpackrle},
        {"QRL", ILpackqrl, ILunpackqrl},
        {"QR4", ILpackqr4, ILunpackqr4},
    };
    if (code >= sizeof(table) / sizeof(table[0]))
        return false;
    if (name)
        *name = table[code].name;
    if (packer)
        *packer = table[code].packer;
    if (unpacker)
        *unpacker = table[code].unpacker;
    return true;
}

void ConvertABGRtoBGRA(std::uint8_t* pixels, const ILtilegeometry& g)
{
    for (int y = 0; y < g.height; ++y) {
        std::uint8_t* px = pixels + std::int64_t(y) * g.stride * 4;
        for (int x = 0; x < g.width; ++x, px += 4) {
            const std::uint8_t a = px[0];
            px[0] = px[1];
            px[1] = px[2];
            px[2] = px[3];
            px[3] = a;
        }
    }
}

void ConvertBGRAtoABGR(std::uint8_t* pixels, const ILtilegeometry& g)
{
    for (int y = 0; y < g.height; ++y) {
        std::uint8_t* px = pixels + std::int64_t(y) * g.stride * 4;
        for (int x = 0; x < g.width; ++x, px += 4) {
            const std::uint8_t a = px[3];
            // Moves from the top byte down, so each byte is read before it is overwritten.
            px[3] = px[2];
            px[2] = px[1];
            px[1] = px[0];
            px[0] = a;
        }
    }
}

// Expects blue, green, red, alpha order, so it must run after ConvertABGRtoBGRA; before that,
// px[1] would be blue and not the stored grey.
void ILfill(std::uint8_t* pixels, int tileWidth, int rows, int rowStridePixels, std::uint32_t flags)
{
    const bool colour = (flags & IL_RGB) != 0;
    const bool alpha = (flags & IL_ALPHA) != 0;
    if (colour && alpha)
        return;
    for (int y = 0; y < rows; ++y) {
        std::uint8_t* px = pixels + std::int64_t(y) * rowStridePixels * 4;
        for (int x = 0; x < tileWidth; ++x, px += 4) {
            if (flags & IL_BLACK) {
                // Black without stored alpha becomes fully transparent, unlike the other cases
                // below, where missing alpha becomes 255.
                px[0] = px[1] = px[2] = 0;
                if (!alpha)
                    px[3] = 0;
                continue;
            }
            // Spreads the single stored channel to a grey: a green of 90 without alpha ends as 90,
            // 90, 90, 255.
            if (!colour)
                px[0] = px[2] = px[1];
            if (!alpha)
                px[3] = 255;
        }
    }
}
