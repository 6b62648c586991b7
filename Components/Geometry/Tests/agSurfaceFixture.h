#pragma once
// A fixture for the surface tests: registers the kernel's classes and frees the surfaces a test
// keeps.

#include "agGeneric.h"
#include "agKernel.h"
#include "agSurface.h"
#include "agTestClasses.h"
#include "agTestSurfaces.h"

#include <gtest/gtest.h>

#include <vector>

class agSurfaceFixture : public ::testing::Test {
protected:
    void SetUp() override { agTestRegisterClasses(); }
    void TearDown() override
    {
        for (ag_surface*& s : m_surfaces)
            ag_db_srf(&s);
        ag_cleanup();
    }
    ag_surface* keep(ag_surface* s)
    {
        EXPECT_NE(s, nullptr);
        m_surfaces.push_back(s);
        return s;
    }
    static ag_ob* ob(ag_surface* s) { return reinterpret_cast<ag_ob*>(s); }
    // The unit-square bilinear in the plane z = 0 (dim 3, knots 0, 1).
    ag_surface* unitSquare()
    {
        return keep(agTestMakeSurface(3, 1, 1, {0, 1}, {0, 1}, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}));
    }
    std::vector<ag_surface*> m_surfaces;
};
