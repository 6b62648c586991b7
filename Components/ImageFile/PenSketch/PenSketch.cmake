# The pen-sketch library (namespace Vuva: its log and locks, the pen document model, the WPI
# parser, InkML reading and writing over TinyXML) and the pen-sketch importer awTarvexImporter,
# which paints through a stroke painter its caller supplies.
# Included by Components/ImageFile/CMakeLists.txt, so paths are relative to Components/ImageFile.
find_library(VQ_TINYXML_LIBRARY tinyxml REQUIRED)
find_path(VQ_TINYXML_INCLUDE_DIR tinyxml.h REQUIRED)
add_library(vq_tinyxml INTERFACE)
target_link_libraries(vq_tinyxml INTERFACE ${VQ_TINYXML_LIBRARY})
target_include_directories(vq_tinyxml INTERFACE ${VQ_TINYXML_INCLUDE_DIR})
# Debian's header turns the STL interface on; its library is built with it.
target_compile_definitions(vq_tinyxml INTERFACE TIXML_USE_STL)
list(APPEND imagefile_sources
  PenSketch/VuvaLog.cpp
  PenSketch/VuvaModel.cpp
  PenSketch/VuvaWpi.cpp
  PenSketch/VuvaXml.cpp
  PenSketch/VuvaInkMLDefinitions.cpp
  PenSketch/VuvaInkML.cpp
  PenSketch/awTarvexImporter.cpp
)
list(APPEND imagefile_test_sources
  PenSketch/Tests/PenSketchTestFiles.cpp
  PenSketch/Tests/VuvaLogTest.cpp
  PenSketch/Tests/VuvaModelTest.cpp
  PenSketch/Tests/WpiParserTest.cpp
  PenSketch/Tests/InkMLTest.cpp
  PenSketch/Tests/awPenSketchPainterTest.cpp
)
list(APPEND imagefile_libs vq_tinyxml)
