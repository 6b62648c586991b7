/*
 * Reads tiled images out of nested chunk files and hands them out one row at a time from the top;
 * the write half builds such files tile by tile. ILopenRead parses up to the CIMG form,
 * ILgetheader reads chunks up to TBHD, and the first ILreadline enters the TBMP group. From there
 * iffAssembleBand gathers RGBA tiles until the current row is covered, and ILreadline copies rows
 * from the band buffer they were decoded into. Tiles that start lower down wait in a pending list,
 * so file order need not match row order. The chunk position, mode bits, pending list and band
 * buffer all live in the ILfile, and failures leave their code in flerrno.
 */
#include "ILImageFile.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr std::uint32_t kIffCimg = FLid("CIMG");
constexpr std::uint32_t kIffTbmp = FLid("TBMP");

// The casts to unsigned come before the shifts, so a first byte of 0x80 or more is not shifted
// into the sign bit of an int.
std::uint32_t iffBig32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
std::uint16_t iffBig16(const std::uint8_t* p) { return std::uint16_t((p[0] << 8) | p[1]); }
void iffPut32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}
// Keeps just the low 16 bits of the value; anything above them is dropped without an error.
void iffPut16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v >> 8);
    p[1] = std::uint8_t(v);
}

// Stores the code and also returns it, so a caller can record and report a failure in one return
// statement.
int iffFail(int code)
{
    flerrno = code;
    return code;
}

// Steers FLparse towards the image form. A group of another type answers 0, so the parse descends
// and looks inside it, while FL_STOP leaves the file positioned at the form that was found.
int iffFindImageForm(FLfile* file, std::uint32_t id, std::uint32_t type)
{
    (void)file;
    if (type != kIffCimg)
        return 0;
    int align = 0;
    const std::uint32_t flags = FLclassify(id, &align, nullptr);
    if (!(flags & FL_K_FORM))
        return FL_END;
    // A form with 2-byte alignment is refused, which fails the parse instead of continuing the
    // search.
    if (align < 4)
        return IL_OPENFAILED;
    return FL_STOP;
}

// Catalogues and lists holding an image form are searched too: the chunk callback sees them.
int iffFindImageChunk(FLfile* file, std::uint32_t id, std::uint32_t sizeOrType)
{
    int align = 0;
    const std::uint32_t flags = FLclassify(id, &align, nullptr);
    if ((flags & FL_K_GROUP) && !(flags & (FL_K_FORM | FL_K_PROP)))
        return iffFindImageForm(file, id, sizeOrType);
    return 0;
}

// Splits an FLDS chunk into records of type, length and data, with the data padded to four bytes.
// A length of 5 therefore advances by 8 + 8 = 16 bytes. A zero type or length, or a length beyond
// the remaining bytes, ends the walk and keeps the fields read so far; a repeated type replaces
// the earlier data.
void iffReadFields(ILfile* image, const std::uint8_t* data, std::int64_t size)
{
    std::int64_t at = 0;
    while (size - at >= 8) {
        const std::uint32_t type = iffBig32(data + at);
        const std::uint32_t length = iffBig32(data + at + 4);
        if (type == 0 || length == 0 || std::int64_t(length) > size - at - 8)
            break;
        image->fields[type].assign(data + at + 8, data + at + 8 + length);
        // If the last record lacks its padding, this moves past the end; the signed difference in
        // the loop condition then turns negative and the loop stops.
        at += 8 + ((std::int64_t(length) + 3) & ~std::int64_t(3));
    }
}

// Must pass before any buffer is sized from the header. The sides are checked one by one and then
// as a product, computed in 64 bits so that it cannot overflow an int.
bool iffHeaderValid(const ILheader& h)
{
    if (h.width < 1 || h.height < 1 || h.width > kILMaxSide || h.height > kILMaxSide ||
        std::int64_t(h.width) * h.height > kILMaxPixels)
        return false;
    // The field holds the byte count less one, so 0 and 1 stand for one and two bytes per channel.
    return h.bytesPerChannelMinus1 <= 1;
}

// The stride is counted in pixels and starts as the full image width. Code working on a buffer
// that holds one tile alone must replace it with the tile's width, as iffDecodeTile and
// ILwritetile do.
ILtilegeometry iffGeometry(const ILfile* image, int width, int height)
{
    ILtilegeometry g;
    g.width = width;
    g.height = height;
    g.stride = image->header.width;
    g.channelMask = image->channelMask;
    g.bytesPerChannel = image->fileBytesPerChannel;
    return g;
}

// Derives the layout values from the header, so the header has to be in place first. The channel
// count is the number of bits set in the mask: 0x0F gives 4. A delivered row takes four bytes per
// pixel whatever the file stores, so a width of 100 gives 400 bytes.
void iffInitIo(ILfile* image)
{
    image->channelMask = ILchannelmask(image->header.flags);
    image->channelCount = flbitset[image->channelMask];
    image->fileBytesPerChannel = image->header.bytesPerChannelMinus1 + 1;
    image->rowLength = std::int64_t(image->header.width) * 4;
}

// Makes room for `rows` rows in the band buffer, keeping the rows it holds; new rows are zero.
bool iffGrowBand(ILfile* image, std::int32_t rows)
{
    // The buffer is not shrunk here; heldRows stays at the largest height asked for since the
    // tiles were started.
    if (rows <= image->heldRows)
        return true;
    try {
        image->band.resize(std::size_t(rows) * std::size_t(image->rowLength), 0);
    } catch (const std::bad_alloc&) {
        flerrno = FL_NOMEMORY;
        return false;
    }
    image->heldRows = rows;
    return true;
}

// Decodes a colour tile and copies its rows from the current row down into the band buffer.
int iffDecodeTile(ILfile* image, const ILfile::PendingTile& tile, const std::uint8_t* data, std::int64_t length)
{
    ILunpacker unpack = nullptr;
    if (!ILfindcompressor(image->header.compression, nullptr, nullptr, &unpack))
        return iffFail(IL_NOUNPACKER);
    // Tile corners are inclusive, hence the + 1: x1 = 0 and x2 = 63 make 64 columns.
    const int w = tile.x2 - tile.x1 + 1;
    const int h = tile.y2 - tile.y1 + 1;
    std::vector<std::uint8_t> pixels;
    try {
        pixels.assign(std::size_t(w) * std::size_t(h) * 4, 0);
    } catch (const std::bad_alloc&) {
        return iffFail(FL_NOMEMORY);
    }
    ILtilegeometry g = iffGeometry(image, w, h);
    g.stride = w;
    if (unpack(data, length, pixels.data(), g) == 0)
        return flerrno ? flerrno : iffFail(IL_BADTILE);
    ConvertABGRtoBGRA(pixels.data(), g);
    ILfill(pixels.data(), w, h, w, image->header.flags);
    // A tile may begin above the band, and those rows have already been handed out. With bandTop
    // 64 and a tile on rows 32 to 95, copying starts at row 64, which is row 32 of the decoded
    // pixels, and the band needs 95 - 64 + 1 = 32 rows.
    const std::int32_t first = std::max(tile.y1, image->bandTop);
    if (!iffGrowBand(image, tile.y2 - image->bandTop + 1))
        return flerrno;
    for (std::int32_t y = first; y <= tile.y2; ++y)
        std::memcpy(image->band.data() + std::int64_t(y - image->bandTop) * image->rowLength + std::int64_t(tile.x1) * 4,
                    pixels.data() + std::int64_t(y - tile.y1) * w * 4, std::size_t(w) * 4);
    return 0;
}

// Decodes a tile that was met before its rows were needed. An offset of zero or more means that
// only the place in the file was noted; otherwise the record carries the packed bytes itself.
int iffDecodePending(ILfile* image, ILfile::PendingTile& tile)
{
    int result;
    if (tile.dataOffset >= 0) {
        // Read the tile again from where it was seen, then come back: the chunk state depends
        // only on the file position.
        const std::int64_t back = image->offset;
        std::vector<std::uint8_t> data;
        try {
            data.resize(std::size_t(tile.length));
        } catch (const std::bad_alloc&) {
            return iffFail(FL_NOMEMORY);
        }
        if (FLseek(image, tile.dataOffset, 0) != 0 || FLread(image, data.data(), tile.length) != tile.length)
            return iffFail(image->isStream ? FL_SHORTSTREAM : FL_SHORTFILE);
        result = iffDecodeTile(image, tile, data.data(), tile.length);
        // The position is restored before the decoding result is returned, so a tile that fails to
        // decode still leaves the chunk reading where it was.
        if (FLseek(image, back, 0) != 0)
            return flerrno;
    } else {
        result = iffDecodeTile(image, tile, tile.data.data(), std::int64_t(tile.data.size()));
        // The packed bytes are no longer needed once the pixels are in the band, though the record
        // stays listed until its last row has passed.
        tile.data.clear();
        tile.data.shrink_to_fit();
    }
    tile.decoded = true;
    return result;
}

// Runs once, before the first band. It skips plain chunks until a group appears, and that group
// must be TBMP; another group or the end of the level means there are no tiles. The header is
// validated here because ILgetheader returns it unchecked.
int iffStartTiles(ILfile* image)
{
    if (!ILgetheader(image))
        return flerrno;
    if (!iffHeaderValid(image->header))
        return iffFail(FL_BADSIZE);
    for (;;) {
        std::uint32_t id = 0, size = 0;
        const int r = FLbgnget(image, &id, &size);
        if (r == FL_GROUP) {
            if (image->current->type != kIffTbmp)
                return iffFail(IL_NOTILES);
            if (!FLnewcontext(image))
                return flerrno;
            break;
        }
        if (r == 0) {
            if (const int e = FLendget(image))
                return e;
            continue;
        }
        return r == FL_END ? iffFail(IL_NOTILES) : r;
    }
    iffInitIo(image);
    // Remembered so that ILreadline knows how many levels to close after the last row.
    image->tbmpDepth = image->current->depth;
    image->mode |= IL_MODE_TILES;
    image->pending.clear();
    image->band.clear();
    image->heldRows = image->bandTop = image->bandHeight = image->bandIndex = 0;
    return 0;
}

// Finds the tiles that cross the row bandTop and makes a band as high as the shortest of them
// reaches. For a width of 100, take a tile 64 wide on rows 0 to 63 and one 36 wide on rows 0 to
// 31: the widths add up to 100, the band is 32 rows high and the buffer holds 64. The next band
// starts at row 32, counts the first tile again for 64 columns and reads on for the other 36.
int iffAssembleBand(ILfile* image)
{
    const std::int32_t row = image->bandTop;
    const std::int32_t width = image->header.width;
    // Colour is covered from the start when the file has none.
    std::int64_t covered = (image->header.flags & IL_BLACK) ? width : 0;
    std::int32_t minLeft = image->header.height - row;
    std::int32_t maxLeft = 0;
    bool anyTile = false;
    auto take = [&](const ILfile::PendingTile& tile) {
        // Coverage is a sum of widths, not a map of columns, so it relies on the tiles that cross
        // a row not overlapping.
        covered += tile.x2 - tile.x1 + 1;
        const std::int32_t left = tile.y2 - row + 1;
        minLeft = anyTile ? std::min(minLeft, left) : left;
        maxLeft = std::max(maxLeft, left);
        anyTile = true;
    };
    // Tiles kept from earlier bands are settled first: those that ended above the row are dropped,
    // those that cross it count towards the width, and those further down keep waiting.
    for (auto it = image->pending.begin(); it != image->pending.end();) {
        if (it->y2 < row) {
            it = image->pending.erase(it);
            continue;
        }
        if (it->y1 <= row) {
            // A tile is decoded once, with all its remaining rows, so in later bands it only has
            // to be counted.
            if (!it->decoded)
                if (const int e = iffDecodePending(image, *it))
                    return e;
            take(*it);
        }
        ++it;
    }
    while (covered < width) {
        std::uint32_t id = 0, size = 0;
        const int r = FLbgnget(image, &id, &size);
        if (r == FL_END)
            return iffFail(IL_NOMOREROWS);
        if (r != 0 && r != FL_GROUP)
            return r;
        if (r != 0 || id != FLid("RGBA") || (size & FL_SIZE_SPECIAL)) {
            // Depth tiles and anything else are not delivered.
            if (const int e = FLendget(image))
                return e;
            continue;
        }
        std::uint8_t box[8];
        // The size check also keeps the packed length, size - 8, from going negative.
        if (size < 8 || FLget(image, box, 8) != 8)
            return iffFail(IL_BADTILE);
        ILfile::PendingTile tile;
        tile.x1 = iffBig16(box);
        tile.y1 = iffBig16(box + 2);
        tile.x2 = iffBig16(box + 4);
        tile.y2 = iffBig16(box + 6);
        // These bounds protect the copy in iffDecodeTile, which places rows and columns from the
        // corners without checking them again.
        if (tile.x1 > tile.x2 || tile.y1 > tile.y2 || tile.x2 >= width || tile.y2 >= image->header.height)
            return iffFail(IL_BADTILE);
        tile.length = std::int64_t(size) - 8;
        // Its rows have already been delivered, so the tile is skipped without being decoded.
        if (tile.y2 < row) {
            if (const int e = FLendget(image))
                return e;
            continue;
        }
        if (tile.y1 <= row) {
            const void* data = FLsget(image, tile.length);
            if (!data)
                return flerrno ? flerrno : iffFail(IL_BADTILE);
            if (const int e = iffDecodeTile(image, tile, static_cast<const std::uint8_t*>(data), tile.length))
                return e;
            tile.decoded = true;
            // Counted before the move below hands the record over to the list.
            take(tile);
            image->pending.push_back(std::move(tile));
        } else if (image->seekable) {
            // On a seekable file it is enough to note where the packed data starts;
            // iffDecodePending reads it when the band gets there.
            tile.dataOffset = image->offset;
            image->pending.push_back(std::move(tile));
        } else {
            const void* data = FLsget(image, tile.length);
            if (!data)
                return flerrno ? flerrno : iffFail(IL_BADTILE);
            // A stream cannot go back, so the packed bytes are copied into the record before the
            // chunk is ended.
            tile.data.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + tile.length);
            image->pending.push_back(std::move(tile));
        }
        if (const int e = FLendget(image))
            return e;
    }
    if (!anyTile) {
        // Nothing to decode (no colour data): hand out zero rows a few at a time.
        minLeft = std::min<std::int32_t>(minLeft, 64);
        maxLeft = minLeft;
    }
    // The buffer must reach the end of the tallest tile, not just of the band, because rows below
    // the band are kept for the next one.
    if (!iffGrowBand(image, maxLeft))
        return flerrno;
    image->bandHeight = minLeft;
    image->bandIndex = 0;
    return 0;
}

} // namespace

ILfile* ILopenRead(const char* path)
{
    auto* image = new (std::nothrow) ILfile;
    if (!image) {
        flerrno = FL_NOMEMORY;
        return nullptr;
    }
    flerrno = 0;
    // On failure FLopenReadInto has already deleted the record, so it must not be freed or touched
    // here.
    if (!FLopenReadInto(image, path))
        return nullptr;
    image->mode = 0;
    FLsetform(image, iffFindImageForm);
    FLsetchunk(image, iffFindImageChunk);
    int r = FLparse(image);
    // The refused header is pushed back and the parse tried once more. If it is refused again the
    // file still counts as opened, so a successful open does not prove that an image form was
    // found.
    if (r == FL_NOTCHUNKFILE || r == FL_BADSIZE) {
        FLunread(image, image->lastHeader, image->lastHeaderLength);
        r = FLparse(image);
        if (r == FL_NOTCHUNKFILE || r == FL_BADSIZE)
            r = FL_STOP;
    }
    if (r != FL_STOP) {
        // A parse that ran to its end without any error gives the plain IL_NOTIMAGE. The code is
        // chosen before FLclose and stored after it, so whatever closing does to flerrno, the
        // caller sees this value.
        const int code = (r != 0 || flerrno != 0) ? IL_NOTIMAGE_ERR : IL_NOTIMAGE;
        FLclose(image);
        flerrno = code;
        return nullptr;
    }
    image->mode = IL_MODE_READ;
    return image;
}

int ILclose(ILfile* image) { return FLclose(image); }

// Reads the header on the first call and returns the stored copy afterwards. The pointer refers
// into the image, so it is valid only while the image is open. Width and height are not
// range-checked here; ILgetsize and iffStartTiles do that.
const ILheader* ILgetheader(ILfile* image)
{
    if (!image)
        return nullptr;
    if (image->mode & IL_MODE_HEADER)
        return &image->header;
    if (!(image->mode & IL_MODE_READ))
        return nullptr;
    std::uint32_t lastId = 0;
    for (;;) {
        std::uint32_t id = 0, size = 0;
        const int r = FLbgnget(image, &id, &size);
        if (r != 0) {
            if (r == FL_GROUP || r == FL_END) {
                if (flerrno == 0)
                    flerrno = lastId == FLid("TBHD") ? IL_NOHEADER_TBHD : IL_NOHEADER;
            }
            return nullptr;
        }
        lastId = id;
        if (id == FLid("FVER") && size >= 4) {
            std::uint8_t v[4];
            if (FLget(image, v, 4) == 4)
                image->version = iffBig32(v);
        } else if (id == FLid("TBHD")) {
            // A longer header would overrun the buffer and is refused. A shorter one is accepted,
            // with the missing fields read as zero: 24 bytes still supply the compression and
            // leave the last two fields at 0.
            if (size & FL_SIZE_SPECIAL || std::int64_t(size) > kILHeaderBytes) {
                flerrno = FL_BADSIZE;
                return nullptr;
            }
            std::uint8_t raw[kILHeaderBytes] = {};
            if (FLget(image, raw, size) != std::int64_t(size))
                return nullptr;
            ILheader& h = image->header;
            h.width = std::int32_t(iffBig32(raw));
            h.height = std::int32_t(iffBig32(raw + 4));
            h.unused8 = iffBig16(raw + 8);
            h.unused10 = iffBig16(raw + 10);
            h.flags = iffBig32(raw + 12);
            h.bytesPerChannelMinus1 = iffBig16(raw + 16);
            h.unused18 = iffBig16(raw + 18);
            h.compression = iffBig32(raw + 20);
            h.unused24 = iffBig32(raw + 24);
            h.unused28 = iffBig32(raw + 28);
            image->mode |= IL_MODE_HEADER;
            if (FLendget(image) != 0)
                return nullptr;
            // An FLDS chunk may follow directly; anything else stays begun for the tile search.
            if (FLbgnget(image, &id, &size) == 0 && id == FLid("FLDS") && !(size & FL_SIZE_SPECIAL)) {
                if (const void* data = FLsget(image, size))
                    iffReadFields(image, static_cast<const std::uint8_t*>(data), size);
                FLendget(image);
            }
            // FLDS is optional, so a code left behind while looking for it must not make a good
            // header look like a failure.
            flerrno = 0;
            return &image->header;
        }
        if (FLendget(image) != 0)
            return nullptr;
    }
}

// Either pointer may be null if the caller does not want that value. Nothing is stored unless the
// header passes the range checks.
int ILgetsize(ILfile* image, int* width, int* height)
{
    const ILheader* h = ILgetheader(image);
    if (!h)
        return flerrno ? flerrno : IL_NOHEADER;
    if (!iffHeaderValid(*h))
        return iffFail(FL_BADSIZE);
    if (width)
        *width = h->width;
    if (height)
        *height = h->height;
    return 0;
}

int ILctrl(ILfile* image, std::uint32_t bits, bool on)
{
    // Only the upper 16 bits are the caller's; the reader keeps no optional output modes.
    bits &= 0xFFFF0000u;
    if (on)
        image->mode |= bits;
    else
        image->mode &= ~bits;
    return 0;
}

// Rows are delivered with one byte per channel, so no other depth can be chosen, even for files
// that store two.
int ILsetbpp(ILfile* image, int bytes)
{
    (void)image;
    return bytes == 1 ? 0 : iffFail(IL_NOUNPACKER);
}

// Copies the next row, four bytes per pixel, so the caller's buffer needs width * 4 bytes. Depth
// output is not available: a non-null depthRow is refused. After the last row, further calls
// answer IL_NOMOREROWS.
int ILreadline(ILfile* image, std::uint8_t* row, std::uint8_t* depthRow)
{
    if (!image || !(image->mode & IL_MODE_READ) || depthRow)
        return iffFail(IL_NOMOREROWS);
    if (image->mode & IL_MODE_DONE)
        return iffFail(IL_NOMOREROWS);
    if (!(image->mode & IL_MODE_TILES))
        if (const int e = iffStartTiles(image))
            return e;
    if (image->bandIndex >= image->bandHeight)
        if (const int e = iffAssembleBand(image))
            return e;
    std::memcpy(row, image->band.data() + std::int64_t(image->bandIndex) * image->rowLength, std::size_t(image->rowLength));
    // With 64 rows held and a band of 32, the lower 32 rows move to the top once the band is used
    // up, and bandTop goes up by 32.
    if (++image->bandIndex == image->bandHeight) {
        // Rows of taller tiles move to the top of the buffer for the next band.
        const std::int32_t keep = image->heldRows - image->bandHeight;
        std::memmove(image->band.data(), image->band.data() + std::int64_t(image->bandHeight) * image->rowLength,
                     std::size_t(keep) * std::size_t(image->rowLength));
        // iffGrowBand zeroes only rows it adds, so the reused ones have to be cleared here, or old
        // pixels could show through.
        std::fill(image->band.begin() + std::int64_t(keep) * image->rowLength, image->band.end(), 0);
        image->bandTop += image->bandHeight;
        image->bandHeight = image->bandIndex = 0;
        if (image->bandTop >= image->header.height) {
            image->mode |= IL_MODE_DONE;
            // Closes the TBMP level and anything still open inside it, but not the root. An error
            // here just ends the loop, since the last row has already been delivered.
            while (image->current->depth >= image->tbmpDepth && image->current != &image->root)
                if (FLendrgroup(image) != 0)
                    break;
        }
    }
    return 0;
}

// Writes the version and the header, then returns with the CIMG form and the TBMP form inside it
// both open, ready for ILwritetile. The caller's header is stored as given, without a range check.
ILfile* ILopenWrite(const char* path, const ILheader& header)
{
    auto* image = new (std::nothrow) ILfile;
    if (!image) {
        flerrno = FL_NOMEMORY;
        return nullptr;
    }
    if (!FLopenWriteInto(image, path))
        return nullptr;
    image->header = header;
    image->mode = IL_MODE_WRITE | IL_MODE_HEADER;
    iffInitIo(image);
    // These offsets mirror the ones ILgetheader reads, so a change to the layout has to be made in
    // both places.
    std::uint8_t raw[kILHeaderBytes] = {};
    iffPut32(raw, std::uint32_t(header.width));
    iffPut32(raw + 4, std::uint32_t(header.height));
    iffPut16(raw + 8, header.unused8);
    iffPut16(raw + 10, header.unused10);
    iffPut32(raw + 12, header.flags);
    iffPut16(raw + 16, header.bytesPerChannelMinus1);
    iffPut16(raw + 18, header.unused18);
    iffPut32(raw + 20, header.compression);
    iffPut32(raw + 24, header.unused24);
    iffPut32(raw + 28, header.unused28);
    std::uint8_t version[4];
    iffPut32(version, image->version);
    if (FLbgnwgroup(image, FLid("FOR4"), kIffCimg, 0) || FLbgnput(image, FLid("FVER"), 4) || FLput(image, version, 4) != 4 ||
        FLendput(image) || FLbgnput(image, FLid("TBHD"), kILHeaderBytes) || FLput(image, raw, kILHeaderBytes) != kILHeaderBytes ||
        FLendput(image) || FLbgnwgroup(image, FLid("FOR4"), kIffTbmp, 0)) {
        FLclose(image);
        return nullptr;
    }
    image->mode |= IL_MODE_TILES;
    return image;
}

// Packs one tile and appends it as an RGBA chunk. The corners are inclusive and the pixels are
// expected without gaps between rows. Only the order of the corners is checked, so the caller
// keeps them inside the image: the reader refuses a tile that reaches past its edges.
int ILwritetile(ILfile* image, int x1, int y1, int x2, int y2, const std::uint8_t* bgra)
{
    if (!image || !(image->mode & IL_MODE_WRITE) || x1 > x2 || y1 > y2)
        return iffFail(IL_BADTILE);
    ILpacker pack = nullptr;
    if (!ILfindcompressor(image->header.compression, nullptr, &pack, nullptr))
        return iffFail(IL_NOUNPACKER);
    ILtilegeometry g = iffGeometry(image, x2 - x1 + 1, y2 - y1 + 1);
    g.stride = g.width;
    // The conversion works in place, so it is given a copy and the caller's pixels stay unchanged.
    std::vector<std::uint8_t> abgr(bgra, bgra + std::size_t(g.width) * std::size_t(g.height) * 4);
    ConvertBGRAtoABGR(abgr.data(), g);
    const std::vector<std::uint8_t> data = pack(abgr.data(), g);
    std::uint8_t box[8];
    iffPut16(box, std::uint32_t(x1));
    iffPut16(box + 2, std::uint32_t(y1));
    iffPut16(box + 4, std::uint32_t(x2));
    iffPut16(box + 6, std::uint32_t(y2));
    // The chunk size counts the 8 bytes of corners ahead of the packed data, the same 8 that
    // iffAssembleBand subtracts again.
    if (FLbgnput(image, FLid("RGBA"), std::uint32_t(8 + data.size())) || FLput(image, box, 8) != 8 ||
        FLput(image, data.data(), std::int64_t(data.size())) != std::int64_t(data.size()) || FLendput(image))
        return flerrno ? flerrno : iffFail(FL_SYSTEM);
    return 0;
}
