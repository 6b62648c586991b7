# Engine base classes, the host-service table, memory and constant images and the in-memory
# image. Included at the end of this folder's CMakeLists.txt.
target_sources(Image PRIVATE
  SidHostCallbacks.cpp
  ApplyScaleAndOffset.cpp
  Resource.cpp
  Observable.cpp
  PaintList.cpp
  IdList.cpp
  ilTileUnion.cpp
  ilTileComposeIter.cpp
  NullPixel.cpp
  ilMemoryImg.cpp
  ilConstImg.cpp
  ilSPMemoryImg.cpp
)
# Pixel buffers and scale maps are allocated through the container library's hooks, and the
# identifier records keep their identifiers in an aw::list.
target_link_libraries(Image PUBLIC Base_Container)

if(TARGET Image_tests)
  target_sources(Image_tests PRIVATE
    Tests/ResourceTest.cpp
    Tests/ObservableTest.cpp
    Tests/PaintListTest.cpp
    Tests/IdListTest.cpp
    Tests/ilTileComposeTest.cpp
    Tests/SidHostCallbacksTest.cpp
    Tests/ilMemoryImgTest.cpp
    Tests/ilConstImgTest.cpp
    Tests/ilSPMemoryImgTest.cpp
  )
endif()
