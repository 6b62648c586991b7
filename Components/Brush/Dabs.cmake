# Dabs: brush profiles, the stamp, brush parameters, brush material images and dab images.
# Included by this folder's CMakeLists.txt.
target_sources(Brush PRIVATE
  GenericFunction.cpp
  Poly1D.cpp
  SolidProfile.cpp
  SplineProfile.cpp
  LinearProfile.cpp
  BrushProfile.cpp
  ImagePaintObj.cpp
  Stamp.cpp
  BrushParameters.cpp
  ProfileLut.cpp
  ILStampImgKey.cpp
  ILStampImg.cpp
)

if(TARGET Brush_tests)
  target_sources(Brush_tests PRIVATE
    Tests/BrushProfileTest.cpp
    Tests/StampTest.cpp
    Tests/BrushParametersTest.cpp
    Tests/ImagePaintObjTest.cpp
    Tests/ILStampImgTest.cpp
    Tests/ILStampImgKeyTest.cpp
  )
endif()

if(TARGET Brush_bench)
  target_sources(Brush_bench PRIVATE
    bench/ILStampImgBench.cpp
  )
endif()
