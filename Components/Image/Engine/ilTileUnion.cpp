/*
 * Computes the box spanning two tiles by solving x, y and z independently with one helper; the
 * constructor fills its own base tile through the same function.
 */
#include "ilTileUnion.h"

namespace {

void tileUnionAxis(std::int32_t& o, std::int32_t& n, std::int32_t ao, std::int32_t an, std::int32_t bo, std::int32_t bn)
{
    if (an <= 0) {
        o = bo;
        n = bn;
    } else if (bn <= 0) {
        o = ao;
        n = an;
    } else {
        // 64-bit ends: two tiles near the coordinate limits must not wrap.
        const std::int64_t lo = std::min<std::int64_t>(ao, bo);
        // Ends are exclusive: origin 0 with extent 4 and origin 10 with extent 2 give origin 0 and
        // extent 12, the gap included.
        const std::int64_t hi = std::max<std::int64_t>(std::int64_t(ao) + an, std::int64_t(bo) + bn);
        o = static_cast<std::int32_t>(lo);
        n = static_cast<std::int32_t>(hi - lo);
    }
}

} // namespace

ilTile& ilTile_union(ilTile& out, const ilTile& a, const ilTile& b)
{
    ilTile r;
    tileUnionAxis(r.x, r.nx, a.x, a.nx, b.x, b.nx);
    tileUnionAxis(r.y, r.ny, a.y, a.ny, b.y, b.ny);
    tileUnionAxis(r.z, r.nz, a.z, a.nz, b.z, b.nz);
    out = r;
    return out;
}

ilTileUnion::ilTileUnion(const ilTile& a, const ilTile& b) { ilTile_union(*this, a, b); }
