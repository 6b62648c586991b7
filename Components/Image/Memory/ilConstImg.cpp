#include "ilConstImg.h"

#include "ilConverter.h"

#include <cstring>

const ilClassList ilConstImg::classList = {"ilConstImg", &ilImage::classList};

ilConstImg::ilConstImg() : ilConstImg(ilPixel(ilUChar, 1)) {}

ilConstImg::ilConstImg(const ilPixel& value)
{
    m_allowed |= ilAttrXsize | ilAttrYsize | ilAttrChannels | ilAttrZsize | ilAttrCoordSpace | ilAttrColorModel;
    m_size = ilSize(1, 1, 1, value.getNumChans());
    m_dataType = value.getType();
    m_order = ilInterleaved;
    m_coordSpace = ilLowerLeftOrigin;
    (void)setFill(value);
}

const char* ilConstImg::getDefaultDescription() const { return "Constant"; }

void ilConstImg::reset()
{
    if (m_altered & ilAttrFill) {
        m_size.c = m_fill.getNumChans();
        m_dataType = m_fill.getType();
    }
    initColorModel(0);
    initMinMax(0);
    initPageSize(128, 128, 1);
    checkColorModel();
    ilImage::reset();
}

ilStatus ilConstImg::getSubTile3D(int x, int y, int z, int nx, int ny, int nz, void* buf, int bx, int by, int bz,
                                  int bnx, int bny, int bnz, const ilConfig* cfg)
{
    if (const ilStatus st = resetCheck())
        return st;
    if (!buf)
        return ilStatusBadInput;
    const int nc = cfg && cfg->channels > 0 ? cfg->channels : m_size.c;
    const ilType bufType = cfg && cfg->type != ilNoType ? cfg->type : m_dataType;
    const ilOrder bufOrder = cfg && cfg->order != ilNoOrder ? cfg->order : m_order;

    // Direct row fill: unsigned bytes of 1 or 4 channels in the image's own layout, one plane.
    const bool plainCfg = !cfg || (cfg->chanList == nullptr && cfg->choff == 0 &&
                                   (cfg->coordSpace == ilOwnSpace || cfg->coordSpace == m_coordSpace));
    if (plainCfg && bufType == ilUChar && bufOrder == m_order && (nc == 1 || nc == 4) && bnz == 1 &&
        m_dataType == ilUChar && m_size.c == nc && nz >= 1 && z == bz) {
        const ilTile region(ilTile(x, y, z, nx, ny, 1), ilTile(bx, by, bz, bnx, bny, 1));
        if (region.nx <= 0 || region.ny <= 0)
            return ilStatusOK;
        auto* base = static_cast<std::uint8_t*>(buf);
        const auto* value = static_cast<const std::uint8_t*>(m_fill.getData());
        for (int row = region.y; row < region.y + region.ny; ++row) {
            std::uint8_t* p = base + (std::ptrdiff_t(row - by) * bnx + (region.x - bx)) * nc;
            if (nc == 1) {
                std::memset(p, value[0], static_cast<std::size_t>(region.nx));
            } else if (value[0] == 0 && value[1] == 0 && value[2] == 0 && value[3] == 0) {
                std::memset(p, 0, static_cast<std::size_t>(region.nx) * 4);
            } else {
                for (int i = 0; i < region.nx; ++i)
                    std::memcpy(p + std::ptrdiff_t(i) * 4, value, 4);
            }
        }
        return ilStatusOK;
    }

    ilConverter dst = bufferConverter(x, y, z, nx, ny, nz, buf, bx, by, bz, bnx, bny, bnz, cfg);
    // The value holds image channel k in its channel k; the buffer side's list picks channels.
    ilPixel value = m_fill;
    ilConverter constant(value);
    dst = constant;
    return ilStatusOK;
}

ilStatus ilConstImg::setSubTile3D(int, int, int, int, int, int, void*, int, int, int, int, int, int, const ilConfig*)
{
    return ilStatusNotAllowed;
}

ilStatus ilConstImg::copyTileCfg(int, int, int, int nx, int ny, int nz, ilImage* other, int ox, int oy, int oz,
                                 const ilConfig* cfg, int into)
{
    if (const ilStatus st = resetCheck())
        return st;
    if (into)
        return ilStatusNotAllowed;
    if (!other)
        return ilStatusBadInput;
    // The value holds this image's channels: a count left at 0 means those, not other's.
    ilConfig fillCfg = directCopyConfig(cfg);
    if (!cfg)
        fillCfg.colorModel = m_colorModel;
    // The value buffer holds the image's channels; a configuration asking for more reads zeros
    // past them (the pixel's buffer is zero beyond its channels), never past the buffer.
    return other->fillTile3D(ox, oy, oz, nx, ny, nz, m_fill.getData(), &fillCfg, nullptr);
}
