#pragma once
// Surface point grids: entries linked in u and v, each pointing at a vector, the entry i steps
// along unext and j along vnext holding the partial derivative of order i in u and j in v. The
// setters link entries the caller owns; the records hold their vectors and entries in one block.

// One grid entry; links that lead out of the grid are null.
struct ag_spoint {
    ag_spoint* unext;
    ag_spoint* uprev;
    ag_spoint* vnext;
    ag_spoint* vprev;
    double* P;
};

// A surface point with its partials up to order 1, 2 or 3 (3 doubles each), then the entries of
// the triangle in order of total degree (P, Pu, Pv, Puu, Puv, Pvv, Puuu, Puuv, Puvv, Pvvv).
struct ag_spts1 {
    double P[3], Pu[3], Pv[3];
    ag_spoint s[3];
};
struct ag_spts2 {
    double P[3], Pu[3], Pv[3], Puu[3], Puv[3], Pvv[3];
    ag_spoint s[6];
};
struct ag_spts3 {
    double P[3], Pu[3], Pv[3], Puu[3], Puv[3], Pvv[3], Puuu[3], Puuv[3], Puvv[3], Pvvv[3];
    ag_spoint s[10];
};

// A first-order grid: g00.unext g10, g00.vnext g01 with their back links, every other link null,
// the vectors hung on the entries. Returns g00.
ag_spoint* ag_set_sp1(ag_spoint* g00, ag_spoint* g10, ag_spoint* g01, double* P, double* Pu, double* Pv);
// A second-order grid: the links of ag_set_sp1 and g10.unext g20, g10.vnext g11, g01.unext g11,
// g01.vnext g02, each with its back link. Returns g00.
ag_spoint* ag_set_sp2(ag_spoint* g00, ag_spoint* g10, ag_spoint* g01, ag_spoint* g20, ag_spoint* g11, ag_spoint* g02,
                      double* P, double* Pu, double* Pv, double* Puu, double* Puv, double* Pvv);
// Link the record's entries as the triangle of its order over the record's own vectors. Return
// the entry of P.
ag_spoint* ag_init_spts1(ag_spts1* record);
ag_spoint* ag_init_spts2(ag_spts2* record);
ag_spoint* ag_init_spts3(ag_spts3* record);

// The entry k steps along unext and l along vnext from g (null when the grid runs out).
ag_spoint* ag_sp_at(ag_spoint* g, int k, int l);
