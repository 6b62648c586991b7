/*
 * Supplies the default behaviour of an image: tile copies, page locking, attributes, coordinate
 * mapping and the values derived when nobody has set them. Pixel access comes down to getSubTile3D
 * and setSubTile3D; copies between images pass through a scratch buffer, and a locked page is a
 * fresh buffer filled by a read. Work starts with resetCheck, whose status the operations return
 * and the plain getters drop. The bits in m_set decide which attributes the derivation steps at
 * the end may overwrite. Those steps depend on each other: sizes, type and order come first, then
 * the minimum and maximum pixels, then the fill and value range.
 */
#include "ilImage.h"

#include "ilBuffer.h"
#include "ilTileIter.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <vector>

const ilClassList ilImage::classList = {"ilImage", &ilLink::classList};

ilImage::ilImage()
{
    // setFill and setValueRange refuse the call when their bit is missing from m_allowed.
    m_allowed |= ilAttrMinPixel | ilAttrMaxPixel | ilAttrValueRange | ilAttrFill;
}

ilImage::~ilImage() = default;

int ilImage::derivesFrom(const ilClassList* c) const { return getClassId()->find(c); }

const char* ilImage::getClassName(int n) const { return getClassId()->find(n); }

const char* ilImage::getDefaultDescription() const { return "Image"; }

const ilClassList* ilImage::getClassId() const { return &classList; }

void ilImage::sRelease(ilImage* image)
{
    // Accepts null. The object is deleted only when unref returns nonzero, so the caller must not
    // use the pointer afterwards.
    if (image && image->unref())
        delete image;
}

// ---------------------------------------------------------------------------------------------
// Default tile operations

ilStatus ilImage::setFill(const ilPixel& value)
{
    if (!(m_allowed & ilAttrFill))
        return ilStatusNotAllowed;
    if (value == m_fill)
        return ilStatusOK;
    m_fill = value;
    return setAltered(ilAttrFill);
}

// Copies between this image and other through a scratch buffer in this image's type and order:
// from other into this image when into is nonzero, the other way when it is zero. The box at (x,
// y, z) belongs to this image and the one at (ox, oy, oz) to other, both of the same extent.
ilStatus ilImage::copyTileCfg(int x, int y, int z, int nx, int ny, int nz, ilImage* other, int ox, int oy, int oz,
                              const ilConfig* cfg, int into)
{
    if (const ilStatus st = copyCheck(other))
        return st;
    if (needColorConv(other, 0, cfg))
        return copyConverted(x, y, z, nx, ny, nz, other, ox, oy, oz, cfg, into);
    // Only the part inside this image is written, so only that part is read: the scratch
    // buffer then never exceeds this image, however large the tile asked for.
    if (into)
        clipTileWithOther(x, y, z, nx, ny, nz, ox, oy, oz);
    // Clipping can leave a zero or negative extent when the tile misses the image; that counts as
    // a successful copy of nothing.
    if (nx <= 0 || ny <= 0 || nz <= 0)
        return ilStatusOK;

    // Other's side always gets a configuration in this image's type and order: without one,
    // other would read or write in its own type and channel count, which the scratch buffer
    // (sized for this image) need not hold.
    ilConfig otherCfg;
    if (cfg) {
        // The caller's channel count, list and offset survive the changes below, so they still
        // select which of other's channels take part.
        otherCfg = *cfg;
        if (cfg->type != m_dataType || cfg->order != m_order) {
            otherCfg.type = m_dataType;
            otherCfg.order = m_order;
            otherCfg.coordSpace = m_coordSpace;
        }
        if (otherCfg.channels <= 0)
            otherCfg.channels = m_size.c;
    } else {
        otherCfg = ilConfig(m_dataType, m_order, m_size.c, nullptr, 0, m_coordSpace);
    }
    // This image's side: its own layout, with the buffer's channel count.
    const ilConfig ownCfg(m_dataType, m_order, otherCfg.channels, nullptr, 0, m_coordSpace);
    // Null stands for this image's own layout and is enough when the counts agree. With a
    // 4-channel image and a configuration of 2 channels the buffer holds 2 per pixel, and ownCfg
    // has to say so, or this image's side would be handled as 4 channels.
    const ilConfig* ownSide = otherCfg.channels == m_size.c ? nullptr : &ownCfg;

    ilBuffer buffer(m_dataType, nx, ny, nz, otherCfg.channels);
    // Whatever the read leaves unwritten reaches the destination as 0 instead of stray memory.
    std::fill_n(static_cast<unsigned char*>(buffer.getData()), buffer.getTotalBytes(), 0);
    void* buf = buffer.getData();
    if (into) {
        // Other's box serves both as the tile and as the buffer's position, so the buffer starts
        // exactly at the tile. A failed read returns before the destination is touched.
        if (const ilStatus st = other->getSubTile3D(ox, oy, oz, nx, ny, nz, buf, ox, oy, oz, nx, ny, nz, &otherCfg))
            return st;
        return setSubTile3D(x, y, z, nx, ny, nz, buf, x, y, z, nx, ny, nz, ownSide);
    }
    if (const ilStatus st = getSubTile3D(x, y, z, nx, ny, nz, buf, x, y, z, nx, ny, nz, ownSide))
        return st;
    return other->setSubTile3D(ox, oy, oz, nx, ny, nz, buf, ox, oy, oz, nx, ny, nz, &otherCfg);
}

// This image's own failure is reported ahead of a missing other.
ilStatus ilImage::copyCheck(const ilImage* other)
{
    if (const ilStatus st = resetCheck())
        return st;
    return other ? ilStatusOK : ilStatusBadInput;
}

void ilImage::clipTileWithOther(int& x, int& y, int& z, int& nx, int& ny, int& nz, int& ox, int& oy, int& oz)
{
    // The origins are saved because clipTile changes them in place, and other's origin must move
    // by the same amount to keep the pixels paired. A tile at x = -3 with nx = 10 and ox = 5, in
    // an image at least 7 wide, becomes x = 0, nx = 7, ox = 8.
    const std::int64_t origX = x, origY = y, origZ = z;
    (void)clipTile(x, y, z, nx, ny, nz, 0); // 24 only reports the clip
    // Clipping only moves an origin up, by at most what lies between it and the image.
    ox = static_cast<int>(std::clamp<std::int64_t>(ox + (x - origX), INT32_MIN, INT32_MAX));
    oy = static_cast<int>(std::clamp<std::int64_t>(oy + (y - origY), INT32_MIN, INT32_MAX));
    oz = static_cast<int>(std::clamp<std::int64_t>(oz + (z - origZ), INT32_MIN, INT32_MAX));
}

ilStatus ilImage::copyConverted(int x, int y, int z, int nx, int ny, int nz, ilImage* other, int ox, int oy, int oz,
                                const ilConfig* cfg, int into)
{
    // The library has no colour-space conversion. When the channels line up one to one (layers
    // and scratch images of four channels label themselves with different models), the channel
    // values are copied unconverted; anything else is refused. The identity channel list marks
    // the configuration as needing no colour conversion, so the copy cannot come back here.
    // Reached only from copyTileCfg, after this image's check and with other given.
    const int chans = getNumChans();
    // A configuration that picks a different count, a list or an offset would break the one-to-one
    // pairing, so it is refused as well.
    if (chans <= 0 || other->getNumChans() != chans ||
        (cfg && ((cfg->channels > 0 && cfg->channels != chans) || cfg->chanList || cfg->choff)))
        return ilStatusNotSupported;
    // oneToOne only points at this list, so the vector has to live until the copy below returns.
    std::vector<std::int32_t> identity(static_cast<std::size_t>(chans));
    for (int c = 0; c < chans; ++c)
        identity[static_cast<std::size_t>(c)] = c;
    ilConfig oneToOne = cfg ? *cfg : ilConfig(getDataType(), getOrder(), chans, nullptr, 0, getCoordSpace(), ilNoModel);
    oneToOne.channels = chans;
    oneToOne.chanList = identity.data();
    return copyTileCfg(x, y, z, nx, ny, nz, other, ox, oy, oz, &oneToOne, into);
}

ilStatus ilImage::fillTile3D(int, int, int, int, int, int, const void*, const ilConfig*, const ilTile*)
{
    return ilStatusNotSupported;
}

ilStatus ilImage::seekTile3D(int, int, int, int, int, int, const ilConfig*, ilSemaphore*, ilImage*)
{
    return ilStatusNotAllowed;
}

// Locks the pages that cover a tile given in cfg's coordinate space. Null is returned only when
// resetCheck fails; page failures are recorded in the tile's status and in the requests. The
// caller owns the returned tile.
ilLockedTile* ilImage::lockTile3D(int x, int y, int z, int nx, int ny, int nz, const ilConfig* cfg, int mode)
{
    if (resetCheck())
        return nullptr;
    ilTile tile(x, y, z, nx, ny, nz);
    if (cfg && cfg->coordSpace != ilOwnSpace)
        mapTile(cfg->coordSpace, tile, ilOwnSpace);
    (void)clipTile(tile.x, tile.y, tile.z, tile.nx, tile.ny, tile.nz, 0); // 24 only reports the clip

    ilTileIter iter(tile, m_pageSize.x, m_pageSize.y, m_pageSize.z, m_pageSize.c, m_size.c, cfg, 0);
    iter.setPageBorder(m_pageBorderX, m_pageBorderY, m_pageBorderZ, 0);
    // The pages are collected first because their number is known only once the iterator has run
    // out.
    std::vector<ilLockRequest> pages;
    while (iter.more()) {
        ilLockRequest r;
        r.x = iter.getX();
        r.y = iter.getY();
        r.z = iter.getZ();
        r.c = iter.getC();
        pages.push_back(r);
    }
    const int count = static_cast<int>(pages.size());
    // With no pages the array still has one element, but count stays 0, so that element is never
    // processed.
    auto owned = std::make_unique<ilLockRequest[]>(pages.empty() ? 1 : pages.size());
    std::copy(pages.begin(), pages.end(), owned.get());
    // The plain pointer is needed because owned gives up the array on the next line, before
    // lockPageSet fills it in. lockPageSet may throw, and then the unique_ptr destroys the locked
    // tile.
    ilLockRequest* requests = owned.get();
    auto locked = std::make_unique<ilLockedTile>(this, owned.release(), count);
    // Bits 0x400 and 0x800 of the mode are the tile's own business, not the pages'.
    locked->setStatus(lockPageSet(requests, mode & ~0xc00, count));
    return locked.release();
}

void ilImage::evalXY(ilXYstruct<float>& out, const ilXYstruct<float>& in) { out = in; }

void ilImage::evalUV(ilXYstruct<float>& out, const ilXYstruct<float>& in) { out = in; }

int ilImage::hasPages() { return 0; }

int ilImage::hwEval(int) { return 0; }

// Gives each request inside the image a newly allocated page filled from the image; the mode is
// ignored here. One failed read does not stop the others, and the result is the status of the last
// one that failed. The pages stay allocated until unlockPageSet.
ilStatus ilImage::lockPageSet(ilLockRequest* requests, int, int count)
{
    if (const ilStatus st = resetCheck())
        return st;
    // Sized from the page extent as it is now, so the page holds what getSubTile3D writes.
    const std::int64_t pageElems = ilElemCount(m_pageSize.x, m_pageSize.y, m_pageSize.z, m_pageSize.c);
    // m_pageBytes may date from an earlier page size or type, so the larger of the two counts is
    // used.
    const std::int64_t bytes = std::max(m_pageBytes, ilDataSize64(m_dataType, pageElems));
    // A negative element count marks a page too large to count, and the page takes its size as an
    // int. Both cases throw instead of returning a status.
    if (pageElems < 0 || bytes > std::numeric_limits<int>::max())
        throw std::bad_alloc();
    ilStatus result = ilStatusOK;
    for (int i = 0; i < count; ++i) {
        ilLockRequest& r = requests[i];
        r.status = ilStatusOK;
        r.page = nullptr;
        // A request outside the image, border included, keeps a good status with a null page, so
        // callers must test the page as well. With a border of 1 and a width of 100, x may run
        // from -1 to 99.
        if (r.x < -m_pageBorderX || r.x >= m_size.x || r.y < -m_pageBorderY || r.y >= m_size.y ||
            r.z < -m_pageBorderZ || r.z >= m_size.z || r.c < 0 || r.c >= m_size.c)
            continue;
        auto page = std::make_unique<ilImagePage>(r.x, r.y, r.z, r.c, static_cast<int>(bytes));
        // The offset r.c makes page channel i hold image channel i + r.c. In separate order, with
        // one channel per page, a request with c = 2 reads channel 2 alone.
        const ilConfig cfg(m_dataType, m_order, m_pageSize.c, nullptr, r.c);
        const ilStatus st = getSubTile3D(r.x, r.y, r.z, m_pageSize.x, m_pageSize.y, m_pageSize.z, page->getData(), r.x,
                                         r.y, r.z, m_pageSize.x, m_pageSize.y, m_pageSize.z, &cfg);
        // The unique_ptr frees the page on this path; only a page that was read successfully is
        // released into its request.
        if (st) {
            r.status = st;
            result = st;
            continue;
        }
        r.page = page.release();
    }
    return result;
}

void ilImage::unlockPageSet(ilLockRequest* requests, int count)
{
    // Nothing is written back to the image. Clearing the pointer makes a second unlock of the same
    // request do nothing, as deleting null has no effect.
    for (int i = 0; i < count; ++i) {
        delete requests[i].page;
        requests[i].page = nullptr;
    }
}

ilStatus ilImage::getTile3D(int x, int y, int z, int nx, int ny, int nz, void* buf, const ilConfig* cfg)
{
    // The buffer's box is the tile itself, so the buffer holds exactly these pixels and nothing
    // around them.
    return getSubTile3D(x, y, z, nx, ny, nz, buf, x, y, z, nx, ny, nz, cfg);
}

ilStatus ilImage::setTile3D(int x, int y, int z, int nx, int ny, int nz, void* buf, const ilConfig* cfg)
{
    return setSubTile3D(x, y, z, nx, ny, nz, buf, x, y, z, nx, ny, nz, cfg);
}

ilStatus ilImage::copyTile3D(int x, int y, int z, int nx, int ny, int nz, ilImage* other, int ox, int oy, int oz,
                             const int* channelList, int into)
{
    // The list must hold as many entries as this image has channels. Passing one also rules out
    // colour conversion, since needColorConv answers false for any configuration with a list.
    if (!channelList)
        return copyTileCfg(x, y, z, nx, ny, nz, other, ox, oy, oz, nullptr, into);
    const ilConfig cfg(getDataType(), getOrder(), getNumChans(), channelList, 0, getCoordSpace(), ilNoModel);
    return copyTileCfg(x, y, z, nx, ny, nz, other, ox, oy, oz, &cfg, into);
}

ilStatus ilImage::getPixel3D(int x, int y, int z, ilPixel& px)
{
    // An empty pixel takes on the image's type and channel count; one that already has them keeps
    // them, and the read is asked to deliver in that form.
    if (px.isEmpty())
        px.set(getDataType(), getNumChans());
    if (px.isEmpty()) {
        // No type or no channels to read into; report the image's own failure when it has one.
        const ilStatus st = resetCheck();
        return st ? st : ilStatusBadInput;
    }
    const ilConfig cfg(px.getType(), ilInterleaved, px.getNumChans());
    return getSubTile3D(x, y, z, 1, 1, 1, px.getData(), x, y, z, 1, 1, 1, &cfg);
}

// ---------------------------------------------------------------------------------------------
// Attributes

ilStatus ilImage::setSize(int x, int y)
{
    // A refused x size leaves the y size untouched.
    if (const ilStatus st = setXsize(x))
        return st;
    return setYsize(y);
}

ilStatus ilImage::setXsize(int x) { return setAttribute(m_size.x, x, ilAttrXsize); }
ilStatus ilImage::setYsize(int y) { return setAttribute(m_size.y, y, ilAttrYsize); }
ilStatus ilImage::setZsize(int z) { return setAttribute(m_size.z, z, ilAttrZsize); }
ilStatus ilImage::setNumChans(int c) { return setAttribute(m_size.c, c, ilAttrChannels); }
ilStatus ilImage::setDataType(ilType type) { return setAttribute(m_dataType, type, ilAttrType); }
ilStatus ilImage::setOrder(ilOrder order) { return setAttribute(m_order, order, ilAttrOrder); }
ilStatus ilImage::setCoordSpace(ilCoordSpace space) { return setAttribute(m_coordSpace, space, ilAttrCoordSpace); }
ilStatus ilImage::setColorModel(ilColorModel model) { return setAttribute(m_colorModel, model, ilAttrColorModel); }
ilStatus ilImage::setMinPixel(const ilPixel& px) { return setAttribute(m_minPixel, px, ilAttrMinPixel); }
ilStatus ilImage::setMaxPixel(const ilPixel& px) { return setAttribute(m_maxPixel, px, ilAttrMaxPixel); }

ilStatus ilImage::setValueRange(double minValue, double maxValue)
{
    if (!(m_allowed & ilAttrValueRange))
        return ilStatusNotAllowed;
    if (m_minValue == minValue && m_maxValue == maxValue) {
        // Setting the range to its present values still marks it as set, so reset and initMinMax
        // stop deriving it from the minimum and maximum pixels.
        m_set |= ilAttrValueRange;
        return ilStatusOK;
    }
    m_minValue = minValue;
    m_maxValue = maxValue;
    return setAltered(ilAttrValueRange);
}

ilStatus ilImage::setPageSize(int x, int y, int z, int c)
{
    return setAttribute(m_pageSize, ilSize(x, y, z, c), ilAttrPageSize);
}

// The getters run resetCheck before reading and drop its status, so after a failure they return
// whatever the field holds.
int ilImage::getXsize() { (void)resetCheck(); return m_size.x; }
int ilImage::getYsize() { (void)resetCheck(); return m_size.y; }
int ilImage::getZsize() { (void)resetCheck(); return m_size.z; }
int ilImage::getNumChans() { (void)resetCheck(); return m_size.c; }

void ilImage::getSize(ilSize& out, ilCoordSpace space)
{
    (void)resetCheck();
    out = m_size;
    ilSpcMapSize(m_coordSpace, out, space == ilOwnSpace ? m_coordSpace : space);
}

int ilImage::getWidth()
{
    (void)resetCheck();
    // In a transposed space the image's x axis runs down the picture: a size of x = 100, y = 50
    // has width 50 and height 100.
    return ilSpcIsTrans(m_coordSpace) ? m_size.y : m_size.x;
}

int ilImage::getHeight()
{
    (void)resetCheck();
    return ilSpcIsTrans(m_coordSpace) ? m_size.x : m_size.y;
}

ilType ilImage::getDataType() { (void)resetCheck(); return m_dataType; }
ilOrder ilImage::getOrder() { (void)resetCheck(); return m_order; }
ilColorModel ilImage::getColorModel() { (void)resetCheck(); return m_colorModel; }
ilCoordSpace ilImage::getCoordSpace() { (void)resetCheck(); return m_coordSpace; }
const ilPixel& ilImage::getFill() { (void)resetCheck(); return m_fill; }
const ilPixel& ilImage::getMinPixel() { (void)resetCheck(); return m_minPixel; }
const ilPixel& ilImage::getMaxPixel() { (void)resetCheck(); return m_maxPixel; }

double ilImage::getMinValue(int c)
{
    (void)resetCheck();
    // A negative c asks for the lowest value over the pixel's channels; getMaxValue takes the
    // highest in the same way.
    return c < 0 ? m_minPixel.minElem() : m_minPixel.getElem(c);
}

double ilImage::getMaxValue(int c)
{
    (void)resetCheck();
    return c < 0 ? m_maxPixel.maxElem() : m_maxPixel.getElem(c);
}

double ilImage::getValueMin() { (void)resetCheck(); return m_minValue; }
double ilImage::getValueMax() { (void)resetCheck(); return m_maxValue; }
int ilImage::getPageSizeX() { (void)resetCheck(); return m_pageSize.x; }
int ilImage::getPageSizeY() { (void)resetCheck(); return m_pageSize.y; }
int ilImage::getPageSizeZ() { (void)resetCheck(); return m_pageSize.z; }
int ilImage::getPageSizeC() { (void)resetCheck(); return m_pageSize.c; }
std::int64_t ilImage::getPageBytes() { (void)resetCheck(); return m_pageBytes; }
int ilImage::getPageBorderX() { (void)resetCheck(); return m_pageBorderX; }
int ilImage::getPageBorderY() { (void)resetCheck(); return m_pageBorderY; }
int ilImage::getPageBorderZ() { (void)resetCheck(); return m_pageBorderZ; }

int ilImage::getNumInputs() { return getMaxIndex() + 1; }

// Computes strides in elements for a buffer of nx by ny pixels with this image's channel count;
// ilNoOrder means the image's own order. For 10 by 4 pixels of 3 channels, interleaved gives xs 3,
// ys 30, cs 1 and sequential gives xs 1, ys 30, cs 10, both with zs 120. Separate gives xs 1, ys
// 10, zs 40.
void ilImage::getStrides3D(int nx, int ny, int& xs, int& ys, int& zs, int& cs, int& cpp, ilOrder order)
{
    const int c = getNumChans();
    if (order == ilNoOrder)
        order = getOrder();
    switch (order) {
    case ilInterleaved:
        xs = c; ys = nx * c; cs = 1; cpp = c;
        break;
    case ilSequential:
        xs = 1; ys = nx * c; cs = nx; cpp = c;
        break;
    default: // separate: each channel a buffer of its own
        xs = 1; ys = nx; cs = 1; cpp = 1;
        break;
    }
    zs = ny * ys;
}

ilStatus ilImage::setInput(ilImage* image, int index)
{
    // Inputs are numbered from 0, and m_maxInputs itself is already out of range.
    if (index < 0 || index >= m_maxInputs)
        return ilStatusBadIndex;
    return setParent(image, index);
}

ilImage* ilImage::getColorImg(ilColorModel, ilImage*) { return this; }

bool ilImage::needColorConv(ilImage* other, int, const ilConfig* cfg)
{
    if (cfg) {
        // A channel list or offset picks channels by number, so the values are taken as they are,
        // whatever the models.
        if (cfg->choff != 0 || cfg->chanList)
            return false;
        // The configuration's model comes first, then other's, then this image's own. In the last
        // case the image is compared with itself and no conversion is needed.
        const ilColorModel model = cfg->colorModel != ilNoModel ? cfg->colorModel
                                   : other                    ? other->getColorModel()
                                                              : getColorModel();
        return getColorModel() != model;
    }
    return other && getColorModel() != other->getColorModel();
}

void ilImage::mapTile(ilCoordSpace from, ilTile& tile, ilFlip& flip, int& transposed, ilCoordSpace to)
{
    (void)resetCheck();
    const ilCoordSpace own = m_coordSpace;
    if (from == ilOwnSpace)
        from = own;
    if (to == ilOwnSpace)
        to = own;
    // The mapping is given the image's size as seen in the target space, so the size is converted
    // before the tile.
    ilSize size = m_size;
    ilSpcMapSize(own, size, to);
    ilSpcMapTile(from, tile, flip, transposed, to, size);
}

void ilImage::mapTile(ilCoordSpace from, ilTile& tile, ilCoordSpace to)
{
    ilFlip flip;
    int transposed;
    mapTile(from, tile, flip, transposed, to);
}

ilStatus ilImage::clipTile(int& x, int& y, int& z, int& nx, int& ny, int& nz, int withBorder)
{
    (void)resetCheck();
    bool changed = false;
    // In 64 bits: a tile may reach past the coordinate limits (its extent is then cut).
    const auto clipAxis = [&](int& o, int& n, int size, int border) {
        // Without the border the limits are 0 and size; with it both ends move out by border. For
        // size 5 and no border, origin -3 with extent 10 becomes origin 0 with extent 5. Origin 8
        // with extent 2 keeps its origin and gets extent -3, so callers must treat any extent
        // below 1 as empty.
        const std::int64_t lo = withBorder ? -std::int64_t(border) : 0;
        const std::int64_t hi = std::int64_t(size) + (withBorder ? border : 0);
        const std::int64_t newO = std::max<std::int64_t>(o, lo);
        const std::int64_t newEnd = std::min<std::int64_t>(std::int64_t(o) + n, hi);
        const std::int64_t newN = std::clamp<std::int64_t>(newEnd - newO, INT32_MIN, INT32_MAX);
        if (newO != o || newN != n)
            changed = true;
        o = static_cast<int>(newO);
        n = static_cast<int>(newN);
    };
    clipAxis(x, nx, m_size.x, m_pageBorderX);
    clipAxis(y, ny, m_size.y, m_pageBorderY);
    clipAxis(z, nz, m_size.z, m_pageBorderZ);
    return changed ? ilStatusTileClipped : ilStatusOK;
}

ilPage* ilImage::lockPage(int x, int y, int z, int c, ilStatus& st, int mode)
{
    ilLockRequest r;
    r.x = x;
    r.y = y;
    r.z = z;
    r.c = c;
    // A failure of the whole call takes precedence over the request's own status. A position
    // outside the image gives a null page with a good status.
    const ilStatus callStatus = lockPageSet(&r, mode, 1);
    st = callStatus ? callStatus : r.status;
    return r.page;
}

void ilImage::unlockPage(ilPage* page)
{
    if (!page)
        return;
    // The request is rebuilt from the position stored in the page, so the pointer is all the
    // caller has to keep. The page is gone afterwards.
    ilLockRequest r;
    r.x = page->x;
    r.y = page->y;
    r.z = page->z;
    r.c = page->c;
    r.page = page;
    unlockPageSet(&r, 1);
}

ilConverter ilImage::bufferConverter(int x, int y, int z, int nx, int ny, int nz, void* buf, int bx, int by, int bz,
                                     int bnx, int bny, int bnz, const ilConfig* cfg)
{
    (void)resetCheck();
    // The tile is the part to transfer and the box is where the caller's buffer lies; both arrive
    // in cfg's coordinate space and are mapped to the image's own. Only the box's mapping yields
    // the flip and transposition, because they describe how the buffer's rows run.
    ilTile tile(x, y, z, nx, ny, nz);
    ilTile box(bx, by, bz, bnx, bny, bnz);
    ilFlip flip = ilNoFlip;
    int transposed = 0;
    mapIntoOwnSpace(cfg, tile);
    if (cfg && cfg->coordSpace != ilOwnSpace)
        mapTile(cfg->coordSpace, box, flip, transposed);
    // A missing type, order or channel count in cfg falls back to the image's own.
    const ilType type = cfg && cfg->type != ilNoType ? cfg->type : m_dataType;
    const ilOrder order = cfg && cfg->order != ilNoOrder ? cfg->order : m_order;
    const int channels = cfg && cfg->channels > 0 ? cfg->channels : m_size.c;
    ilConverter side(buf, type, order, channels, cfg ? cfg->chanList : nullptr, box.nx, box.ny, box.nz, box.x, box.y,
                     box.z, cfg ? cfg->choff : 0);
    // The constructor computed strides for an upright buffer, so they are recomputed here with the
    // mirrors and the exchange of axes.
    side.setFlip(flip, transposed);
    if (!tile.empty())
        side.setClip(tile);
    return side;
}

ilConverter ilImage::imageConverter(void* data)
{
    (void)resetCheck();
    // Describes data as the whole image from its origin in the image's own layout. Assigned to a
    // converter from bufferConverter it reads the image, and assigned from one it writes it.
    return ilConverter(data, m_dataType, m_order, m_size.c, nullptr, m_size.x, m_size.y, m_size.z, 0, 0, 0, 0);
}

void ilImage::mapIntoOwnSpace(const ilConfig* cfg, ilTile& tile, ilTile* keep)
{
    if (!cfg || cfg->coordSpace == ilOwnSpace)
        return;
    // Both boxes go through the same mapping, so they keep their position relative to each other.
    // Without a configuration, or in the image's own space, they are already right.
    mapTile(cfg->coordSpace, tile);
    if (keep)
        mapTile(cfg->coordSpace, *keep);
}

ilConfig ilImage::directCopyConfig(const ilConfig* cfg)
{
    (void)resetCheck();
    ilConfig c(m_dataType, m_order, m_size.c, nullptr, 0, m_coordSpace);
    if (cfg) {
        // The caller's channel list, offset and count are kept, while type, order and space are
        // forced to this image's so that values can be copied without conversion.
        c = *cfg;
        c.type = m_dataType;
        c.order = m_order;
        c.coordSpace = m_coordSpace;
        if (c.channels <= 0)
            c.channels = m_size.c;
    }
    return c;
}

// ---------------------------------------------------------------------------------------------
// Derivation

void ilImage::reset()
{
    // A fill nobody set is brought in line with the present type and channel count. m_minPixel has
    // to be up to date by now, because the default fill is taken from it.
    if (!(m_set & ilAttrFill)) {
        const int n = m_size.c;
        const int have = m_fill.getNumChans();
        if (have > 0 && m_fill.getType() == m_dataType) {
            // Missing channels repeat the last one (a one-channel 7 becomes 7, 7, 7).
            const double last = m_fill.getElem(have - 1);
            for (int i = have; i < n; ++i)
                m_fill.setElem(last, i);
        } else if (have == 0) {
            // The default fill is the type's minimum (0 for the unsigned types).
            m_fill.set(m_dataType, n);
            // The loop asks the pixel for its count, since it may hold fewer channels than the n
            // requested.
            for (int i = 0; i < m_fill.getNumChans(); ++i)
                m_fill.setElem(m_minPixel.getElem(i), i);
        } else {
            // The type has changed since the fill was made, so the whole pixel is converted, not
            // just extended.
            m_fill.convert(m_fill, m_dataType, n);
        }
    }
    if (!(m_set & ilAttrValueRange)) {
        m_minValue = m_minPixel.minElem();
        m_maxValue = m_maxPixel.maxElem();
    }
    ilLink::reset();
}

void ilImage::initColorModel(int anyChannels)
{
    if (m_set & ilAttrColorModel)
        return;
    // The model follows from the channel count, which must be settled before this call. Two
    // channels, or five and more, have no model of their own and become multispectral.
    switch (m_size.c) {
    case 4: m_colorModel = anyChannels ? ilMultiSpectral : ilRGBA; break;
    case 3: m_colorModel = ilRGB; break;
    case 1: m_colorModel = ilMinBlack; break;
    default: m_colorModel = ilMultiSpectral; break;
    }
}

namespace {

// Channels implied by a colour model; 0 for none and for the any-channel model.
int modelChannels(ilColorModel model)
{
    switch (model) {
    case ilMinWhite: case ilMinBlack: case ilRGBPalette: return 1;
    case ilRGB: case ilHSV: case ilCMY: case ilBGR: case ilYCC: return 3;
    case ilRGBA: case ilCMYK: case ilABGR: return 4;
    default: return 0;
    }
}

} // namespace

void ilImage::checkColorModel()
{
    const int implied = modelChannels(m_colorModel);
    // The multispectral model takes any count (it is also what initColorModel gives four
    // channels when any count is asked for); model 0 fits none.
    const bool fits = m_colorModel == ilMultiSpectral || (implied != 0 && implied == m_size.c);
    if (!fits) {
        // A channel count that was set explicitly must agree with the model, or the image gets a
        // bad status. A count nobody set gives way: model ilRGB with a derived count of 4 changes
        // the count to 3.
        if (m_set & ilAttrChannels)
            m_status = ilStatusBadColorModel;
        else if (implied != 0)
            m_size.c = implied;
    }
    // This comes after the correction above, which may have changed m_size.c. A separate-order
    // page holds one channel.
    m_pageSize.c = m_order == ilSeparate ? 1 : m_size.c;
}

void ilImage::initMinMax(int force)
{
    // Forcing also discards values set by a caller, because the tests below look only at these
    // bits.
    if (force)
        m_set &= ~(ilAttrMinPixel | ilAttrMaxPixel | ilAttrValueRange);
    // Doubles hold every type's range exactly (a char minimum of -128 would read back as 128
    // in the char type); every channel has the same value, so four channels stand for more.
    const int n = std::max(1, m_size.c);
    if (!(m_set & ilAttrMinPixel)) {
        m_minPixel.set(ilDouble, n);
        for (int i = 0; i < m_minPixel.getNumChans(); ++i)
            m_minPixel.setElem(ilDataMin(m_dataType), i);
    }
    if (!(m_set & ilAttrMaxPixel)) {
        m_maxPixel.set(ilDouble, n);
        for (int i = 0; i < m_maxPixel.getNumChans(); ++i)
            m_maxPixel.setElem(ilDataMax(m_dataType), i);
    }
    // The range is read from the two pixels, so it has to follow them.
    if (!(m_set & ilAttrValueRange)) {
        m_minValue = m_minPixel.minElem();
        m_maxValue = m_maxPixel.maxElem();
    }
}

// Order, channel count and data type must be known before this call. A c of 0 or less selects one
// channel per page in separate order and all channels otherwise.
void ilImage::initPageSize(int x, int y, int z, int c)
{
    // A page size that was set is kept, and m_pageBytes is then not recomputed here; lockPageSet
    // allows for that by checking the present size itself.
    if (m_set & ilAttrPageSize)
        return;
    if (c <= 0)
        c = m_order == ilSeparate ? 1 : m_size.c;
    m_pageSize = ilSize(x, y, z, c);
    // A page of 64 by 64 by 1 with 4 interleaved channels has 16384 elements, which the data type
    // then turns into bytes.
    const std::int64_t elems = ilElemCount(x, y, z, c);
    // A page too large for any memory reads as the largest byte count: locking it fails.
    m_pageBytes = elems < 0 ? std::numeric_limits<std::int64_t>::max() : ilDataSize64(m_dataType, elems);
}
