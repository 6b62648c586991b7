#include "ilConverter.h"

#include "ilConvIter.h"
#include "ilPixel.h"

ilConverter::ilConverter(void* data_, ilType type_, ilOrder order_, int channels_, const int* list, int nx, int ny,
                         int nz, int x, int y, int z, int offset)
    : data(data_), extent(x, y, z, nx, ny, nz), xStride(0), yStride(0), zStride(0), choff(offset), chanStride(0),
      channels(channels_), clip(), type(type_), order(channels_ < 2 ? ilSeparate : order_), chanList(list),
      doClip(0), mirrorX(0), mirrorY(0), transposed(0), excluded(), isConst(0)
{
    resetStrides();
}

ilConverter::ilConverter(ilPixel& value, const ilTile* excludedBox, const int* list, int offset)
    : data(value.getData()), extent(), xStride(0), yStride(0), zStride(0), choff(offset), chanStride(1),
      channels(value.getNumChans()), clip(), type(value.getType()), order(ilSeparate), chanList(list), doClip(0),
      mirrorX(0), mirrorY(0), transposed(0), excluded(excludedBox ? *excludedBox : ilTile()), isConst(1)
{
}

void ilConverter::resetStrides()
{
    if (isConst) {
        xStride = yStride = zStride = 0;
        chanStride = 1;
        return;
    }
    // Products in unsigned 64 bits, which wrap instead of being undefined: a plane of a large
    // image may hold more than 2^31 elements, and only its z stride, never multiplied by
    // anything but 0 in a one-plane transfer, would overflow; a box from a damaged file may be
    // larger still. The narrowing below keeps the low 32 bits (well defined).
    const std::uint64_t nx = static_cast<std::uint64_t>(std::int64_t(extent.nx));
    const std::uint64_t ny = static_cast<std::uint64_t>(std::int64_t(extent.ny));
    const std::uint64_t nz = static_cast<std::uint64_t>(std::int64_t(extent.nz));
    const std::uint64_t c = static_cast<std::uint64_t>(std::int64_t(channels));
    std::uint64_t xs, ys, zs, cs;
    // A transposed buffer's rows run along the image's y axis.
    switch (order) {
    case ilInterleaved:
        xs = transposed ? ny * c : c;
        ys = transposed ? c : nx * c;
        zs = nx * ny * c;
        cs = 1;
        break;
    case ilSequential:
        xs = transposed ? c * ny : 1;
        ys = transposed ? 1 : nx * c;
        zs = nx * c * ny;
        cs = transposed ? ny : nx;
        break;
    default: // separate
        xs = transposed ? ny : 1;
        ys = transposed ? 1 : nx;
        zs = nx * ny;
        cs = nx * ny * nz;
        break;
    }
    xStride = static_cast<std::int32_t>(mirrorX ? 0 - xs : xs);
    yStride = static_cast<std::int32_t>(mirrorY ? 0 - ys : ys);
    zStride = static_cast<std::int32_t>(zs);
    chanStride = static_cast<std::int32_t>(cs);
}

void ilConverter::setClip(const ilTile& clipBox)
{
    clip = clipBox;
    doClip = 1;
}

void ilConverter::setFlip(ilFlip flip, int transposed_)
{
    mirrorX = (flip & ilXFlip) ? 1 : 0;
    mirrorY = (flip & ilYFlip) ? 1 : 0;
    transposed = transposed_ ? 1 : 0;
    resetStrides();
}

ilTile ilConverter::effectiveBox() const { return doClip ? ilTile(extent, clip) : extent; }

int ilConverter::findChannel(int k) const
{
    if (k < 0)
        return -1;
    if (chanList) {
        for (int j = 0; j < channels; ++j)
            if (chanList[j] == k)
                return j;
        return -1;
    }
    const int j = k - choff;
    return (j >= 0 && j < channels) ? j : -1;
}

std::ptrdiff_t ilConverter::elementOffset(int px, int py, int pz) const
{
    if (isConst)
        return 0;
    // With a mirror the stride is negative and the position is measured from the box's far end.
    const std::ptrdiff_t ox = mirrorX ? std::ptrdiff_t(extent.x + extent.nx - 1 - px) * -std::ptrdiff_t(xStride)
                                      : std::ptrdiff_t(px - extent.x) * xStride;
    const std::ptrdiff_t oy = mirrorY ? std::ptrdiff_t(extent.y + extent.ny - 1 - py) * -std::ptrdiff_t(yStride)
                                      : std::ptrdiff_t(py - extent.y) * yStride;
    const std::ptrdiff_t oz = std::ptrdiff_t(pz - extent.z) * zStride;
    return ox + oy + oz;
}

ilConverter& ilConverter::operator=(ilConverter& source)
{
    if (isConst || !data)
        return *this; // a constant or a missing buffer cannot be written

    const ilTile dstBox = effectiveBox();
    ilTile region;
    ilConverter* src = &source;
    ilPixel widened;
    ilConverter wide(source);
    if (source.isConst) {
        region = source.doClip ? ilTile(dstBox, source.clip) : dstBox;
        // A constant with fewer channels than the destination is widened to the destination's
        // type and channel count, each new channel repeating the constant's last one, so that a
        // one-channel value fills every channel. With a channel list the constant already names
        // the image channels it holds; widening it would read past the caller's list.
        if (source.channels < channels && !source.chanList) {
            const ilPixel original(source.type, source.channels, source.data);
            widened.convert(original, type, channels);
            wide.data = widened.getData();
            wide.type = widened.getType();
            wide.channels = widened.getNumChans();
            src = &wide;
        }
    } else {
        if (!source.data)
            return *this;
        region = ilTile(dstBox, source.effectiveBox());
    }
    if (region.empty())
        return *this;

    ilConvIter iter(*this, *src);
    const ilTile& ex = src->excluded;
    if (ex.empty()) {
        iter.convert(region);
        return *this;
    }
    const ilTile o(region, ex); // the overlap
    if (o.empty()) {
        iter.convert(region);
        return *this;
    }
    if (ex.contains(region))
        return *this;
    // The parts of the region outside the excluded box, as up to six boxes: below in z, below
    // in y, left in x, right in x, above in y, above in z.
    const int rx1 = region.x + region.nx, ry1 = region.y + region.ny, rz1 = region.z + region.nz;
    const int ox1 = o.x + o.nx, oy1 = o.y + o.ny, oz1 = o.z + o.nz;
    const ilTile parts[6] = {
        {region.x, region.y, region.z, region.nx, region.ny, o.z - region.z},
        {region.x, region.y, o.z, region.nx, o.y - region.y, o.nz},
        {region.x, o.y, o.z, o.x - region.x, o.ny, o.nz},
        {ox1, o.y, o.z, rx1 - ox1, o.ny, o.nz},
        {region.x, oy1, o.z, region.nx, ry1 - oy1, o.nz},
        {region.x, region.y, oz1, region.nx, region.ny, rz1 - oz1},
    };
    for (const ilTile& part : parts)
        if (!part.empty())
            iter.convert(part);
    return *this;
}
