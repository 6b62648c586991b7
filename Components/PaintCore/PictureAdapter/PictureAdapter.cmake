# The adapter between layer stacks and the layered pictures that file formats read and write, and
# the engine's stroke painter for readers of pen strokes: the engine's side of the picture-stack port.
# Included by this folder's CMakeLists.txt, so paths are relative to Components/PaintCore.
list(APPEND paintcore_sources
  PictureAdapter/awPictureStackAdapter.cpp
  PictureAdapter/awEngineStrokePainter.cpp
)
list(APPEND paintcore_test_sources
  Tests/awPictureStackAdapterTest.cpp
)
list(APPEND paintcore_libs Picture)
