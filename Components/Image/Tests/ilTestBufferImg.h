/*
 * Every tile call runs resetCheck first, so the pixel vector matches the current size and type
 * before anyone touches it. It then builds one ilConverter over the vector and another over the
 * caller's buffer or a constant, and assigning one to the other moves the pixels. The side that is
 * assigned to receives the data, so reading and writing differ mainly in direction. Writes end by
 * marking the data altered, while a changed attribute leads back through reset, which rebuilds the
 * derived settings and resizes the vector.
 */
#pragma once
// A small concrete image for the tests: all pixels in one vector in the image's own type and
// order, transfers through ilConverter in the way the memory images do it. Test-only.

#include "ilConverter.h"
#include "ilSIDImage.h"

#include <cstdint>
#include <vector>

class ilTestBufferImg : public ilSIDImage {
public:
    static inline const ilClassList classList = {"ilTestBufferImg", &ilImage::classList};
    static inline int sLive = 0; // images alive, to see destruction through reference counts

    ilTestBufferImg(int nx, int ny, int channels, ilType type = ilUChar, ilOrder order = ilInterleaved, int nz = 1)
    {
        ++sLive;
        m_allowed |= ilAttrType | ilAttrOrder | ilAttrPageSize | ilAttrXsize | ilAttrYsize | ilAttrChannels |
                     ilAttrZsize | ilAttrCoordSpace | ilAttrColorModel;
        // Only the attributes are set here; the pixel vector stays empty until a reset sizes it.
        m_size = ilSize(nx, ny, nz, channels);
        m_dataType = type;
        m_order = order;
        m_classNum = 1;
        m_maxInputs = 1;
        m_coordSpace = ilLowerLeftOrigin;
        initColorModel(0);
        initMinMax(0);
        // One page spans the whole image, and reset keeps it that way after a size change.
        initPageSize(nx, ny, nz);
    }
    ~ilTestBufferImg() override { --sLive; }

    const ilClassList* getClassId() const override { return &classList; }
    const char* getDefaultDescription() const override { return "Test buffer"; }

    // The pixels after the attribute check (the buffer follows the size at each reset).
    std::uint8_t* pixels()
    {
        (void)resetCheck();
        // A later reset may reallocate the vector, so fetch the pointer again after changing the
        // size or type.
        return m_pixels.data();
    }
    template <class T>
    T at(int x, int y, int c)
    {
        (void)resetCheck();
        // The probe has no data and serves only for its offset arithmetic. The index counts
        // elements of T, so T must have the width of the image's data type.
        const ilConverter probe(nullptr, m_dataType, m_order, m_size.c, nullptr, m_size.x, m_size.y, m_size.z, 0, 0,
                                0, 0);
        const std::ptrdiff_t i = probe.elementOffset(x, y, 0) + std::ptrdiff_t(c) * probe.chanStride;
        return reinterpret_cast<T*>(m_pixels.data())[i];
    }
    // Writes the fill field without marking it set, as an input would hand it down.
    void setFillUnmarked(const ilPixel& px)
    {
        m_fill = px;
        (void)setAltered(ilAttrContents);
    }
    // Counts the runs of reset, so that a test can tell whether a change caused one.
    int resets = 0;

    [[nodiscard]] ilStatus getSubTile3D(int x, int y, int z, int nx, int ny, int nz, void* buf, int bx, int by, int bz, int bnx,
                          int bny, int bnz, const ilConfig* cfg = nullptr) override
    {
        if (const ilStatus st = resetCheck())
            return st;
        if (!buf)
            return ilStatusBadInput;
        ilConverter dst = bufferConverter(x, y, z, nx, ny, nz, buf, bx, by, bz, bnx, bny, bnz, cfg);
        ilConverter img = imageConverter(m_pixels.data());
        // Copies the part of the request that the image covers; the fill below supplies the rest.
        // For an image 4 wide and a request of x 2 to 5, columns 2 and 3 come from the vector and
        // 4 and 5 from the fill.
        dst = img;
        // The fill value holds image channel k in channel k: no list, offset 0.
        ilTile bounds(0, 0, 0, m_size.x, m_size.y, m_size.z);
        ilConverter fill(m_fill, &bounds);
        dst = fill;
        return ilStatusOK;
    }

    [[nodiscard]] ilStatus setSubTile3D(int x, int y, int z, int nx, int ny, int nz, void* buf, int bx, int by, int bz, int bnx,
                          int bny, int bnz, const ilConfig* cfg = nullptr) override
    {
        if (const ilStatus st = resetCheck())
            return st;
        if (!buf)
            return ilStatusBadInput;
        ilConverter src = bufferConverter(x, y, z, nx, ny, nz, buf, bx, by, bz, bnx, bny, bnz, cfg);
        ilConverter img = imageConverter(m_pixels.data());
        // The same pair as in getSubTile3D with the direction turned round; there is no fill step.
        img = src;
        (void)setAltered(ilAltDataOnly);
        return ilStatusOK;
    }

    [[nodiscard]] ilStatus fillTile3D(int x, int y, int z, int nx, int ny, int nz, const void* value, const ilConfig* cfg = nullptr,
                        const ilTile* keep = nullptr) override
    {
        if (const ilStatus st = resetCheck())
            return st;
        // A configured channel count of 0 means all channels of the image.
        const int nc = cfg && cfg->channels > 0 ? cfg->channels : m_size.c;
        ilPixel px(cfg ? cfg->type : m_dataType, nc, value);
        ilTile tile(x, y, z, nx, ny, nz);
        // Mapping changes tiles in place, so it works on a copy and the caller's keep tile stays
        // as it was.
        ilTile kept = keep ? *keep : ilTile();
        mapIntoOwnSpace(cfg, tile, keep ? &kept : nullptr);
        ilConverter constant(px, keep ? &kept : nullptr, cfg ? cfg->chanList : nullptr, cfg ? cfg->choff : 0);
        ilConverter img = imageConverter(m_pixels.data());
        // The constant itself has no extent, so the clip is what confines the write to the
        // requested tile.
        img.setClip(tile);
        img = constant;
        (void)setAltered(ilAltDataOnly);
        return ilStatusOK;
    }

    ilStatus MergeChangesIntoSeed() override
    {
        if (!m_seed)
            return ilStatusNoSeed;
        // Writes the full extent of this image to the seed's origin, whether or not pixels have
        // changed.
        return m_seed->copyTileCfg(0, 0, 0, getXsize(), getYsize(), getZsize(), this, 0, 0, 0, nullptr, 1);
    }

    using ilImage::checkColorModel;
    using ilImage::initColorModel;

protected:
    void reset() override
    {
        ++resets;
        initColorModel(0);
        initMinMax(0);
        initPageSize(m_size.x, m_size.y, m_size.z);
        checkColorModel();
        // An error status leaves the old buffer in place and skips the base class reset.
        if (m_status)
            return;
        // Widening the first factor makes the whole product 64-bit; 65536 x 65536 pixels would
        // already overflow an int.
        const std::int64_t bytes =
            ilDataSize64(m_dataType, std::int64_t(m_size.x) * m_size.y * m_size.z * m_size.c);
        // Only a different byte count clears the pixels. Going from 4x2 to 2x4 keeps the old
        // bytes, unmoved, under the new shape.
        if (bytes != std::int64_t(m_pixels.size()))
            m_pixels.assign(static_cast<std::size_t>(bytes), 0);
        ilImage::reset();
    }

private:
    std::vector<std::uint8_t> m_pixels;
};
