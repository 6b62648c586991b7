# Paint undo: the records of strokes, canvases and their combinations, and the paint undo list
# that holds them for the application's undo commands. Included by this folder's CMakeLists.txt,
# so paths are relative to Components/PaintCore.
list(APPEND paintcore_sources
  PntUndoOper.cpp
  PntUndoLS.cpp
  PntUndoLayer.cpp
  PntUndoLayerStack.cpp
  PntUndoStroke.cpp
  PntUndoCombo.cpp
  PntUndoDatabase.cpp
  PntUndoList.cpp
)
