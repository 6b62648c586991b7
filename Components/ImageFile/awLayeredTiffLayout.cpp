/*
 * Defines how the private data of a layered TIFF is stored: it registers the private tags with
 * libtiff, formats and parses the comma-separated attribute texts, and packs and unpacks the
 * binary text-layer block. Block numbers are built byte by byte, low byte first, so the host's
 * byte order does not matter. encodeTextBlock and decodeTextBlock must agree on every offset, and
 * the decoder also takes blocks of lower versions with a shorter header or no trailer. The
 * attribute texts have no field names, so their order is the format.
 */
#include "awLayeredTiffLayout.h"

#include "awLayeredPicture.h"
#include "awLayeredTiffIO.h"

#include <tiffio.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

namespace awLayeredTiffLayout {

namespace {

// The extender that was registered before ours, or null; extendTags calls it so that its tags keep
// working.
TIFFExtendProc sm_parentExtender = nullptr;

// The ASCII tags are passed as NUL-terminated strings without a count. The binary tag has the
// pass-count flag with TIFF_VARIABLE2, so its get and set calls take a 32-bit count before the
// pointer; its bytes may contain zeros.
const TIFFFieldInfo kPrivateTags[] = {
    {kTagLayerMetadata, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, const_cast<char*>("OrbelLayerMetadata")},
    {kTagXMLMetadata, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, const_cast<char*>("OrbelXMLMetadata")},
    {kTagBinaryMetadata, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_BYTE, FIELD_CUSTOM, 1, 1,
     const_cast<char*>("OrbelBINARYMetadata")},
    {kTagAdditionalData, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, const_cast<char*>("OrbelLayerAdditionaldata")},
};

// libtiff calls this each time it sets up a default directory, so the tags are known in
// sub-directories too.
void extendTags(TIFF* tif)
{
    TIFFMergeFieldInfo(tif, kPrivateTags, sizeof kPrivateTags / sizeof kPrivateTags[0]);
    if (sm_parentExtender)
        sm_parentExtender(tif);
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    // 0x11223344 goes out as 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void putU16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void putFloat(std::vector<std::uint8_t>& out, float f)
{
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    putU32(out, v);
}

std::uint32_t getU32(const std::uint8_t* p)
{
    // Each byte is widened before the shift; a byte of 0x80 or more shifted by 24 as an int would
    // overflow into the sign.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t getU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

float getFloat(const std::uint8_t* p)
{
    const std::uint32_t v = getU32(p);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

// A 0-to-1 value as a byte: the integer part of value times 255 plus 0.5, clamped.
std::uint32_t toByte(float v)
{
    const double b = std::floor(static_cast<double>(v) * 255.0 + 0.5);
    // Clamping comes before the cast, since converting an out-of-range double to an unsigned
    // integer is undefined: 1.5 gives 255, -0.2 gives 0, and 0.5 gives 128.
    return b <= 0.0 ? 0u : b >= 255.0 ? 255u
                                      : static_cast<std::uint32_t>(b);
}

// The bytes up to the first NUL within [p, p + n), at most limit of them.
std::string boundedText(const std::uint8_t* p, std::size_t n, std::size_t limit)
{
    // The search stops at n, so a stored text without a NUL is taken up to its field's end and no
    // further.
    const void* nul = std::memchr(p, 0, n);
    std::size_t len = nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - p) : n;
    return std::string(reinterpret_cast<const char*>(p), len < limit ? len : limit);
}

} // namespace

void installLibraryHooks()
{
    static std::once_flag once;
    // A second registration would hand back extendTags itself as the parent, and extendTags would
    // then call itself without end.
    std::call_once(once, [] {
        TIFFSetWarningHandler(awLayeredTiffIO::TP_TIFFError);
        TIFFSetErrorHandler(awLayeredTiffIO::TP_TIFFError);
        sm_parentExtender = TIFFSetTagExtender(extendTags);
    });
}

// Three layers, current layer 1, background ffffffff and a thumbnail give "003, 001, ffffffff,
// 001, 000, ...". The widths are minimums, so a reader must split at the commas, not at fixed
// columns.
std::string stackAttributes(int layerCount, int currentLayer, std::uint32_t background, bool thumbnail)
{
    char text[128];
    std::snprintf(text, sizeof text, "%03d, %03d, %08x, %03d, 000, 000, 000, 000, 000, 000, 000, 000, 000, 000, 000",
                  layerCount, currentLayer, background, thumbnail ? 1 : 0);
    return text;
}

// Opacity 0.5, fill 0, visible, no flags and blend mode 3 give "0.500, 00000000, 1, 0, 0, 0, 0, 3,
// 0, 0".
std::string layerAttributes(float opacity, std::uint32_t fill, bool visible, bool locked, bool aux, unsigned flags,
                            int blendMode)
{
    // The opacity is written without the locale's decimal separator (always a point).
    char number[32];
    // to_chars writes no terminator, so one byte is held back for the NUL. A decimal comma would
    // also split the field in two for FieldReader.
    const auto r = std::to_chars(number, number + sizeof number - 1, static_cast<double>(opacity),
                                 std::chars_format::fixed, 3);
    *r.ptr = 0;
    std::string opacityText(number);
    while (opacityText.size() < 5)
        opacityText.insert(opacityText.begin() + (opacityText[0] == '-' ? 1 : 0), '0');
    char text[160];
    std::snprintf(text, sizeof text, "%s, %08x, %1d, %1d, %1d, %1d, %1u, %1d, %1d, %1d", opacityText.c_str(), fill,
                  visible ? 1 : 0, locked ? 1 : 0, aux ? 1 : 0, 0, flags, blendMode, 0, 0);
    return text;
}

std::string colorLabelString(int label)
{
    char text[64];
    std::snprintf(text, sizeof text, "%1d, %1d, %1d, %1d, %1d, %1d, %1d, %1d", label, 0, 0, 0, 0, 0, 0, 0);
    return text;
}

// Returns the next field and moves past its comma. A field without a number gives 0, and so does
// each call after the text has ended, so shorter texts read as if padded with zeros. Blanks and a
// plus sign are skipped by hand because from_chars accepts neither.
long FieldReader::nextInt(bool hex)
{
    while (*m_pos == ' ' || *m_pos == '\t')
        ++m_pos;
    long value = 0;
    const char* end = m_pos + std::strlen(m_pos);
    std::from_chars(m_pos + (*m_pos == '+' ? 1 : 0), end, value, hex ? 16 : 10);
    // The search starts at the field, not where the number ended, so "12abc, 5" reads as 12 and
    // then 5.
    const char* comma = std::strchr(m_pos, ',');
    m_pos = comma ? comma + 1 : end;
    return value;
}

double FieldReader::nextDouble()
{
    while (*m_pos == ' ' || *m_pos == '\t')
        ++m_pos;
    double value = 0.0;
    const char* end = m_pos + std::strlen(m_pos);
    std::from_chars(m_pos, end, value);
    const char* comma = std::strchr(m_pos, ',');
    m_pos = comma ? comma + 1 : end;
    return value;
}

// Packs a 20-byte header, the runs and a 28-byte trailer of seven floats. A run takes 24 bytes
// plus its font name and text, each with a NUL: "Arial" and "Hi" take 24 + 6 + 3 = 33 bytes, so a
// block with that single run is 81 bytes long.
std::vector<std::uint8_t> encodeTextBlock(const awPictureText& text, std::int32_t x, std::int32_t y,
                                          int stackOffsetX, int stackOffsetY)
{
    std::vector<std::uint8_t> out;
    out.reserve(awLayeredTiffIO::kTextBlockBufferBytes);
    putU32(out, 0); // the length, filled in at the end
    putU16(out, kTextBlockMagic);
    putU16(out, kTextBlockVersion);
    putU32(out, static_cast<std::uint32_t>(x));
    putU32(out, static_cast<std::uint32_t>(y));
    putU32(out, static_cast<std::uint32_t>(text.runs.size()));
    for (const awPictureTextRun& run : text.runs) {
        // Component 0 sits in the lowest byte and therefore comes first in the file.
        putU32(out, toByte(run.color[0]) | toByte(run.color[1]) << 8 | toByte(run.color[2]) << 16 |
                        toByte(run.color[3]) << 24);
        putFloat(out, run.size);
        out.push_back(run.bold ? 1 : 0);
        out.push_back(run.italic ? 1 : 0);
        out.push_back(run.underline ? 1 : 0);
        out.push_back(run.strikethrough ? 1 : 0);
        putU32(out, static_cast<std::uint32_t>(run.charSet));
        // Up to the first NUL, as the engine's C strings end there.
        const std::size_t fontLength = strnlen(run.fontName.c_str(), kFontNameLimit);
        // Stored lengths include the NUL, so an empty name or text has length 1.
        putU32(out, static_cast<std::uint32_t>(fontLength + 1));
        out.insert(out.end(), run.fontName.c_str(), run.fontName.c_str() + fontLength);
        out.push_back(0);
        const std::size_t textLength = std::strlen(run.text.c_str());
        putU32(out, static_cast<std::uint32_t>(textLength + 1));
        if (textLength)
            out.insert(out.end(), run.text.c_str(), run.text.c_str() + textLength);
        out.push_back(0);
    }
    putFloat(out, text.scaleX);
    putFloat(out, text.scaleY);
    putFloat(out, text.rotation);
    // Only the pivot is shifted by the stack offset; x and y are written as the caller passed
    // them.
    putFloat(out, text.pivotX + static_cast<float>(stackOffsetX));
    putFloat(out, text.pivotY + static_cast<float>(stackOffsetY));
    putFloat(out, text.width);
    putFloat(out, text.height);
    // The length counts its own four bytes; decodeTextBlock rejects a block whose size differs
    // from it.
    const auto length = static_cast<std::uint32_t>(out.size());
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(length >> (8 * i));
    return out;
}

// Unpacks a block from any version but 0. On false the block may be partly filled, so use it only
// on true.
bool decodeTextBlock(const std::uint8_t* bytes, std::size_t size, TextBlock& block)
{
    block = TextBlock();
    // The size test comes first because the length, magic and version reads need eight bytes.
    if (!bytes || size < 8 || getU32(bytes) != size || getU16(bytes + 4) != kTextBlockMagic)
        return false;
    block.version = getU16(bytes + 6);
    if (block.version == 0)
        return false;
    // Version 1 has its run count at byte 8; version 2 puts x and y there and moves the count to
    // 16; version 3 adds the trailer.
    const std::size_t header = block.version >= 2 ? 20 : 12;
    const std::size_t trailer = block.version >= 3 ? 28 : 0;
    if (size < header + trailer)
        return false;
    if (block.version >= 2) {
        block.x = static_cast<std::int32_t>(getU32(bytes + 8));
        block.y = static_cast<std::int32_t>(getU32(bytes + 12));
    }
    // The count is signed, so a negative one yields no runs. It is kept as announced and may
    // exceed the number of runs read.
    block.announcedRuns = static_cast<std::int32_t>(getU32(bytes + (block.version >= 2 ? 16 : 8)));
    std::size_t pos = header;
    // Runs stop where the trailer begins; a run that does not fit whole spoils the block.
    const std::size_t runsEnd = size - trailer;
    while (static_cast<std::int64_t>(block.runs.size()) < block.announcedRuns && pos + 16 < size &&
           pos < runsEnd) {
        if (runsEnd - pos < 20)
            return false;
        const std::uint8_t* r = bytes + pos;
        TextBlock::Run run;
        const std::uint32_t color = getU32(r);
        for (int c = 0; c < 4; ++c) {
            float v = static_cast<float>((color >> (8 * c)) & 0xFF) / 255.0f;
            run.color[c] = v < 0.0001f ? 0.0f : v > 0.9999f ? 1.0f
                                                            : v;
        }
        run.size = getFloat(r + 4);
        for (int f = 0; f < 4; ++f)
            run.flags[f] = r[8 + f] != 0;
        run.value = static_cast<std::int32_t>(getU32(r + 12));
        // Lengths are held in 64 bits so that adding 24 to a huge value cannot wrap round and pass
        // the check. The 24 covers the 20 fixed bytes and the text length after the name.
        const std::uint64_t fontLength = getU32(r + 16);
        if (fontLength + 24 > runsEnd - pos)
            return false;
        run.fontName = boundedText(r + 20, static_cast<std::size_t>(fontLength), kFontNameLimit);
        const std::uint64_t textLength = getU32(r + 20 + fontLength);
        if (textLength + fontLength + 24 > runsEnd - pos)
            return false;
        block.texts.push_back(boundedText(r + 24 + fontLength, static_cast<std::size_t>(textLength), textLength));
        block.runs.push_back(std::move(run));
        // The step uses the stored lengths, not those of the strings, which may have been cut at a
        // NUL or at the name limit.
        pos += static_cast<std::size_t>(24 + fontLength + textLength);
    }
    if (block.version >= 3) {
        if (size - pos < 28)
            return false;
        // The trailer is read straight after the last run taken, in the order encodeTextBlock
        // writes it.
        const std::uint8_t* t = bytes + pos;
        block.hasTrailer = true;
        block.scaleX = getFloat(t);
        block.scaleY = getFloat(t + 4);
        block.rotation = getFloat(t + 8);
        block.pivotX = getFloat(t + 12);
        block.pivotY = getFloat(t + 16);
        block.width = getFloat(t + 20);
        block.height = getFloat(t + 24);
    }
    return true;
}

} // namespace awLayeredTiffLayout
