// Surface point grids: the setters and the self-contained point records.

#include "agSurfacePoint.h"

namespace {

// Links the entries of a triangle of the given order (listed in order of total degree) over the
// vectors, both ways inside the triangle and null outside it; returns the first entry.
ag_spoint* spointTriangle(ag_spoint* const* entries, double* const* vectors, int order)
{
    auto index = [](int i, int j) { return (i + j) * (i + j + 1) / 2 + j; };
    for (int total = 0; total <= order; ++total) {
        for (int j = 0; j <= total; ++j) {
            const int i = total - j;
            ag_spoint* e = entries[index(i, j)];
            e->P = vectors[index(i, j)];
            e->unext = total < order ? entries[index(i + 1, j)] : nullptr;
            e->vnext = total < order ? entries[index(i, j + 1)] : nullptr;
            e->uprev = i > 0 ? entries[index(i - 1, j)] : nullptr;
            e->vprev = j > 0 ? entries[index(i, j - 1)] : nullptr;
        }
    }
    return entries[0];
}

// The record's own entries as a pointer list.
template <int N>
struct SpointEntries {
    ag_spoint* p[N];
    explicit SpointEntries(ag_spoint* s)
    {
        for (int k = 0; k < N; ++k)
            p[k] = &s[k];
    }
};

} // namespace

ag_spoint* ag_set_sp1(ag_spoint* g00, ag_spoint* g10, ag_spoint* g01, double* P, double* Pu, double* Pv)
{
    ag_spoint* entries[3] = {g00, g10, g01};
    double* vectors[3] = {P, Pu, Pv};
    return spointTriangle(entries, vectors, 1);
}

ag_spoint* ag_set_sp2(ag_spoint* g00, ag_spoint* g10, ag_spoint* g01, ag_spoint* g20, ag_spoint* g11, ag_spoint* g02,
                      double* P, double* Pu, double* Pv, double* Puu, double* Puv, double* Pvv)
{
    ag_spoint* entries[6] = {g00, g10, g01, g20, g11, g02};
    double* vectors[6] = {P, Pu, Pv, Puu, Puv, Pvv};
    return spointTriangle(entries, vectors, 2);
}

ag_spoint* ag_init_spts1(ag_spts1* r)
{
    double* vectors[3] = {r->P, r->Pu, r->Pv};
    return spointTriangle(SpointEntries<3>(r->s).p, vectors, 1);
}

ag_spoint* ag_init_spts2(ag_spts2* r)
{
    double* vectors[6] = {r->P, r->Pu, r->Pv, r->Puu, r->Puv, r->Pvv};
    return spointTriangle(SpointEntries<6>(r->s).p, vectors, 2);
}

ag_spoint* ag_init_spts3(ag_spts3* r)
{
    double* vectors[10] = {r->P, r->Pu, r->Pv, r->Puu, r->Puv, r->Pvv, r->Puuu, r->Puuv, r->Puvv, r->Pvvv};
    return spointTriangle(SpointEntries<10>(r->s).p, vectors, 3);
}

ag_spoint* ag_sp_at(ag_spoint* g, int k, int l)
{
    for (int i = 0; g && i < k; ++i)
        g = g->unext;
    for (int j = 0; g && j < l; ++j)
        g = g->vnext;
    return g;
}
