# The paint-core memory manager and its block allocators. Included at the end of this folder's
# CMakeLists.txt, so paths are relative to Components/Image.
target_sources(Image PRIVATE
  PCoreMemBlockAllocator.cpp
  PCoreTinyBlockAllocator.cpp
  PCoreChunkBlockAllocator.cpp
  PCoreMemMgr.cpp
  PCoreMemMgrNew.cpp
)
target_link_libraries(Image PUBLIC Base_Thread Base_Container)
if(TARGET Image_tests)
  target_sources(Image_tests PRIVATE
    Tests/PCoreBlockAllocatorTest.cpp
    Tests/PCoreMemMgrTest.cpp
  )
endif()
# Image_bench may already exist (made by another part of this folder); then join it.
if(TARGET Image_bench)
  target_sources(Image_bench PRIVATE bench/PCoreMemMgrBench.cpp)
else()
  vq_add_bench(Image SOURCES bench/PCoreMemMgrBench.cpp LIBS Image)
endif()
