# The paint manager: the engine's facade and its global PaintCore (canvases, strokes, display and
# thumbnails), and the host calls it shares with the layer stacks. Included by this folder's
# CMakeLists.txt, so paths are relative to Components/PaintCore.
list(APPEND paintcore_sources
  PaintManager.cpp
  PaintManagerStrokes.cpp
  PaintManagerDisplay.cpp
  PaintCoreHost.cpp
)
list(APPEND paintcore_libs Base_Signal)
