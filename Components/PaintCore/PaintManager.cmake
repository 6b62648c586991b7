# The paint manager: the engine's facade and its global PaintCore, and the host calls it shares
# with the layer stacks. Included by this folder's CMakeLists.txt, so paths are relative to
# Components/PaintCore.
list(APPEND paintcore_sources
  PaintManager.cpp
  PaintCoreHost.cpp
)
list(APPEND paintcore_libs Base_Signal)
