/*
 * Writes a layered picture as a PSD file in one forward pass, with short seeks back to fill in
 * lengths that are known only after the data. writePicture runs the sections in file order:
 * header, empty colour mode data, resources, layer records, layer channels, merged image, and last
 * the channel lengths. Each layer is drawn into m_scratch, split into m_plane one channel at a
 * time and packed row by row. All output goes through put and seekTo, which do nothing once m_ok
 * is false, so most steps need no check of their own and the first failure decides the result.
 */
#include "awPhotoshopFileExporter.h"

#include "awOSFilename.h"
#include "awUtilAsyncTaskProgress.h"
#include "ilSPMemoryImg.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>

namespace {

constexpr float kCentimetersPerInch = 2.54f;
// The id -1 is the transparency channel. Records, channel data and the final patching all walk
// this order, so the three must stay in step.
constexpr std::int16_t kChannelIds[4] = {-1, 0, 1, 2};
// The byte of an RGBA pixel each channel takes, in the order of kChannelIds.
constexpr int kChannelBytes[4] = {3, 0, 1, 2};

// Keys are exactly four bytes, hence the space in "mul ". Modes without a case here are saved as
// normal.
const char* blendKey(std::int32_t mode)
{
    switch (mode) {
    case ePictureBlendMultiply:
        return "mul ";
    case ePictureBlendAdd:
        return "lddg";
    case ePictureBlendScreen:
        return "scrn";
    case ePictureBlendOverlay:
        return "over";
    default:
        return "norm";
    }
}


} // namespace

awPhotoshopFileExporter::~awPhotoshopFileExporter()
{
    // writePicture clears m_file when it finishes, so this closes only a file left open by an
    // exception.
    if (m_file)
        std::fclose(m_file);
}

// After a failure nothing more is written and m_errno keeps the first cause. Zero bytes count as
// success.
bool awPhotoshopFileExporter::put(const void* data, std::size_t n)
{
    if (m_ok && n && std::fwrite(data, 1, n, m_file) != n) {
        m_errno = errno;
        m_ok = false;
    }
    return m_ok;
}

// PSD numbers are big-endian whatever the machine: 300 is written as 01 2C.
bool awPhotoshopFileExporter::put16(std::uint16_t v)
{
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    return put(b, 2);
}

bool awPhotoshopFileExporter::put32(std::uint32_t v)
{
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                               static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    return put(b, 4);
}

bool awPhotoshopFileExporter::seekTo(std::int64_t offset)
{
    if (m_ok && fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) != 0) {
        m_errno = errno;
        m_ok = false;
    }
    return m_ok;
}

// Returns the negative value on failure as well as clearing m_ok; callers go on computing with it,
// but the later puts and seeks are then skipped.
std::int64_t awPhotoshopFileExporter::tell()
{
    const off_t at = ftello(m_file);
    if (at < 0)
        m_ok = false;
    return at;
}

awUtil::Error awPhotoshopFileExporter::writePicture(const awLayeredPicture& picture, const awOS::Filename& path,
                                                    awUtil::AsyncTaskProgress* progress)
{
    const std::string file = path.path().asUTF8();
    ilSPMemoryImg* image = picture.composite.get();
    const int layers = static_cast<int>(std::min<std::size_t>(picture.layers.size(), 0x7FFFFFFF));
    // Checked before the file is opened, so a picture that cannot be written never truncates an
    // existing file.
    if (layers < 1 || !image || image->getWidth() < 1 || image->getHeight() < 1 || image->getNumChans() != 4 ||
        image->getDataType() != ilUChar || !image->getDataPtr())
        return awUtil::Error(eNothingToWrite, "Nothing to write to \"%s\": %s", file.c_str(),
                             layers < 1 ? "the picture has no layers" : "the picture has no RGBA composite");
    ilSPMemoryImg& composite = *image;
    m_picture = &picture;
    m_stackX = picture.originX;
    m_stackY = picture.originY;
    m_layerCount = static_cast<std::uint32_t>(layers);
    m_width = static_cast<std::uint32_t>(composite.getWidth());
    m_height = static_cast<std::uint32_t>(composite.getHeight());

    m_xResolution = m_yResolution = 100;
    // Unit 3 is per centimetre and is converted to per inch: 118 becomes 299.72 and is cut to 299.
    // Other units, and values that would not fit the 16-bit whole part in the resource, keep the
    // default of 100 for both axes.
    if (picture.resolutionUnit == 2 || picture.resolutionUnit == 3) {
        const float scale = picture.resolutionUnit == 3 ? kCentimetersPerInch : 1.0f;
        const float x = static_cast<float>(picture.xResolution) * scale;
        const float y = static_cast<float>(picture.yResolution) * scale;
        if (x >= 1.0f && y >= 1.0f && x < 65536.0f && y < 65536.0f) {
            m_xResolution = static_cast<std::int32_t>(x);
            m_yResolution = static_cast<std::int32_t>(y);
        }
    }

    // Cleared so that a stale error number is not reported if fopen fails without setting one.
    errno = 0;
    m_file = std::fopen(file.c_str(), "w+b");
    if (!m_file) {
        m_picture = nullptr;
        return awUtil::Error(eCannotCreate, "Cannot create \"%s\": %s", file.c_str(), std::strerror(errno ? errno : EIO));
    }
    m_ok = true;
    m_errno = 0;
    bool noMemory = false;
    const std::size_t pixels = std::size_t(m_width) * m_height;
    try {
        m_scratch.assign(pixels * 4, 0);
        m_plane.assign(pixels, 0);
        // One entry more than there are layers, because channel records are indexed from 1.
        m_channels.assign(m_layerCount + 1, ChannelRecord{});
        m_rowBuffer.resize(2 * std::size_t(m_width) + 2);
        m_countTable.resize(2 * std::size_t(m_height));
    } catch (const std::bad_alloc&) {
        noMemory = true;
        m_ok = false;
    }
    // The buffer has to outlive the stream, which still uses it in fclose, and setvbuf must come
    // before the first write.
    static thread_local std::vector<char> fileBuffer(1 << 20);
    if (m_ok)
        std::setvbuf(m_file, fileBuffer.data(), _IOFBF, fileBuffer.size());

    if (progress)
        progress->start(awUtil::AsyncTaskProgress::TaskInfo(static_cast<std::int32_t>(m_width),
                                                            static_cast<std::int32_t>(m_height), layers + 1));
    // Cancelling is tested before each large section. The remaining ones are skipped, but the file
    // is still flushed and closed below.
    const auto cancelled = [progress] { return progress && progress->cancelled(); };
    if (m_ok) {
        WriteFileHeader();
        if (progress)
            progress->set(0.05f);
        put32(0); // colour mode data
        WriteImageResources();
        // The layers and the merged image share 0.9 of the progress equally. With three layers,
        // the layers get 0.675 and the merged image 0.225, which together with the header's 0.05
        // reaches 0.95.
        const float layerShare = static_cast<float>(layers) * 0.9f / static_cast<float>(layers + 1);
        if (!cancelled()) {
            WriteLayerInformation(layerShare, progress);
            if (progress && !cancelled())
                progress->set(0.05f + layerShare);
        }
        if (!cancelled()) {
            WriteImageData(composite, 0.9f / static_cast<float>(layers + 1), progress);
            if (progress && !cancelled())
                progress->set(0.95f);
        }
        if (!cancelled()) {
            // Comes last because the lengths are complete only when every layer's channels have
            // been packed.
            BackPatchChannelSizes();
            if (progress && !cancelled())
                progress->set(1.0f);
        }
    }
    m_scratch = {};
    m_plane = {};
    m_picture = nullptr;
    errno = 0;
    // Buffered bytes may reach the disk only now, so a full disk can first show here or in fclose.
    // Both run even after a failure, but only a first failure records its errno.
    if (std::fflush(m_file) != 0 && m_ok) {
        m_errno = errno;
        m_ok = false;
    }
    if (std::fclose(m_file) != 0 && m_ok) {
        m_errno = errno;
        m_ok = false;
    }
    m_file = nullptr;
    // Tested before m_ok, which is false in this case too and would give the wrong message.
    if (noMemory)
        return awUtil::Error(eNoMemory, "Cannot write \"%s\": no memory for a canvas of %u by %u pixels",
                             file.c_str(), m_width, m_height);
    if (!m_ok)
        return awUtil::Error(eWriteFailed, "Could not write \"%s\": %s", file.c_str(),
                             m_errno ? std::strerror(m_errno) : "a section is larger than the format holds");
    // A cancelled save also returns success, but its status is not set to succeeded.
    if (progress && !cancelled())
        progress->setStatus(awUtil::AsyncTaskProgress::eSucceeded);
    return awUtil::Error();
}

bool awPhotoshopFileExporter::WriteFileHeader()
{
    put("8BPS", 4);
    put16(1);
    const std::uint8_t reserved[6] = {0, 0, 0, 0, 0, 0};
    put(reserved, 6);
    put16(3);
    put32(m_height);
    put32(m_width);
    put16(8);
    return put16(3);
}

// Writes a zero length, then the resources, then returns to fill in the length. The two resources
// take 28 and 14 bytes, so the value is 42; the 4 bytes of the length field itself are not
// counted.
bool awPhotoshopFileExporter::WriteImageResources()
{
    const std::int64_t start = tell();
    put32(0);
    put("8BIM", 4);
    put16(1005);
    put16(0);
    put32(16);
    for (std::int32_t resolution : {m_xResolution, m_yResolution}) {
        // A fixed-point number: the whole part in the first 16 bits, a zero fraction in the next.
        put16(static_cast<std::uint16_t>(resolution));
        put16(0);
        put16(1); // pixels per inch
        put16(1); // shown in inches
    }
    put("8BIM", 4);
    put16(1024);
    put16(0);
    put32(2);
    put16(0);
    const std::int64_t end = tell();
    seekTo(start);
    put32(static_cast<std::uint32_t>(end - start - 4));
    return seekTo(end);
}

// All layer records come first, then the channel data of all layers in the same order, as a reader
// matches them by position. The two leading lengths stay zero until the data is written, and also
// when the save is cancelled midway.
bool awPhotoshopFileExporter::WriteLayerInformation(float share, awUtil::AsyncTaskProgress* progress)
{
    const std::int64_t sectionStart = tell();
    put32(0);
    put32(0);
    put16(static_cast<std::uint16_t>(m_layerCount));
    // The count is a signed 16-bit field, so 32767 layers is the most it can hold.
    if (m_layerCount > 0x7FFF) {
        m_ok = false;
        return false;
    }
    for (unsigned int i = 0; i < m_layerCount && m_ok; ++i)
        WriteLayerRecord(i);
    for (unsigned int i = 0; i < m_layerCount && m_ok; ++i) {
        WriteLayerData(i, share / static_cast<float>(m_layerCount), progress);
        // Cancelling is not a failure, so m_ok stays true.
        if (progress && progress->cancelled())
            return true;
    }
    const std::int64_t infoEnd = tell();
    // The section's lengths are 32-bit: a section that would not fit fails the save.
    const std::int64_t infoLength = infoEnd - sectionStart - 8;
    if (!m_ok || infoLength + 8 + 4 > std::int64_t(std::numeric_limits<std::uint32_t>::max())) {
        m_ok = false;
        return false;
    }
    put32(0); // global layer mask info
    const std::int64_t end = tell();
    seekTo(sectionStart);
    // The outer length covers the inner length field and the empty global mask field, 4 bytes
    // each, on top of the layer data.
    put32(static_cast<std::uint32_t>(infoLength + 8));
    put32(static_cast<std::uint32_t>(infoLength));
    return seekTo(end);
}

// Takes a layer index from 0, while m_channels and the fallback name count from 1. Returns the
// record's size in bytes.
std::int64_t awPhotoshopFileExporter::WriteLayerRecord(unsigned int i)
{
    const int index = static_cast<int>(i) + 1;
    const std::int64_t start = tell();
    // The rectangle is top, left, bottom, right: each layer covers the whole canvas, whatever its
    // own bounds.
    put32(0);
    put32(0);
    put32(m_height);
    put32(m_width);
    put16(4);
    ChannelRecord& record = m_channels[index];
    // Remembers where the channel list starts, so that BackPatchChannelSizes can overwrite it.
    // Until then each length is that of an unpacked channel: its pixels plus the 2-byte
    // compression word.
    record.listOffset = tell();
    const std::uint32_t provisional = m_width * m_height + 2;
    for (int c = 0; c < 4; ++c) {
        put16(static_cast<std::uint16_t>(kChannelIds[c]));
        put32(provisional);
        record.lengths[c] = provisional;
    }
    const awPictureLayer& layer = m_picture->layers[i];
    const bool hidden = !layer.visible;
    const bool locked = layer.locked;
    const float opacity = layer.opacity;
    const std::int32_t mode = layer.blendMode;
    put("8BIM", 4);
    put(blendKey(mode), 4);
    // The fraction is cut, not rounded: opacity 0.5 gives 127. Values outside 0 to 1 are clamped.
    put8(static_cast<std::uint8_t>(std::clamp(static_cast<double>(opacity) * 255.0, 0.0, 255.0)));
    put8(0);
    put8(static_cast<std::uint8_t>((hidden ? 0x02 : 0) | (locked ? 0x29 : 0)));
    put8(0);

    // The name: its own length, then zeros until the field is a multiple of four bytes.
    std::string name = layer.name ? layer.name->c_str() : ""; // up to the first NUL, as the engine's names
    if (name.empty()) {
        char fallback[24]; // room for any int
        std::snprintf(fallback, sizeof fallback, "Layer %03d", index);
        name = fallback;
    }
    // The length is stored in one byte.
    if (name.size() > 255)
        name.resize(255);
    // "Layer 001" needs 9 bytes and its length byte, 10 in all, so the field is 12 and two zeros
    // follow the name.
    const std::size_t nameField = (name.size() + 1 + 3) / 4 * 4;
    const std::uint32_t lockBlock = locked ? 16 : 0;
    // Must equal the bytes written from here on: mask length 4, ranges length 4, ranges 40, name,
    // colour label block 20, and 16 for the lock block if present. An unlocked "Layer 001" gives
    // 80. Adding a block below means adding its size here.
    put32(static_cast<std::uint32_t>(4 + 4 + 40 + nameField + 20 + lockBlock));
    put32(0); // no layer mask
    put32(40);
    for (int r = 0; r < 10; ++r)
        put32(0x0000FFFF);
    put8(static_cast<std::uint8_t>(name.size()));
    put(name.data(), name.size());
    const std::uint8_t zeros[4] = {0, 0, 0, 0};
    put(zeros, nameField - 1 - name.size());
    put("8BIMlclr", 8);
    put32(8);
    const std::uint8_t label[8] = {0, static_cast<std::uint8_t>(layer.colorLabel), 0, 0, 0, 0, 0, 0};
    put(label, 8);
    if (locked) {
        put("8BIMlspf", 8);
        put32(4);
        put32(0x80000000u);
    }
    return tell() - start;
}

// Draws one layer, counted from 1, into m_scratch at canvas size. The buffer is cleared first, so
// the previous layer does not show through and a layer without four-channel pixels comes out fully
// transparent.
bool awPhotoshopFileExporter::PopulateCurLayerImage(unsigned int index)
{
    std::fill(m_scratch.begin(), m_scratch.end(), std::uint8_t(0));
    const awPictureLayer& layer = m_picture->layers[index - 1];
    const int ox = layer.offsetX, oy = layer.offsetY;
    ilImage* image = layer.pixels.get();
    if (image && image->getNumChans() == 4) {
        const ilTile b = layer.contentBounds();
        // Content bounds are in the layer's coordinates; the stack origin and layer offset move
        // them onto the canvas. The sums are 64-bit so that extreme offsets cannot overflow.
        std::int64_t x = std::int64_t(b.x) + m_stackX + ox, y = std::int64_t(b.y) + m_stackY + oy;
        std::int64_t sx = b.x, sy = b.y, w = b.nx, h = b.ny;
        // Clipping at the left or bottom edge moves the source start by the same amount: x -10
        // with width 50 becomes x 0, width 40, and a source start 10 further in.
        if (x < 0) {
            sx -= x;
            w += x;
            x = 0;
        }
        if (y < 0) {
            sy -= y;
            h += y;
            y = 0;
        }
        w = std::min<std::int64_t>(w, std::int64_t(m_width) - x);
        h = std::min<std::int64_t>(h, std::int64_t(m_height) - y);
        if (w > 0 && h > 0) {
            // Wraps m_scratch, so copyTile3D writes straight into the buffer that is read below.
            aw::Reference<ilSPMemoryImg> target(new ilSPMemoryImg(
                m_scratch.data(), ilSize(static_cast<int>(m_width), static_cast<int>(m_height), 1, 4), ilUChar,
                ilInterleaved));
            if (target->copyTile3D(static_cast<int>(x), static_cast<int>(y), 0, static_cast<int>(w),
                                   static_cast<int>(h), 1, image, static_cast<int>(sx), static_cast<int>(sy),
                                   0) != ilStatusOK)
                return m_ok = false; // a page lost from the swap file is never saved as the user's pixels
        }
    }
    std::uint8_t* p = m_scratch.data();
    for (std::size_t n = m_scratch.size() / 4; n--; p += 4) {
        const std::uint8_t alpha = p[3];
        if (alpha == 255)
            continue;
        // Colour under fully transparent pixels is cleared even when un-premultiplying is off.
        if (alpha == 0) {
            p[0] = p[1] = p[2] = 0;
            continue;
        }
        if (!m_unPremultiply)
            continue;
        // Colour 64 at alpha 128 becomes 128. The limit of 255 catches colours larger than their
        // alpha.
        const float scale = 255.0f / static_cast<float>(alpha);
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<std::uint8_t>(std::min(255.0f, std::trunc(static_cast<float>(p[c]) * scale + 0.5f)));
    }
    return true;
}

void awPhotoshopFileExporter::FillPlane(const std::uint8_t* pixels, int channel, float share,
                                        awUtil::AsyncTaskProgress* progress)
{
    const std::size_t rowPixels = m_width;
    for (std::uint32_t r = 0; r < m_height; ++r) {
        // The source has its bottom row first and PSD its top row first: with a height of 3, plane
        // row 0 is read from source row 2.
        const std::uint8_t* src = pixels + (std::size_t(m_height - 1 - r) * rowPixels) * 4 + channel;
        std::uint8_t* dst = m_plane.data() + std::size_t(r) * rowPixels;
        for (std::size_t x = 0; x < rowPixels; ++x)
            dst[x] = src[4 * x];
        if (progress)
            progress->set(progress->get() + share / static_cast<float>(m_height));
    }
}

// Sends the four channels of one layer through m_plane and keeps their real lengths in m_channels
// for the final patch. Returns the bytes written, or -1 with m_ok cleared. On cancel the channels
// not reached keep their provisional lengths.
std::int64_t awPhotoshopFileExporter::WriteLayerData(unsigned int i, float share, awUtil::AsyncTaskProgress* progress)
{
    if (!PopulateCurLayerImage(i + 1))
        return -1;
    std::int64_t total = 0;
    ChannelRecord& record = m_channels[i + 1];
    for (int c = 0; c < 4 && m_ok; ++c) {
        FillPlane(m_scratch.data(), kChannelBytes[c], share / 4.0f, progress);
        const std::int64_t written = WriteChannelData(m_width, m_plane.data(), m_height, m_file);
        if (written < 0 || written > std::int64_t(std::numeric_limits<std::uint32_t>::max()))
            return m_ok = false, -1;
        record.lengths[c] = static_cast<std::uint32_t>(written);
        total += written;
        if (progress && progress->cancelled())
            break;
    }
    return total;
}

// If packing gives up without a write error, the file position is back at the start and the
// channel is stored raw under compression word 0. After a write error the puts do nothing and -1
// is returned.
std::int64_t awPhotoshopFileExporter::WriteChannelData(std::uint32_t width, const std::uint8_t* plane,
                                                       std::uint32_t height, std::FILE* file)
{
    const std::int64_t packed = WritePackBitsChannel(width, plane, height, file, true);
    if (packed > 0)
        return packed;
    put16(0);
    put(plane, std::size_t(width) * height);
    return m_ok ? std::int64_t(width) * height + 2 : -1;
}

// Splits the row into stretches of equal bytes and feeds them to a small state machine. A literal
// is a count byte, one less than its length, followed by the bytes; a run is a header and one
// byte. The state tells whether the next stretch can extend the last literal, must start something
// new, or may fold a short run back into the literal before it.
int awPhotoshopFileExporter::PackRow(const std::uint8_t* row, std::uint32_t width, std::uint8_t* out,
                                     std::size_t room)
{
    enum State { kBase, kRun, kLiteral, kLiteralRun } state = kBase;
    std::size_t o = 0;
    std::size_t literal = 0;                              // the count byte of the last literal
    std::size_t lastRun = std::numeric_limits<std::size_t>::max(); // the header of the last run
    std::uint32_t x = 0;
    while (x < width) {
        const std::uint8_t b = row[x];
        std::uint32_t n = 1;
        while (x + n < width && row[x + n] == b)
            ++n;
        x += n;
        const auto emitRun = [&] {
            const std::uint32_t take = std::min<std::uint32_t>(n, 128);
            lastRun = o;
            // A run of 3 gets header 254 and the longest, 128, gets 129. What is left of a longer
            // stretch stays in n for the next turn of the loop.
            out[o++] = static_cast<std::uint8_t>(257 - take);
            out[o++] = b;
            n -= take;
        };
        while (n > 0) {
            // No step of the loop writes more than two bytes.
            if (room - o < 2)
                return -1;
            if (state == kBase || state == kRun) {
                if (n > 1) {
                    state = kRun;
                    emitRun();
                } else {
                    literal = o;
                    out[o++] = 0;
                    out[o++] = b;
                    state = kLiteral;
                    n = 0;
                }
            } else if (state == kLiteral) {
                if (n > 1) {
                    state = kLiteralRun;
                    emitRun();
                } else {
                    out[literal] = static_cast<std::uint8_t>(out[literal] + 1);
                    out[o++] = b;
                    // A count of 127 means 128 bytes, the most a literal can hold, so the next
                    // byte needs a new header.
                    if (out[literal] == 127)
                        state = kBase;
                    n = 0;
                }
            } else {
                // A run of two right after the literal costs as much inside it: fold it in. Only
                // a run that directly follows the literal's bytes may be folded.
                if (n == 1 && lastRun == literal + out[literal] + 2 && out[lastRun] == 0xFF && out[literal] < 126) {
                    out[literal] = static_cast<std::uint8_t>(out[literal] + 2);
                    out[lastRun] = out[lastRun + 1];
                    state = out[literal] == 127 ? kBase : kLiteral;
                } else {
                    state = kRun;
                }
            }
        }
    }
    return static_cast<int>(o);
}

std::int64_t awPhotoshopFileExporter::WritePackBitsChannel(std::uint32_t width, const std::uint8_t* plane,
                                                           std::uint32_t rows, std::FILE* file,
                                                           bool writeCompressionWord, std::int64_t countTableOffset)
{
    std::FILE* const saved = m_file;
    // The put and seek helpers work on m_file, so it is switched to the given file and must be
    // restored on every way out.
    m_file = file;
    const std::int64_t start = tell();
    std::int64_t counted = 0;
    try {
        m_rowBuffer.resize(2 * std::size_t(width) + 2);
        m_countTable.resize(2 * std::size_t(rows));
    } catch (const std::bad_alloc&) {
        m_file = saved;
        return -1;
    }
    if (writeCompressionWord) {
        put16(1);
        counted += 2;
    }
    std::int64_t tablePos = countTableOffset;
    // Without a given offset, zeros reserve the table in front of the rows. A table at a given
    // offset was reserved by the caller and is not part of the returned count.
    if (tablePos < 0) {
        tablePos = tell();
        std::fill(m_countTable.begin(), m_countTable.end(), std::uint8_t(0));
        put(m_countTable.data(), m_countTable.size());
        counted += std::int64_t(m_countTable.size());
    }
    for (std::uint32_t r = 0; r < rows && m_ok; ++r) {
        int length = PackRow(plane + std::size_t(r) * width, width, m_rowBuffer.data(), m_rowBuffer.size());
        if (length < 0 || (length % 2 && std::size_t(length) + 1 > m_rowBuffer.size())) {
            // Going back to the start lets WriteChannelData overwrite the partial output with raw
            // data.
            seekTo(start);
            m_file = saved;
            return -1;
        }
        // The padding byte is included in the row's count, so a reader skips it correctly: 5
        // packed bytes are stored and counted as 6.
        if (length % 2)
            m_rowBuffer[std::size_t(length++)] = 0x80; // no-operation: rows stay even
        m_countTable[2 * r] = static_cast<std::uint8_t>(length >> 8);
        m_countTable[2 * r + 1] = static_cast<std::uint8_t>(length);
        put(m_rowBuffer.data(), std::size_t(length));
        counted += length;
    }
    const std::int64_t end = tell();
    // The real counts replace the zeros, then the position returns to the end so that the next
    // channel follows the rows.
    seekTo(tablePos);
    put(m_countTable.data(), m_countTable.size());
    seekTo(end);
    m_file = saved;
    return m_ok ? counted : -1;
}

// Unlike layer channels, the merged image has one compression word for all channels, then the
// three count tables together, then the rows. Only red, green and blue are written, with the
// composite's values as they are.
bool awPhotoshopFileExporter::WriteImageData(ilSPMemoryImg& composite, float share,
                                             awUtil::AsyncTaskProgress* progress)
{
    const auto* pixels = static_cast<const std::uint8_t*>(composite.getDataPtr());
    put16(1);
    std::int64_t tablePos = tell();
    std::fill(m_countTable.begin(), m_countTable.end(), std::uint8_t(0));
    for (int c = 0; c < 3; ++c)
        put(m_countTable.data(), m_countTable.size());
    for (int c = 0; c < 3 && m_ok; ++c) {
        FillPlane(pixels, c, share / 3.0f, progress);
        // There is no raw fallback here, since the compression word already written applies to all
        // three channels.
        if (WritePackBitsChannel(m_width, m_plane.data(), m_height, m_file, false, tablePos) < 0)
            return m_ok = false;
        // Moves to the next channel's table, two bytes for each row.
        tablePos += std::int64_t(m_height) * 2;
        if (progress && progress->cancelled())
            break;
    }
    return m_ok;
}

// Rewrites each layer's channel list in place with the real lengths, starting at 1 because entry 0
// belongs to no layer. The ids are written again only to step over them; each list stays at four
// entries of six bytes. It then returns to the end of the file.
bool awPhotoshopFileExporter::BackPatchChannelSizes()
{
    const std::int64_t end = tell();
    for (std::size_t i = 1; i < m_channels.size() && m_ok; ++i) {
        seekTo(m_channels[i].listOffset);
        for (int c = 0; c < 4; ++c) {
            put16(static_cast<std::uint16_t>(kChannelIds[c]));
            put32(m_channels[i].lengths[c]);
        }
    }
    return seekTo(end);
}
