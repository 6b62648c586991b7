#include "ilMemoryImg.h"

#include "ilConverter.h"

#include "awMemAllocator.h"

#include <cstring>
#include <vector>

const ilClassList ilMemoryImg::classList = {"ilMemoryImg", &ilImage::classList};

namespace {

// A configuration's type and channel count, or the image's where the configuration leaves them unset.
ilType memImgBufType(const ilConfig* cfg, ilType own)
{
    return cfg && cfg->type != ilNoType ? cfg->type : own;
}

int memImgBufChannels(const ilConfig* cfg, int own) { return cfg && cfg->channels > 0 ? cfg->channels : own; }

} // namespace

ilMemoryImg::ilMemoryImg()
{
    m_classNum = 1;
    m_maxInputs = 1;
    m_allowed |= ilAttrType | ilAttrOrder | ilAttrXsize | ilAttrYsize | ilAttrChannels | ilAttrZsize |
                 ilAttrCoordSpace | ilAttrColorModel;
    m_coordSpace = ilLowerLeftOrigin;
    m_size = ilSize(0, 0, 1, 0);
    m_dataType = ilNoType;
    m_order = ilNoOrder;
    initColorModel(0);
    initMinMax(0);
    initPageSize(m_size.x, m_size.y, m_size.z, m_size.c);
}

ilMemoryImg::ilMemoryImg(const ilSize& size, ilType type, ilOrder order) : ilMemoryImg()
{
    m_size = size;
    m_dataType = type;
    m_order = order;
    initColorModel(0);
    initMinMax(0);
    initPageSize(m_size.x, m_size.y, m_size.z, m_size.c);
}

ilMemoryImg::ilMemoryImg(void* data, const ilSize& size, ilType type, ilOrder order) : ilMemoryImg(size, type, order)
{
    m_data = data;
    m_callerMemory = true;
    m_callerBytes = wantedBytes();
}

ilMemoryImg::ilMemoryImg(ilImage* input, int autoSync) : ilMemoryImg()
{
    m_autoSync = autoSync;
    if (!input) {
        m_size = ilSize(0, 0, 0, 0);
        m_status = ilStatusBadInput;
        initPageSize(0, 0, 0, 0);
        return;
    }
    (void)input->resetCheck();
    input->getSize(m_size, m_coordSpace);
    m_dataType = input->getDataType();
    m_order = input->getOrder();
    (void)setInput(input, 0);
    SetSeedImage(input);
    initColorModel(0);
    initMinMax(0);
    initPageSize(m_size.x, m_size.y, m_size.z, m_size.c);
    if (autoSync == 0 && resetCheck() == ilStatusOK) {
        const ilConfig own(m_dataType, m_order, m_size.c, nullptr, 0, m_coordSpace);
        if (input->getSubTile3D(0, 0, 0, m_size.x, m_size.y, m_size.z, m_data, 0, 0, 0, m_size.x, m_size.y, m_size.z,
                                &own) != ilStatusOK)
            m_status = ilStatusBadInput; // the copy failed: the pixels are not the input's
    }
}

ilMemoryImg::~ilMemoryImg()
{
    delete m_page;
    m_page = nullptr;
    freeOwnedBuffer();
}

const char* ilMemoryImg::getDefaultDescription() const { return "Memory"; }

std::int64_t ilMemoryImg::wantedBytes() const
{
    const std::int64_t elems = ilElemCount(m_size.x, m_size.y, m_size.z, m_size.c);
    return elems < 0 ? -1 : ilDataSize64(m_dataType, elems);
}

void ilMemoryImg::freeOwnedBuffer()
{
    if (!m_callerMemory && m_data)
        awMemAllocator::free(m_data, static_cast<unsigned long>(m_ownedSize));
    if (!m_callerMemory)
        m_data = nullptr;
    m_ownedSize = 0;
}

void ilMemoryImg::setAutoSync(int on)
{
    m_autoSync = on ? 1 : 0;
    if (on)
        (void)setAltered(ilAttrContents);
}

void ilMemoryImg::setDataPtr(void* data)
{
    freeOwnedBuffer();
    m_data = data;
    m_callerMemory = true;
    m_callerBytes = wantedBytes();
    (void)setAltered(ilAttrContents);
}

void* ilMemoryImg::getDataPtr() { return resetCheck() == ilStatusOK ? m_data : nullptr; }

void ilMemoryImg::reset()
{
    m_input = dynamic_cast<ilImage*>(getParent(0));
    if (m_input) {
        const ilStatus inputStatus = m_input->resetCheck();
        // No colour-converted view exists (getColorImg answers the image itself), so an
        // explicit model simply stays.
        if (m_set & ilAttrColorModel) {
            if (m_colorModel != m_input->getColorModel())
                m_input = m_input->getColorImg(m_colorModel, this);
        } else {
            m_colorModel = m_input->getColorModel();
        }
        if (!(m_set & ilAttrType))
            m_dataType = m_input->getDataType();
        if (!(m_set & ilAttrOrder))
            m_order = m_input->getOrder();
        if (!(m_set & ilAttrCoordSpace))
            m_coordSpace = m_input->getCoordSpace();
        if (!(m_set & ilAttrMinPixel))
            m_minPixel = m_input->getMinPixel();
        if (!(m_set & ilAttrMaxPixel))
            m_maxPixel = m_input->getMaxPixel();
        if (!(m_set & ilAttrFill))
            m_fill = m_input->getFill();
        ilSize in;
        m_input->getSize(in, m_coordSpace);
        constexpr std::uint32_t kSizeBits = ilAttrXsize | ilAttrYsize | ilAttrZsize | ilAttrChannels;
        if (!(m_set & kSizeBits)) {
            m_size = in;
        } else {
            if (!(m_set & ilAttrXsize))
                m_size.x = in.x;
            if (!(m_set & ilAttrYsize))
                m_size.y = in.y;
            if (!(m_set & ilAttrZsize))
                m_size.z = in.z;
            if (!(m_set & ilAttrChannels))
                m_size.c = in.c;
        }
        initPageSize(m_size.x, m_size.y, m_size.z, m_size.c);
        if (inputStatus != ilStatusOK)
            m_status = ilStatusBadInput;
    } else {
        initColorModel(0);
        initMinMax(0);
        initPageSize(m_size.x, m_size.y, m_size.z, m_size.c);
    }
    checkColorModel();
    delete m_page;
    m_page = nullptr;

    const std::int64_t bytes = wantedBytes();
    if (bytes < 0) {
        // A size no memory can hold: refused before anything is allocated or written.
        freeOwnedBuffer();
        if (m_status == ilStatusOK)
            m_status = ilStatusNoMemory;
        return;
    }
    if (m_callerMemory) {
        // Caller memory cannot grow with the image: writing the larger image into it would run
        // past its end. The image refuses instead of switching silently to memory of its own,
        // which would cut the caller's buffer off from the image it handed over.
        if (bytes > m_callerBytes && m_status == ilStatusOK)
            m_status = ilStatusNotAllowed;
        if (!m_data && bytes > 0 && m_status == ilStatusOK)
            m_status = ilStatusNoMemory;
    } else if (bytes != m_ownedSize || (!m_data && bytes > 0)) {
        freeOwnedBuffer();
        if (bytes > 0 && static_cast<std::uint64_t>(bytes) <= static_cast<std::uint64_t>(~0ul)) {
            m_data = awMemAllocator::alloc(static_cast<unsigned long>(bytes));
            if (m_data) {
                // Fresh memory reads as zeros, never as another object's old pixels.
                std::memset(m_data, 0, static_cast<std::size_t>(bytes));
                m_ownedSize = bytes;
            }
        }
        if (!m_data && bytes > 0 && m_status == ilStatusOK)
            m_status = ilStatusNoMemory;
    }

    if (m_dataType == ilNoType || m_order == ilNoOrder || bytes == 0) {
        if (m_status == ilStatusOK)
            m_status = ilStatusUndefinedImage;
        return;
    }
    if (m_status != ilStatusOK)
        return;

    ilImage::reset();

    if (m_autoSync && m_input) {
        const ilConfig own(m_dataType, m_order, m_size.c, nullptr, 0, m_coordSpace);
        if (m_input->getSubTile3D(0, 0, 0, m_size.x, m_size.y, m_size.z, m_data, 0, 0, 0, m_size.x, m_size.y,
                                  m_size.z, &own) != ilStatusOK)
            m_status = ilStatusBadInput;
    }
}

// ---------------------------------------------------------------------------------------------
// Tile operations

ilStatus ilMemoryImg::getSubTile3D(int x, int y, int z, int nx, int ny, int nz, void* buf, int bx, int by, int bz,
                                   int bnx, int bny, int bnz, const ilConfig* cfg)
{
    if (const ilStatus st = resetCheck())
        return st;
    if (!buf)
        return ilStatusBadInput;
    ilConverter dst = bufferConverter(x, y, z, nx, ny, nz, buf, bx, by, bz, bnx, bny, bnz, cfg);
    ilConverter image = imageConverter(m_data);
    dst = image;
    // The fill value holds image channel k in its channel k, so it needs no list of its own:
    // the buffer side's list picks the channels.
    ilPixel fill = m_fill;
    const ilTile bounds(0, 0, 0, m_size.x, m_size.y, m_size.z);
    ilConverter outside(fill, &bounds);
    dst = outside;
    return ilStatusOK;
}

ilStatus ilMemoryImg::setSubTile3D(int x, int y, int z, int nx, int ny, int nz, void* buf, int bx, int by, int bz,
                                   int bnx, int bny, int bnz, const ilConfig* cfg)
{
    if (const ilStatus st = resetCheck())
        return st;
    if (!buf)
        return ilStatusBadInput;
    ilConverter src = bufferConverter(x, y, z, nx, ny, nz, buf, bx, by, bz, bnx, bny, bnz, cfg);
    ilConverter image = imageConverter(m_data);
    image = src;
    (void)setAltered(ilAltDataOnly);
    return ilStatusOK;
}

ilStatus ilMemoryImg::fillTile3D(int x, int y, int z, int nx, int ny, int nz, const void* value, const ilConfig* cfg,
                                 const ilTile* keep)
{
    if (const ilStatus st = resetCheck())
        return st;
    const int nc = memImgBufChannels(cfg, m_size.c);
    const ilType valueType = memImgBufType(cfg, m_dataType);

    // The value in the image's type, keeping the caller's channel count: its channel j stands
    // for the image channel the configuration assigns to buffer channel j.
    ilPixel px;
    if (value) {
        const ilPixel given(valueType, nc, value);
        px.convert(given, m_dataType, nc);
    } else {
        px.set(m_dataType, nc);
    }

    ilTile tile(x, y, z, nx, ny, nz);
    ilTile kept = keep ? *keep : ilTile();
    mapIntoOwnSpace(cfg, tile, keep ? &kept : nullptr);
    // A channel offset becomes a list: a constant with an offset and fewer channels than the
    // image would be widened over the channels after the offset too.
    std::vector<int> offsetList;
    const int* list = cfg ? cfg->chanList : nullptr;
    if (!list && cfg && cfg->choff != 0) {
        offsetList.resize(static_cast<std::size_t>(nc));
        for (int j = 0; j < nc; ++j)
            offsetList[static_cast<std::size_t>(j)] = cfg->choff + j;
        list = offsetList.data();
    }
    ilConverter constant(px, keep ? &kept : nullptr, list, 0);
    ilConverter image = imageConverter(m_data);
    image.setClip(tile);
    image = constant;
    (void)setAltered(ilAltDataOnly);
    return ilStatusOK;
}

ilStatus ilMemoryImg::copyTileCfg(int x, int y, int z, int nx, int ny, int nz, ilImage* other, int ox, int oy, int oz,
                                  const ilConfig* cfg, int into)
{
    if (const ilStatus st = copyCheck(other))
        return st;
    if (needColorConv(other, 0, cfg))
        return copyConverted(x, y, z, nx, ny, nz, other, ox, oy, oz, cfg, into);

    const ilConfig otherCfg = directCopyConfig(cfg);
    // Other writes or reads this image's buffer directly, which holds exactly this image's
    // channel count per pixel; a configuration of another count goes through a scratch buffer.
    // So does a copy within this image: read straight from the buffer it writes, an
    // overlapping tile would be overwritten before it is read.
    if (otherCfg.channels != m_size.c || other == this)
        return ilImage::copyTileCfg(x, y, z, nx, ny, nz, other, ox, oy, oz, cfg, into);

    // The whole tile of other, for the fill below.
    const ilTile otherTile(ox, oy, oz, nx, ny, nz);
    clipTileWithOther(x, y, z, nx, ny, nz, ox, oy, oz);
    // This image's buffer as a box in other's coordinates.
    const int boxX = ox - x, boxY = oy - y, boxZ = oz - z;

    if (into) {
        if (nx <= 0 || ny <= 0 || nz <= 0)
            return ilStatusOK;
        if (const ilStatus st = other->getSubTile3D(ox, oy, oz, nx, ny, nz, m_data, boxX, boxY, boxZ, m_size.x,
                                                    m_size.y, m_size.z, &otherCfg))
            return st;
        (void)setAltered(ilAltDataOnly);
        return ilStatusOK;
    }
    if (nx > 0 && ny > 0 && nz > 0) {
        if (const ilStatus st = other->setSubTile3D(ox, oy, oz, nx, ny, nz, m_data, boxX, boxY, boxZ, m_size.x,
                                                    m_size.y, m_size.z, &otherCfg))
            return st;
    }
    // The rest of other's tile reads as this image's outside: its fill value. Images that do not
    // take fills (ilStatusNotSupported) keep their pixels there; that is not a failure of the copy.
    std::vector<std::uint8_t> zeros;
    const void* fillValue = m_fill.getData();
    if (m_fill.getNumChans() != m_size.c || m_fill.getType() != m_dataType) {
        zeros.assign(static_cast<std::size_t>(std::max(ilDataSize(m_dataType, m_size.c), 1)), 0);
        fillValue = zeros.data();
    }
    const ilTile inside(boxX, boxY, boxZ, m_size.x, m_size.y, m_size.z);
    (void)other->fillTile3D(otherTile.x, otherTile.y, otherTile.z, otherTile.nx, otherTile.ny, otherTile.nz, fillValue,
                            &otherCfg, &inside);
    return ilStatusOK;
}

ilStatus ilMemoryImg::lockPageSet(ilLockRequest* requests, int, int count)
{
    if (const ilStatus st = resetCheck())
        return st;
    for (int i = 0; i < count; ++i) {
        ilLockRequest& r = requests[i];
        r.status = ilStatusOK;
        r.page = nullptr;
        if (r.x < -m_pageBorderX || r.x >= m_size.x || r.y < -m_pageBorderY || r.y >= m_size.y ||
            r.z < -m_pageBorderZ || r.z >= m_size.z || r.c < 0 || r.c >= m_size.c)
            continue;
        if (!m_page)
            m_page = new ilPage(m_size.x, m_size.y, m_size.z, m_size.c, m_data);
        r.page = m_page;
    }
    return ilStatusOK;
}

void ilMemoryImg::unlockPageSet(ilLockRequest*, int) {}

ilStatus ilMemoryImg::MergeChangesIntoSeed()
{
    ilImage* seed = GetSeedImage();
    if (!seed)
        return ilStatusOK;
    return seed->copyTileCfg(0, 0, 0, getXsize(), getYsize(), getZsize(), this, 0, 0, 0, nullptr, 1);
}
