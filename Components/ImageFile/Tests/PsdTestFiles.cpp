/*
 * Builds layered picture files in memory as growing byte vectors, so that a test controls every
 * field. The channel makers produce a Channel's data and the block makers fill a Record's blocks;
 * build copies both unchanged between the headers it writes itself. It measures the lengths from
 * the bytes assembled, except where a Document or Channel carries a stored value to write instead,
 * which changes the number and not the bytes that follow it. The remaining helpers move such bytes
 * to and from disk and turn paths into the engine's file names.
 */
#include "PsdTestFiles.h"

#include "ilSmartImage.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>

namespace PsdTestFiles {

// Keeps the low 16 bits of v and drops the rest, which putBE32 relies on for its two halves:
// 0x12345678 goes out as 12 34, then 56 78.
void putBE16(Bytes& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void putBE32(Bytes& out, std::uint32_t v)
{
    putBE16(out, v >> 16);
    putBE16(out, v & 0xFFFF);
}

void putText(Bytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes rawChannel(const Bytes& samples)
{
    Bytes out;
    putBE16(out, 0);
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

Bytes rleChannel(const std::vector<Bytes>& packedRows)
{
    Bytes out;
    putBE16(out, 1);
    // The byte counts of all rows come before the first row's data, so the rows are walked twice.
    // A count has 16 bits, so a packed row must stay below 65536 bytes.
    for (const Bytes& row : packedRows)
        putBE16(out, static_cast<std::uint32_t>(row.size()));
    for (const Bytes& row : packedRows)
        out.insert(out.end(), row.begin(), row.end());
    return out;
}

Bytes rleChannelOf(const Bytes& plane, std::uint32_t width, std::uint32_t rows)
{
    std::vector<Bytes> packed;
    for (std::uint32_t r = 0; r < rows; ++r) {
        Bytes row;
        // A literal run is led by its length less one: a row 300 wide becomes runs of 128, 128 and
        // 44 led by 127, 127 and 43. The plane must hold at least width * rows bytes.
        for (std::uint32_t x = 0; x < width; x += 128) {
            const std::uint32_t n = std::min<std::uint32_t>(128, width - x);
            row.push_back(static_cast<std::uint8_t>(n - 1));
            row.insert(row.end(), plane.begin() + r * width + x, plane.begin() + r * width + x + n);
        }
        packed.push_back(row);
    }
    return rleChannel(packed);
}

Bytes zipChannel(const Bytes& samples, bool predicted, std::uint32_t width, int sampleBytes)
{
    Bytes data = samples;
    // The width test also keeps width - 1 from wrapping round at the default width of 0; the
    // samples then stay as they are, though the word written is still 3.
    if (predicted && width > 1) {
        const std::size_t rowBytes = std::size_t(width) * sampleBytes;
        for (std::size_t r = 0; r + rowBytes <= data.size(); r += rowBytes) {
            // Goes from right to left so that the left neighbour still holds its original value
            // when it is subtracted: 10, 12, 15 becomes 10, 2, 3. The first sample of a row stays
            // whole.
            for (std::size_t x = width - 1; x >= 1; --x) {
                if (sampleBytes == 2) {
                    const std::size_t at = r + 2 * x;
                    const unsigned cur = data[at] << 8 | data[at + 1];
                    const unsigned prev = data[at - 2] << 8 | data[at - 1];
                    // The difference is taken on the whole sample so that a borrow crosses the
                    // byte boundary: 0x0100 after 0x00FF gives 00 01, where subtracting byte by
                    // byte would give 01 01.
                    const unsigned d = (cur - prev) & 0xFFFF;
                    data[at] = static_cast<std::uint8_t>(d >> 8);
                    data[at + 1] = static_cast<std::uint8_t>(d);
                } else {
                    data[r + x] = static_cast<std::uint8_t>(data[r + x] - data[r + x - 1]);
                }
            }
        }
    }
    // compress needs room for the worst case and reports the size it used through the same
    // variable, to which the buffer is then cut.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes packed(size);
    EXPECT_EQ(compress(packed.data(), &size, data.data(), static_cast<uLong>(data.size())), Z_OK);
    packed.resize(size);
    Bytes out;
    putBE16(out, predicted ? 3 : 2);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

Bytes block(const std::string& key, const Bytes& data)
{
    Bytes out;
    putText(out, "8BIM");
    putText(out, key);
    // The stored length leaves out the padding byte: 3 bytes of data store 3 and take up 4.
    putBE32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2)
        out.push_back(0);
    return out;
}

Bytes luniBlock(const std::vector<std::uint16_t>& units)
{
    Bytes data;
    putBE32(data, static_cast<std::uint32_t>(units.size()));
    for (std::uint16_t u : units)
        putBE16(data, u);
    // The extra zero unit is not in the count but is in the block's length, which stays a multiple
    // of four: 3 units give 4 + 6 + 2 = 12 bytes.
    if (units.size() % 2)
        putBE16(data, 0);
    return block("luni", data);
}

Bytes dividerBlock(std::uint32_t type, const std::string& key, const std::string& blockKey)
{
    Bytes data;
    putBE32(data, type);
    if (!key.empty()) {
        putText(data, "8BIM");
        putText(data, key);
    }
    return block(blockKey, data);
}

Record groupOpening(const std::string& name, std::uint8_t opacity, std::uint8_t flags, const std::string& key,
                    const std::string& blockKey)
{
    // The rectangle stays at zero and the channel list empty, so build writes a record without any
    // channel data.
    Record r;
    r.name = name;
    r.opacity = opacity;
    r.flags = flags;
    r.key = key;
    r.blocks = dividerBlock(1, key, blockKey);
    return r;
}

Record groupEnd(const std::string& blockKey)
{
    Record r;
    r.name = "</Layer group>";
    r.blocks = dividerBlock(3, "norm", blockKey);
    return r;
}

Bytes resolutionResource(std::uint32_t xDpi, std::uint32_t yDpi, std::uint16_t unit)
{
    Bytes out;
    putText(out, "8BIM");
    putBE16(out, 1005);
    putBE16(out, 0);
    // The size of the fields below: two halves of 4 + 2 + 2 bytes. The zero word before it is an
    // empty name with its padding.
    putBE32(out, 16);
    // Resolutions are 16.16 fixed point, so 72 is stored as 0x00480000; a value must be below
    // 65536 to survive the shift.
    putBE32(out, xDpi << 16);
    putBE16(out, unit);
    putBE16(out, 1);
    putBE32(out, yDpi << 16);
    putBE16(out, unit);
    putBE16(out, 1);
    return out;
}

Bytes build(const Document& doc)
{
    Bytes out;
    putText(out, "8BPS");
    putBE16(out, doc.version);
    out.insert(out.end(), 6, 0);
    putBE16(out, doc.channels);
    putBE32(out, doc.rows);
    putBE32(out, doc.columns);
    putBE16(out, doc.depth);
    putBE16(out, doc.mode);
    putBE32(out, 0);
    putBE32(out, static_cast<std::uint32_t>(doc.resources.size()));
    out.insert(out.end(), doc.resources.begin(), doc.resources.end());

    Bytes info;
    // With neither layers nor a stored count the info stays empty and its length is 0. A stored
    // count alone writes just the count, and a negative one goes out in two's complement: -1 as FF
    // FF.
    if (!doc.layers.empty() || doc.storedCount) {
        putBE16(info, static_cast<std::uint16_t>(doc.storedCount ? *doc.storedCount : std::int16_t(doc.layers.size())));
        for (const Record& r : doc.layers) {
            putBE32(info, static_cast<std::uint32_t>(r.top));
            putBE32(info, static_cast<std::uint32_t>(r.left));
            putBE32(info, static_cast<std::uint32_t>(r.bottom));
            putBE32(info, static_cast<std::uint32_t>(r.right));
            putBE16(info, static_cast<std::uint32_t>(r.channels.size()));
            for (const Channel& c : r.channels) {
                putBE16(info, static_cast<std::uint16_t>(c.id));
                // A stored length replaces only this number; the channel's data is still written
                // in full after the records.
                putBE32(info, c.storedLength ? *c.storedLength : static_cast<std::uint32_t>(c.data.size()));
            }
            putText(info, "8BIM");
            putText(info, r.key);
            info.push_back(r.opacity);
            info.push_back(0);
            info.push_back(r.flags);
            info.push_back(0);
            Bytes extra;
            putBE32(extra, r.maskLength);
            extra.insert(extra.end(), r.maskLength, 0);
            putBE32(extra, 0);
            // The length byte and the name together are rounded up to a multiple of four: "abc"
            // takes 4 bytes with no padding, "abcd" takes 8 with three zeros.
            const std::size_t nameField = (r.name.size() + 1 + 3) / 4 * 4;
            extra.push_back(static_cast<std::uint8_t>(r.name.size()));
            putText(extra, r.name);
            extra.insert(extra.end(), nameField - 1 - r.name.size(), 0);
            extra.insert(extra.end(), r.blocks.begin(), r.blocks.end());
            putBE32(info, static_cast<std::uint32_t>(extra.size()));
            info.insert(info.end(), extra.begin(), extra.end());
        }
        // Pixel data follows the last record, in the order of the records and their channels,
        // since nothing but that order and the stored lengths tells a reader whose data is whose.
        for (const Record& r : doc.layers)
            for (const Channel& c : r.channels)
                info.insert(info.end(), c.data.begin(), c.data.end());
    }
    Bytes section;
    putBE32(section, static_cast<std::uint32_t>(info.size()));
    section.insert(section.end(), info.begin(), info.end());
    putBE32(section, 0); // global layer mask info
    putBE32(out, doc.layerSectionLength ? *doc.layerSectionLength : static_cast<std::uint32_t>(section.size()));
    out.insert(out.end(), section.begin(), section.end());

    // The zeros fill every plane at depth / 8 bytes a sample: the default 3 x 2 picture with 3
    // channels gets 18 after the compression word.
    if (doc.composite.empty()) {
        putBE16(out, 0);
        out.insert(out.end(), std::size_t(doc.rows) * doc.columns * doc.channels * (doc.depth / 8), 0);
    } else {
        out.insert(out.end(), doc.composite.begin(), doc.composite.end());
    }
    return out;
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes readFile(const std::string& path)
{
    // A file that can't be opened yields an empty result, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

awOS::Filename filename(const std::string& path)
{
    return awOS::Filename(awString::IString(path.c_str(), awString::eUTF8));
}

std::string psdFixture(const std::string& name)
{
    return std::string(TESTDATA_DIR) + "/psd/" + name;
}

} // namespace PsdTestFiles
