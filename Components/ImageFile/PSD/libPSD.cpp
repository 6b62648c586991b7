// The PSD reader. Every field is read byte by byte, big-endian, through one position that knows
// the file's size: a length is compared with the bytes left in its section (and the file) before
// anything is read or allocated for it, so a damaged file fails with error 5 instead of reading
// past its end or allocating what it claims.
#include "libPSD.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vrnh::libPSD {

namespace {

// Packs four characters with the first in the top byte, so the result equals what u32() returns
// for the same four bytes in the file: "8BIM" becomes 0x3842494D. The array size of 5 admits
// exactly four characters and their terminator.
constexpr std::uint32_t fourCC(const char (&s)[5])
{
    return std::uint32_t(std::uint8_t(s[0])) << 24 | std::uint32_t(std::uint8_t(s[1])) << 16 |
           std::uint32_t(std::uint8_t(s[2])) << 8 | std::uint32_t(std::uint8_t(s[3]));
}

constexpr std::uint32_t k8BIM = fourCC("8BIM");
constexpr std::uint32_t k8B64 = fourCC("8B64");

// A position in the file that never passes its end.
class FileCursor {
public:
    FileCursor(std::FILE* file, std::uint64_t size) : m_file(file), m_size(size) {}
    std::uint64_t pos() const { return m_pos; }
    std::uint64_t size() const { return m_size; }
    // Failure is sticky: after one failed seek or read, each later one fails too. Callers can
    // therefore read several fields in a row and test once at the end.
    bool ok() const { return m_ok; }
    // n bytes lie between here and end (which itself lies within the file).
    bool within(std::uint64_t end, std::uint64_t n) const
    {
        // The order matters: m_pos <= end is tested before end - m_pos, which is unsigned and
        // would wrap otherwise. Comparing n with the difference also avoids the overflow that
        // m_pos + n could have. At position 100 with end 110, n = 10 passes and n = 12 does not.
        return m_ok && end <= m_size && m_pos <= end && n <= end - m_pos;
    }
    bool seek(std::uint64_t p)
    {
        // Seeking to exactly m_size is allowed, since a section may end where the file ends.
        if (!m_ok || p > m_size || fseeko(m_file, static_cast<off_t>(p), SEEK_SET) != 0)
            return m_ok = false;
        m_pos = p;
        return true;
    }
    bool bytes(void* out, std::uint64_t n)
    {
        // m_pos never exceeds m_size, so this subtraction cannot wrap.
        if (!m_ok || n > m_size - m_pos)
            return m_ok = false;
        // Zero bytes skip the read, so an empty vector's data pointer, which may be null, never
        // reaches fread.
        if (n && std::fread(out, 1, static_cast<std::size_t>(n), m_file) != n)
            return m_ok = false;
        m_pos += n;
        return true;
    }
    std::uint8_t u8()
    {
        // Starts at 0 so that a read past the end yields 0 along with a cleared ok; the wider
        // readers below do the same.
        std::uint8_t b = 0;
        bytes(&b, 1);
        return b;
    }
    std::uint16_t u16()
    {
        std::uint8_t b[2] = {0, 0};
        bytes(b, 2);
        return static_cast<std::uint16_t>(b[0] << 8 | b[1]);
    }
    std::uint32_t u32()
    {
        std::uint8_t b[4] = {0, 0, 0, 0};
        bytes(b, 4);
        return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    // The next four bytes without moving; 0 when fewer are left.
    std::uint32_t peek32()
    {
        // Tested first because a failed u32() would clear ok for good, and running out of bytes
        // here is just the normal end of a block list.
        if (!within(m_size, 4))
            return 0;
        const std::uint64_t at = m_pos;
        const std::uint32_t v = u32();
        seek(at);
        return v;
    }

private:
    std::FILE* m_file;
    std::uint64_t m_size;
    std::uint64_t m_pos = 0;
    bool m_ok = true;
};

// Big-endian fields of a block already in memory; reads past its end give 0 and clear ok.
class SpanCursor {
public:
    SpanCursor(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool ok() const { return m_ok; }
    std::size_t left() const { return m_size - m_pos; }
    std::uint32_t take(int n)
    {
        // Jumping to the end makes the takes that follow fail as well, so one short field cannot
        // shift later ones onto the wrong bytes.
        if (left() < static_cast<std::size_t>(n)) {
            m_ok = false;
            m_pos = m_size;
            return 0;
        }
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = v << 8 | m_data[m_pos++];
        return v;
    }
    std::uint16_t u16() { return static_cast<std::uint16_t>(take(2)); }
    std::uint32_t u32() { return take(4); }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

} // namespace

// Everything known about one open file. The handle owns fp, the layer records and their blocks,
// and PSDClose releases them together. Parsing stores only the offsets of pixel data; the pixels
// are read from fp on demand, so fp stays open for as long as the handle lives.
struct PSDFile {
    int error = kPSDNoError;
    std::FILE* fp = nullptr;
    std::uint64_t fileSize = 0;
    PSDFileMeta meta;
    // Section lengths as stored in the file, without their own four length bytes.
    std::uint32_t resourceLength = 0;
    std::uint32_t layerMaskLength = 0;
    std::uint32_t layerInfoLength = 0;
    std::vector<std::unique_ptr<PSDLayerMeta>> layers;
    // The file offset of each channel's data, per record.
    std::vector<std::vector<std::uint64_t>> channelOffsets;
    std::uint64_t channelDataOffset = 0;
    std::uint64_t afterGlobalMask = 0;
    std::vector<std::uint8_t> globalMask;
    std::vector<PSDAdditionalInfo> globalBlocks;
    bool hasImageData = false;
    // Points at the merged image's two-byte compression word; the pixel data starts two bytes
    // later.
    std::uint64_t imageDataOffset = 0;
    // Where the last readData left the stream (kUnknownPosition before the first and after a
    // failure): a read that starts there needs no seek, which would throw away the stream's
    // buffer and cost two system calls for every channel of every layer.
    std::uint64_t readPosition = kUnknownPosition;
    // No valid offset can equal this, because readData first refuses offsets beyond the file size.
    static constexpr std::uint64_t kUnknownPosition = ~std::uint64_t(0);
};

namespace {

// The length is checked against the section before the resize, so a false length costs no memory.
// On success the cursor stands just after the block.
bool readBlockData(FileCursor& in, std::uint64_t end, std::uint32_t length, std::vector<std::uint8_t>& data)
{
    if (!in.within(end, length))
        return false;
    data.resize(length);
    return in.bytes(data.data(), length);
}

// Walks the resource list, decoding three kinds into the file's metadata and keeping the raw bytes
// of the others. The cursor must stand on the section's length field and ends just past the
// section.
bool readImageResources(PSDFile& f, FileCursor& in)
{
    f.resourceLength = in.u32();
    if (!in.within(in.size(), f.resourceLength))
        return false;
    const std::uint64_t end = in.pos() + f.resourceLength;
    // The smallest resource takes 12 bytes: signature 4, id 2, empty name with its pad 2, length
    // 4. Anything else ends the walk without an error.
    while (in.within(end, 12) && in.peek32() == k8BIM) {
        in.u32();
        auto res = std::make_unique<IMAGERESOURCES>();
        res->id = in.u16();
        const std::uint8_t nameLength = in.u8();
        std::string name(nameLength, '\0');
        if (!in.within(end, nameLength) || !in.bytes(name.data(), nameLength))
            return false;
        // Going through c_str() ends the name at its first zero byte.
        res->name = name.c_str();
        // The length byte counts towards the even size: a 4-byte name takes 5 bytes and needs one
        // pad byte, a 3-byte name takes 4 and needs none.
        if (nameLength % 2 == 0 && !in.seek(in.pos() + 1)) // the name field is padded to even
            return false;
        const std::uint32_t length = in.u32();
        if (!in.within(end, length))
            return false;
        const std::uint64_t dataStart = in.pos();
        // The stored length includes the pad byte while data does not: 5 bytes of data give a
        // length of 6.
        res->length = length + (length & 1);
        std::vector<std::uint8_t> data;
        if (!readBlockData(in, end, length, data))
            return false;
        SpanCursor s(data.data(), data.size());
        PSDFileMeta& m = f.meta;
        if (res->id == 1057) {
            m.versionInfoVersion = s.u32();
            m.hasRealMergedData = s.take(1) == 0x31;
            for (std::vector<std::uint16_t>* text : {&m.writerName, &m.readerName}) {
                const std::uint32_t count = s.u32();
                // Compared with half the bytes left, because count * 2 could wrap in 32 bits. The
                // test comes before the resize, so a false count allocates nothing.
                if (count > s.left() / 2)
                    break;
                text->resize(count);
                for (auto& unit : *text)
                    unit = s.u16();
            }
            m.fileVersion = s.u32();
            m.hasVersionInfo = true;
        } else if (res->id == 1024) {
            m.targetLayer = s.u16();
            // False when the block held fewer than two bytes, in which case targetLayer is just
            // the 0 of a failed read.
            m.hasLayerState = s.ok();
        } else if (res->id == 1005) {
            // The six fields take 4 + 2 + 2 + 4 + 2 + 2 = 16 bytes; a shorter block leaves
            // hasResolution as it was.
            if (data.size() >= 16) {
                m.hRes = s.u32();
                m.hResUnit = s.u16();
                m.widthUnit = s.u16();
                m.vRes = s.u32();
                m.vResUnit = s.u16();
                m.heightUnit = s.u16();
                m.hasResolution = true;
            }
        } else {
            res->data = std::move(data);
        }
        m.resources.push_back(std::move(res));
        // The data is padded to even; a pad byte missing at the section's end is forgiven.
        if (!in.seek(std::min<std::uint64_t>(dataStart + length + (length & 1), end)))
            return false;
    }
    // Skips whatever the walk did not recognise, so the next section is read from its proper
    // start.
    return in.seek(end);
}

// Reads one record: fixed fields, then the extra data in file order (mask, blending ranges, name,
// tagged blocks). Each extra part is bounded by extraEnd, which itself lies within end, so a wrong
// inner length cannot run into the next record. The channel pixels are not here; they follow after
// the last record.
bool readLayerRecord(FileCursor& in, std::uint64_t end, PSDLayerMeta& rec)
{
    // Four 4-byte edges and the 2-byte channel count.
    if (!in.within(end, 18))
        return false;
    rec.top = in.i32();
    rec.left = in.i32();
    rec.bottom = in.i32();
    rec.right = in.i32();
    // An inverted rectangle is refused; an empty one, with equal edges, passes, as a layer may
    // have no pixels.
    if (rec.bottom < rec.top || rec.right < rec.left)
        return false;
    rec.channelCount = in.u16();
    // Six bytes for each channel (id 2, length 4), then 16 for the fields from the blend signature
    // to the extra length. Three channels need 34 bytes.
    if (!in.within(end, std::uint64_t(rec.channelCount) * 6 + 16))
        return false;
    rec.channels.resize(rec.channelCount);
    for (ChannelInfo& c : rec.channels) {
        c.id = in.i16();
        c.length = in.u32();
    }
    rec.blendSignature = in.u32();
    if (rec.blendSignature != k8BIM)
        return false;
    rec.blendKey = in.u32();
    rec.opacity = in.u8();
    rec.clipping = in.u8();
    rec.flags = in.u8();
    rec.filler = in.u8();
    rec.extraLength = in.u32();
    if (!in.within(end, rec.extraLength))
        return false;
    const std::uint64_t extraStart = in.pos();
    const std::uint64_t extraEnd = extraStart + rec.extraLength;

    if (!in.within(extraEnd, 4))
        return false;
    rec.maskLength = in.u32();
    if (rec.maskLength != 0) {
        // A mask holds at least its rectangle, default colour and flags.
        if (rec.maskLength < 18 || !in.within(extraEnd, rec.maskLength))
            return false;
        const std::uint64_t maskEnd = in.pos() + rec.maskLength;
        rec.maskTop = in.i32();
        rec.maskLeft = in.i32();
        rec.maskBottom = in.i32();
        rec.maskRight = in.i32();
        rec.maskDefaultColor = in.u8();
        rec.maskFlags = in.u8();
        // The first 18 bytes are the rectangle, colour and flags read above; the second set takes
        // another 18, hence 36. For lengths in between, the seek to maskEnd passes over the
        // remainder.
        if (rec.maskLength >= 36) {
            rec.maskRealFlags = in.u8();
            rec.maskRealBackground = in.u8();
            rec.maskRealTop = in.i32();
            rec.maskRealLeft = in.i32();
            rec.maskRealBottom = in.i32();
            rec.maskRealRight = in.i32();
        }
        if (!in.seek(maskEnd))
            return false;
    }

    if (!in.within(extraEnd, 4))
        return false;
    rec.blendingRangesLength = in.u32();
    if (!in.within(extraEnd, rec.blendingRangesLength))
        return false;
    const std::uint64_t rangesEnd = in.pos() + rec.blendingRangesLength;
    // The first 8 bytes are the grey pair, and each further 8 bytes add two values to
    // channelRanges. A length of 40 gives the grey pair and 8 values. Bytes beyond a multiple of 8
    // are skipped by the seek below.
    if (rec.blendingRangesLength >= 8) {
        rec.greySource = in.u32();
        rec.greyDestination = in.u32();
        for (std::uint32_t i = 1; i < rec.blendingRangesLength / 8; ++i) {
            rec.channelRanges.push_back(in.u32());
            rec.channelRanges.push_back(in.u32());
        }
    }
    if (!in.seek(rangesEnd))
        return false;

    if (!in.within(extraEnd, 1))
        return false;
    const std::uint8_t nameLength = in.u8();
    std::string name(nameLength, '\0');
    if (!in.within(extraEnd, nameLength) || !in.bytes(name.data(), nameLength))
        return false;
    rec.name = name.c_str();
    // The length byte and name together are padded to a multiple of four. A 5-byte name takes 6
    // bytes, so (5 + 1 + 3) / 4 * 4 = 8 and the pad is 2; an empty name has a pad of 3.
    const std::uint64_t padded = (std::uint64_t(nameLength) + 1 + 3) / 4 * 4 - 1 - nameLength;
    // Limiting the seek to extraEnd accepts a record that ends without its pad bytes.
    if (!in.seek(std::min(in.pos() + padded, extraEnd)))
        return false;

    // A block header is signature, key and length, 12 bytes. The first four bytes that match
    // neither signature end the list, and the seek after the loop skips the rest.
    while (in.within(extraEnd, 12) && (in.peek32() == k8BIM || in.peek32() == k8B64)) {
        PSDAdditionalInfo block;
        block.signature = in.u32();
        block.key = in.u32();
        block.length = in.u32();
        if (!in.within(extraEnd, block.length))
            return false;
        const std::uint64_t blockEnd = in.pos() + block.length;
        if (!readBlockData(in, extraEnd, block.length, block.data))
            return false;
        SpanCursor s(block.data.data(), block.data.size());
        if (block.key == fourCC("lyid")) {
            rec.layerId = s.u32();
        } else if (block.key == fourCC("luni")) {
            const std::uint32_t count = s.u32();
            // A count that does not fit its block leaves the byte name read above in place; a
            // fitting one replaces it.
            if (s.ok() && count <= s.left() / 2) {
                std::vector<std::uint16_t> units(count);
                for (auto& unit : units)
                    unit = s.u16();
                rec.name = utf16ToUtf8(units);
            }
        } else if (block.key == fourCC("lsct") || block.key == fourCC("lsdk")) {
            // "lsdk" is the same divider setting, written for groups nested inside others.
            rec.sectionType = s.u32();
            rec.hasSection = s.ok(); // a setting too short to hold its type is none
            // Type, signature and key take 4 bytes each; a shorter block holds the type only.
            if (block.length >= 12) {
                rec.sectionSignature = s.u32();
                rec.sectionKey = s.u32();
            }
        } else if (block.key == fourCC("lclr")) {
            if (block.data.size() >= 2)
                rec.colorLabel = block.data[1];
        }
        // Every block is kept with its raw bytes in file order, including those decoded above. The
        // move leaves block empty, so nothing may use it after this except its plain fields.
        rec.blocks.push_back(std::move(block));
        if (!in.seek(std::min(blockEnd + (block.length & 1), extraEnd)))
            return false;
    }
    return in.seek(extraEnd);
}

// The layer records from here to end, then the channel data, which must lie within end too.
bool readLayerInfo(PSDFile& f, FileCursor& in, std::uint64_t end)
{
    if (!in.within(end, 2))
        return false;
    // A negative count is stored for some files, and its absolute value is the number of records:
    // -3 means 3. Widening to int first lets -32768 be negated without overflow.
    const int stored = in.i16();
    const std::uint32_t count = static_cast<std::uint32_t>(stored < 0 ? -stored : stored);
    f.meta.layerCount = count;
    for (std::uint32_t i = 0; i < count; ++i) {
        // A record takes at least 34 bytes: a count past the data is refused before allocating.
        if (!in.within(end, 34))
            return false;
        auto rec = std::make_unique<PSDLayerMeta>();
        if (!readLayerRecord(in, end, *rec))
            return false;
        f.layers.push_back(std::move(rec));
    }
    // Channel data starts right after the last record, so this position is known only once all
    // records are read.
    f.channelDataOffset = in.pos();
    std::uint64_t offset = f.channelDataOffset;
    for (const auto& rec : f.layers) {
        std::vector<std::uint64_t> offsets;
        for (const ChannelInfo& c : rec->channels) {
            // Channels lie back to back in record order, so each offset is the sum of the lengths
            // before it. With data from 1000 and lengths 50, 30 and 20, the offsets are 1000, 1050
            // and 1080, and the next layer starts at 1100. A length includes the channel's
            // two-byte compression word.
            offsets.push_back(offset);
            offset += c.length;
            // Tested at every step, so the running sum stays near end and cannot wrap. Reading a
            // channel later relies on this bound.
            if (offset > end)
                return false;
        }
        f.channelOffsets.push_back(std::move(offsets));
    }
    return true;
}

// Reads the layer records, the global mask and the global blocks, and notes where the merged image
// starts. It needs the header's depth, so it must run after the header was parsed.
bool readLayerAndMask(PSDFile& f, FileCursor& in)
{
    f.layerMaskLength = in.u32();
    if (!in.ok() || !in.within(in.size(), f.layerMaskLength))
        return false;
    const std::uint64_t sectionEnd = in.pos() + f.layerMaskLength;
    // The merged image follows this section directly, so its place is known before any layer is
    // read. hasImageData says only that the place is known; the readers still check how many bytes
    // are there.
    f.imageDataOffset = sectionEnd;
    f.hasImageData = true;
    if (f.layerMaskLength == 0)
        return true;
    if (!in.within(sectionEnd, 4))
        return false;
    f.layerInfoLength = in.u32();
    if (!in.within(sectionEnd, f.layerInfoLength))
        return false;
    const std::uint64_t infoEnd = in.pos() + f.layerInfoLength;
    if (f.layerInfoLength != 0 && !readLayerInfo(f, in, infoEnd))
        return false;
    // readLayerInfo stops at the start of the channel data, so this seek passes over the pixels.
    if (!in.seek(infoEnd))
        return false;
    // Global layer mask info.
    if (in.within(sectionEnd, 4)) {
        const std::uint32_t length = in.u32();
        if (!readBlockData(in, sectionEnd, length, f.globalMask))
            return false;
    }
    f.afterGlobalMask = in.pos();
    // Global additional information; a 16-bit file keeps its layer info here ("Lr16").
    while (in.within(sectionEnd, 12) && (in.peek32() == k8BIM || in.peek32() == k8B64)) {
        PSDAdditionalInfo block;
        block.signature = in.u32();
        block.key = in.u32();
        block.length = in.u32();
        if (!in.within(sectionEnd, block.length))
            return false;
        const std::uint64_t dataStart = in.pos();
        const std::uint64_t blockEnd = dataStart + block.length;
        // Only when no layers were found yet, so that records are not appended to an existing
        // list. The block is then stored with its data empty, since its channels are read by
        // offset; when layers exist already it is kept as raw bytes like the others.
        if ((block.key == fourCC("Lr16") || block.key == fourCC("Lr32")) && f.layers.empty()) {
            f.layerInfoLength = block.length;
            if (block.length != 0 && !readLayerInfo(f, in, blockEnd))
                return false;
        } else if (!readBlockData(in, sectionEnd, block.length, block.data)) {
            return false;
        }
        f.globalBlocks.push_back(std::move(block));
        // At depth 16 blocks are padded to a multiple of four: a length of 10 gets 2 pad bytes, a
        // length of 8 none. For other depths the next block is expected right after the data.
        const std::uint64_t pad = f.meta.depth == 16 ? (4 - block.length % 4) % 4 : 0;
        if (!in.seek(std::min(blockEnd + pad, sectionEnd)))
            return false;
    }
    return true;
}

// The sections have no index: each begins where the one before ended, so they must be read in this
// order. False makes PSDOpen report kPSDNotPSD.
bool parse(PSDFile& f)
{
    FileCursor in(f.fp, f.fileSize);
    PSDFileMeta& m = f.meta;
    if (!in.bytes(m.signature, 4) || std::memcmp(m.signature, "8BPS", 4) != 0)
        return false;
    m.version = in.u16();
    if (m.version != 1)
        return false;
    in.bytes(m.reserved, 6);
    m.channels = in.u16();
    m.rows = in.u32();
    m.columns = in.u32();
    m.depth = in.u16();
    m.mode = in.u16();
    // One test covers all the header fields above, because a failed read keeps ok false.
    if (!in.ok())
        return false;
    const std::uint32_t colorLength = in.u32();
    if (!in.ok() || !readBlockData(in, in.size(), colorLength, m.colorModeData))
        return false;
    if (!readImageResources(f, in))
        return false;
    return readLayerAndMask(f, in);
}

// The rows of one PackBits block: the count table (rows u16) at data, then the rows. Row i is
// written at out + i * rowBytes, never beyond rowBytes nor cap; a row whose runs would pass its
// width, or whose bytes would pass the data, fails. Rows that would start at or past cap are not
// decoded when stopAtCap (the caller's buffer holds fewer planes than the file); else they fail
// when they produce anything.
bool unpackRows(const std::uint8_t* data, std::size_t size, std::uint64_t rows, std::uint64_t rowBytes,
                std::uint8_t* out, std::uint64_t cap, bool stopAtCap)
{
    // Dividing size instead of doubling rows avoids overflow. It also ensures that the count table
    // lies wholly within the data.
    if (rows > size / 2)
        return false;
    const std::uint8_t* counts = data;
    std::uint64_t at = rows * 2;
    for (std::uint64_t r = 0; r < rows; ++r) {
        const std::uint32_t count = std::uint32_t(counts[2 * r]) << 8 | counts[2 * r + 1];
        // at never exceeds size, because each count is checked here before it is added; the
        // subtraction therefore cannot wrap.
        if (count > size - at)
            return false;
        const std::uint64_t rowStart = r * rowBytes;
        if (stopAtCap && rowStart >= cap)
            return true;
        // The last row may be cut by the buffer: with rowBytes 100 and cap 250, row 2 starts at
        // 200 and has room for 50. A row starting past cap has room 0, so its first run fails and
        // nothing is written through row.
        const std::uint64_t room = rowStart >= cap ? 0 : std::min(rowBytes, cap - rowStart);
        std::uint8_t* row = out + (rowStart >= cap ? 0 : rowStart);
        const std::uint8_t* p = data + at;
        const std::uint8_t* const rowEnd = p + count;
        std::uint64_t written = 0;
        while (p < rowEnd) {
            const std::uint8_t h = *p++;
            // 0x80 is a filler byte in PackBits and produces nothing.
            if (h == 0x80)
                continue;
            if (h > 0x80) {
                // Repeat run: a header of 0xFE (254) gives 257 - 254 = 3 copies of the next byte.
                const std::uint64_t n = 257u - h;
                if (p >= rowEnd || n > room - written)
                    return false;
                std::memset(row + written, *p++, static_cast<std::size_t>(n));
                written += n;
            } else {
                // Literal run: a header of 2 copies the next 3 bytes as they are.
                const std::uint64_t n = h + 1u;
                if (n > static_cast<std::uint64_t>(rowEnd - p) || n > room - written)
                    return false;
                std::memcpy(row + written, p, static_cast<std::size_t>(n));
                p += n;
                written += n;
            }
        }
        // A row that decodes to fewer than rowBytes is accepted, and the rest of it keeps what the
        // buffer held before. The next row still starts at its own multiple of rowBytes.
        at += count;
    }
    return true;
}

// Inflates into out (size bytes). Success when the stream ends or the output is full; the bytes
// produced go to produced.
bool inflateInto(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out, std::uint64_t size,
                 std::uint64_t& produced)
{
    produced = 0;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    // The cast is for zlib's older non-const field type; inflate does not write to its input.
    z.next_in = const_cast<Bytef*>(in);
    std::uint64_t inLeft = inSize;
    bool ok = false;
    for (;;) {
        if (z.avail_in == 0 && inLeft) {
            z.avail_in = static_cast<uInt>(std::min<std::uint64_t>(inLeft, UINT_MAX));
            inLeft -= z.avail_in;
        }
        const std::uint64_t outLeft = size - produced;
        z.next_out = out + produced;
        z.avail_out = static_cast<uInt>(std::min<std::uint64_t>(outLeft, UINT_MAX));
        const uInt before = z.avail_out;
        const int ret = inflate(&z, Z_SYNC_FLUSH);
        produced += before - z.avail_out;
        // A full buffer counts as success even when the stream has more, which lets a caller take
        // just the first planes. A stream that ends early succeeds too, with produced below size.
        if (ret == Z_STREAM_END || produced == size) {
            ok = true;
            break;
        }
        // Z_BUF_ERROR only means that this round could not advance, so it is not fatal by itself;
        // other codes are.
        if (ret != Z_OK && ret != Z_BUF_ERROR)
            break;
        if (z.avail_in == 0 && inLeft == 0)
            break; // the stream was cut short
        if (ret == Z_BUF_ERROR && before == z.avail_out && z.avail_in != 0 && outLeft != 0)
            break; // no progress
    }
    // Every way out of the loop passes here, so zlib's state is freed on failure as well.
    inflateEnd(&z);
    return ok;
}

void swap16(std::uint8_t* data, std::uint64_t bytes)
{
    // The bound i + 1 < bytes leaves a lone last byte alone when the count is odd.
    for (std::uint64_t i = 0; i + 1 < bytes; i += 2)
        std::swap(data[i], data[i + 1]);
}

// Undoes the horizontal prediction over every whole row of the bytes produced.
void undoPrediction(std::uint8_t* data, std::uint64_t produced, std::uint64_t width, int sampleBytes)
{
    // Such rows have no left neighbour to add. Leaving here also keeps rowBytes from being 0 in
    // the division below when width is 0.
    if (width < 2)
        return;
    const std::uint64_t rowBytes = width * static_cast<std::uint64_t>(sampleBytes);
    const std::uint64_t rows = produced / rowBytes;
    for (std::uint64_t r = 0; r < rows; ++r) {
        std::uint8_t* row = data + r * rowBytes;
        if (sampleBytes == 2) {
            auto* s = reinterpret_cast<std::uint16_t*>(row);
            for (std::uint64_t x = 1; x < width; ++x) {
                std::uint16_t prev, cur;
                // Copied with memcpy because the byte buffer need not be aligned for 16-bit
                // access.
                std::memcpy(&prev, s + x - 1, 2);
                std::memcpy(&cur, s + x, 2);
                cur = static_cast<std::uint16_t>(cur + prev);
                std::memcpy(s + x, &cur, 2);
            }
        } else {
            for (std::uint64_t x = 1; x < width; ++x)
                row[x] = static_cast<std::uint8_t>(row[x] + row[x - 1]);
        }
    }
}

int sampleBytesOf(const PSDFile& f)
{
    return f.meta.depth == 16 ? 2 : f.meta.depth == 32 ? 4 : 1;
}

// Decodes Zip (with or without prediction) data into dst (len bytes), rows of width samples.
bool decodeZip(const PSDFile& f, const std::uint8_t* data, std::size_t size, std::uint8_t* dst, std::uint64_t len,
               std::uint64_t width, bool predicted)
{
    std::uint64_t produced = 0;
    if (!inflateInto(data, size, dst, len, produced))
        return false;
    const int sampleBytes = sampleBytesOf(f);
    // The swap has to come before the prediction is undone, because the sums carry between the two
    // bytes: 0x00FF + 0x0001 must give 0x0100. Both steps stop at produced, so bytes the stream
    // did not supply are left alone.
    if (sampleBytes == 2)
        swap16(dst, produced);
    if (predicted)
        undoPrediction(dst, produced, width, sampleBytes);
    return true;
}

// The bytes from the cursor's position: n of them, read into a new buffer.
bool readData(PSDFile& f, std::uint64_t offset, std::uint64_t n, std::vector<std::uint8_t>& data)
{
    // Checked before the allocation, so no more than the file's own size is ever requested. The
    // first test keeps the subtraction from wrapping.
    if (offset > f.fileSize || n > f.fileSize - offset)
        return false;
    try {
        data.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        // Running out of memory is the one failure recorded in the handle; for the others the
        // caller just gets false and the last error stays as it was.
        f.error = kPSDOutOfMemory;
        return false;
    }
    if (offset != f.readPosition) {
        // Cleared before the seek, so a failed seek cannot leave a stale position behind.
        f.readPosition = PSDFile::kUnknownPosition;
        if (fseeko(f.fp, static_cast<off_t>(offset), SEEK_SET) != 0)
            return false;
    }
    if (n != 0 && std::fread(data.data(), 1, static_cast<std::size_t>(n), f.fp) != n) {
        f.readPosition = PSDFile::kUnknownPosition;
        return false;
    }
    // A channel at 1000 with length 50 is read as 2 bytes at 1000 and 48 at 1002, leaving 1050,
    // where the next channel starts; only the first read seeks. Code that moves fp by any other
    // means must reset readPosition to kUnknownPosition.
    f.readPosition = offset + n;
    return true;
}

bool readCompression(PSDFile& f, std::uint64_t offset, std::uint16_t& compression)
{
    std::vector<std::uint8_t> word;
    if (!readData(f, offset, 2, word))
        return false;
    compression = static_cast<std::uint16_t>(word[0] << 8 | word[1]);
    return true;
}

} // namespace

float PSDFileMeta::GetXResolution() const
{
    // The stored value is 16.16 fixed point: 0x00480000 / 65536 = 72. Without a resolution
    // resource the answer is 0, which callers must not divide by.
    return hasResolution ? static_cast<float>(hRes) / 65536.0f : 0.0f;
}

float PSDFileMeta::GetYResolution() const
{
    return hasResolution ? static_cast<float>(vRes) / 65536.0f : 0.0f;
}

int PSDFileMeta::GetResUnit() const
{
    return hasResolution ? vResUnit : 0;
}

int PSDLayerMeta::getBlendingType() const
{
    // The position in this table is the returned number ("norm" gives 0, "diss" 15), so entries
    // must not be reordered. Shorter keys are padded with a space, as in the file.
    static constexpr std::uint32_t keys[] = {
        fourCC("norm"), fourCC("mul "), fourCC("dark"), fourCC("diff"), fourCC("smud"), fourCC("hLit"),
        fourCC("div "), fourCC("lite"), fourCC("scrn"), fourCC("idiv"), fourCC("over"), fourCC("hue "),
        fourCC("sat "), fourCC("lum "), fourCC("colr"), fourCC("diss"), fourCC("sLit"), fourCC("lddg"),
        fourCC("vLit"), fourCC("lbrn"), fourCC("lLit"), fourCC("pLit"), fourCC("hMix")};
    for (int i = 0; i < static_cast<int>(std::size(keys)); ++i)
        if (keys[i] == blendKey)
            return i;
    // One past the last index, for a key not in the table. A key appended to the table would take
    // this number, so the fallback has to move with it.
    return 23;
}

// Converts to UTF-8 and gives an empty string for the whole text when any surrogate is unpaired,
// rather than a partial one.
std::string utf16ToUtf8(const std::vector<std::uint16_t>& units)
{
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::uint32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return {};
            // Joins a surrogate pair, with ++i consuming its second half: D83D DE00 gives 0x10000
            // + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00u);
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return {};
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Six bits go into each trailing byte and the rest into the first: 0xE9 becomes C3 A9.
            // The longer forms below work the same way.
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Returns a handle even when opening or parsing failed, with the reason in PSDGetLastError; null
// means that the handle itself could not be allocated. A failed handle must still go to PSDClose.
PSDFile* PSDOpen(const char* path, bool write)
{
    auto* f = new (std::nothrow) PSDFile;
    if (!f)
        return nullptr;
    if (!path) {
        f->error = kPSDCannotOpen;
        return f;
    }
    // Write mode empties an existing file and returns without parsing, so the metadata keeps its
    // initial values.
    f->fp = std::fopen(path, write ? "w+b" : "rb");
    if (!f->fp) {
        f->error = kPSDCannotOpen;
        return f;
    }
    if (write)
        return f;
    if (fseeko(f->fp, 0, SEEK_END) != 0) {
        f->error = kPSDCannotOpen;
        return f;
    }
    const off_t size = ftello(f->fp);
    // The stream must be back at 0 here, because FileCursor assumes that position without seeking.
    if (size < 0 || fseeko(f->fp, 0, SEEK_SET) != 0) {
        f->error = kPSDCannotOpen;
        return f;
    }
    f->fileSize = static_cast<std::uint64_t>(size);
    try {
        if (!parse(*f))
            f->error = kPSDNotPSD;
    } catch (const std::bad_alloc&) {
        f->error = kPSDOutOfMemory;
    }
    if (f->error != kPSDNoError) {
        // A refused file holds nothing a caller could use by mistake.
        f->meta.channels = 0;
        f->meta.depth = 0;
        f->meta.rows = f->meta.columns = 0;
        f->meta.layerCount = 0;
        f->layers.clear();
        f->channelOffsets.clear();
        f->hasImageData = false;
    }
    return f;
}

int PSDGetLastError(const PSDFile* file)
{
    // A null handle has an answer too, so the result of PSDOpen can be passed straight in.
    return file ? file->error : kPSDNoFile;
}

const PSDFileMeta* PSDGetFileMeta(const PSDFile* file)
{
    // The pointer belongs to the handle and ends with PSDClose. It is non-null for a refused file
    // as well, so check the error first.
    return file ? &file->meta : nullptr;
}

const PSDLayerMeta* PSDGetLayerMeta(const PSDFile* file, unsigned int i)
{
    if (!file || i >= file->layers.size())
        return nullptr;
    return file->layers[i].get();
}

// Decodes one channel of one layer into dst as rows without padding. The indices follow the order
// of the records in the file, and a channel's index is its place in the record, not its id.
bool PSDReadChannelImageData(PSDFile* file, unsigned int layer, unsigned int channel, void* dst, unsigned long len)
{
    if (!file || !file->fp || !dst || len == 0)
        return false;
    auto* out = static_cast<std::uint8_t*>(dst);
    // Cleared before the indices are checked, so the buffer is defined on failure too, and data
    // shorter than the buffer leaves zeros behind it.
    std::memset(out, 0, len);
    if (layer >= file->layers.size() || channel >= file->layers[layer]->channels.size())
        return false;
    const PSDLayerMeta& rec = *file->layers[layer];
    const ChannelInfo& info = rec.channels[channel];
    // A channel without data counts as read, all zeros; one byte is an error, since the
    // compression word alone takes two.
    if (info.length == 0)
        return true;
    if (info.length < 2)
        return false;
    const std::uint64_t offset = file->channelOffsets[layer][channel];
    std::uint16_t compression = 0;
    std::vector<std::uint8_t> data;
    if (!readCompression(*file, offset, compression) || !readData(*file, offset + 2, info.length - 2u, data))
        return false;
    const int sampleBytes = sampleBytesOf(*file);
    const std::uint64_t width = static_cast<std::uint64_t>(rec.width());
    const std::uint64_t height = static_cast<std::uint64_t>(rec.height());
    const std::uint64_t rowBytes = width * static_cast<std::uint64_t>(sampleBytes);
    const std::uint64_t expected = rowBytes * height;
    switch (compression) {
    case 0:
        // Copies whichever is smaller, buffer or data, so short raw data still succeeds.
        if (!data.empty())
            std::memcpy(out, data.data(), std::min<std::size_t>(len, data.size()));
        return true;
    case 1:
        // With stopAtCap false, a buffer too small for what the rows decode to is an error instead
        // of a partial layer.
        return unpackRows(data.data(), data.size(), height, rowBytes, out, len, false);
    case 2:
    case 3:
        // Output is limited to the layer's own size, so a larger buffer keeps its zeros past that
        // point.
        return decodeZip(*file, data.data(), data.size(), out, std::min<std::uint64_t>(len, expected), width,
                         compression == 3);
    default:
        return false;
    }
}

bool PSDReadImageData_RLE(PSDFile* file, unsigned int width, unsigned int height, void* dst, unsigned long len)
{
    if (!file || !file->hasImageData || !dst)
        return false;
    const std::uint64_t rowBytes = std::uint64_t(width) * static_cast<std::uint64_t>(sampleBytesOf(*file));
    // The planes follow one another, and one table holds the counts for all of them, height
    // entries per channel.
    const std::uint64_t rows = std::uint64_t(height) * file->meta.channels;
    const std::uint64_t start = file->imageDataOffset + 2;
    if (start > file->fileSize || rows * 2 > file->fileSize - start)
        return false;
    std::vector<std::uint8_t> data;
    // Only the rows that the caller's planes hold are read.
    const std::uint64_t wanted = rowBytes ? std::min<std::uint64_t>(rows, (len + rowBytes - 1) / rowBytes) : rows;
    std::vector<std::uint8_t> table;
    // The whole table is read even when fewer rows are wanted, because the packed rows start only
    // after its last entry.
    if (!readData(*file, start, rows * 2, table))
        return false;
    std::uint64_t packed = 0;
    for (std::uint64_t r = 0; r < wanted; ++r)
        packed += std::uint32_t(table[2 * r]) << 8 | table[2 * r + 1];
    if (!readData(*file, start + rows * 2, packed, data))
        return false;
    // unpackRows expects the packed bytes right after the counts of the rows it is given. Dropping
    // the unused counts first (800 bytes to 600 in the case of 300 out of 400 rows) keeps them
    // from being taken for pixel data.
    table.resize(static_cast<std::size_t>(wanted * 2));
    table.insert(table.end(), data.begin(), data.end());
    return unpackRows(table.data(), table.size(), wanted, rowBytes, static_cast<std::uint8_t*>(dst), len, true);
}

namespace {

bool readCompositeZip(PSDFile* file, unsigned int width, void* dst, unsigned long len, bool predicted)
{
    if (!file || !file->hasImageData || !dst)
        return false;
    const std::uint64_t start = file->imageDataOffset + 2;
    if (start > file->fileSize)
        return false;
    std::vector<std::uint8_t> data;
    // The merged image has no stored length, so everything up to the end of the file is read.
    // Inflating stops at the stream's end or when dst is full.
    if (!readData(*file, start, file->fileSize - start, data))
        return false;
    return decodeZip(*file, data.data(), data.size(), static_cast<std::uint8_t*>(dst), len, width, predicted);
}

} // namespace

// The height is not needed: len alone limits what is decoded.
bool PSDReadImageData_Zip(PSDFile* file, unsigned int width, unsigned int, void* dst, unsigned long len)
{
    return readCompositeZip(file, width, dst, len, false);
}

bool PSDReadImageData_PredicationZip(PSDFile* file, unsigned int width, unsigned int, void* dst, unsigned long len)
{
    return readCompositeZip(file, width, dst, len, true);
}

// Reads the merged image plane after plane. A len that covers fewer planes than the file has gives
// the first ones, so the caller chooses how many it wants through the buffer's size.
bool PSDReadCompositeImageData(PSDFile* file, unsigned int width, unsigned int height, void* dst, unsigned long len)
{
    if (!file || !file->fp || !file->hasImageData || !dst || len == 0)
        return false;
    std::memset(dst, 0, len);
    std::uint16_t compression = 0;
    if (!readCompression(*file, file->imageDataOffset, compression))
        return false;
    switch (compression) {
    case 0: {
        std::vector<std::uint8_t> data;
        // Raw data must supply all len bytes, otherwise the read fails with dst left at zero; the
        // channel reader is more lenient here.
        if (!readData(*file, file->imageDataOffset + 2, len, data))
            return false;
        std::memcpy(dst, data.data(), len);
        return true;
    }
    case 1:
        return PSDReadImageData_RLE(file, width, height, dst, len);
    case 2:
        return PSDReadImageData_Zip(file, width, height, dst, len);
    case 3:
        return PSDReadImageData_PredicationZip(file, width, height, dst, len);
    default:
        return false;
    }
}

void PSDInterleaveImageData(int count, const unsigned char* r, const unsigned char* g, const unsigned char* b,
                            const unsigned char* a, unsigned int* out, bool premultiply)
{
    // Scaling needs all four planes; with any of them missing, the colours are passed on as they
    // are.
    const bool scale = premultiply && a && r && g && b;
    for (int i = 0; i < count; ++i) {
        // A missing colour plane reads as 0 and a missing alpha plane as opaque.
        unsigned int red = r ? r[i] : 0, green = g ? g[i] : 0, blue = b ? b[i] : 0;
        const unsigned int alpha = a ? a[i] : 255;
        // Alpha 255 would leave each value unchanged, since (x * 255 + 127) / 255 = x, so the
        // divisions are skipped.
        if (scale && alpha != 255) {
            // Rounded to nearest, as the writer's division is: with + 128, straight 128 at alpha 254
            // (127.498) would read as 128, and premultiplied 127 (stored as 128) would come back a level up.
            red = (red * alpha + 127) / 255;
            green = (green * alpha + 127) / 255;
            blue = (blue * alpha + 127) / 255;
        }
        // Red goes into the lowest byte and alpha into the highest: red 1, green 2, blue 3 at
        // alpha 255 gives 0xFF030201.
        out[i] = red | green << 8 | blue << 16 | alpha << 24;
    }
}

// Ends the life of the handle and of every metadata pointer obtained from it. It accepts null and
// handles whose file never opened, so callers can close on any path.
void PSDClose(PSDFile* file)
{
    if (!file)
        return;
    if (file->fp)
        std::fclose(file->fp);
    delete file;
}

} // namespace vrnh::libPSD
