# SurfacePairs: the decisions on pairs of surfaces (Intersection/): analytic pairs in closed form
# and the overlap of two surfaces at a point, the branches of a surface-surface intersection at a
# collapsed side, and the tangency class of two faces and the definition code of a tedge.
list(APPEND geometry_sources
  Intersection/agSurfacePairs.cpp
  Intersection/agSingBranch.cpp
  Intersection/agEdgeFace.cpp
  Intersection/agTedgeDef.cpp
)
list(APPEND geometry_test_sources
  Tests/agSurfacePairsTest.cpp
  Tests/agSingBranchTest.cpp
  Tests/agEdgeFaceTest.cpp
  Tests/agTedgeDefTest.cpp
)
list(APPEND geometry_bench_sources
  bench/agSurfacePairsBench.cpp
)
