# Paint undo: the records of strokes, canvases and their combinations, and the paint undo list
# that holds them for the application's undo commands. Included by this folder's CMakeLists.txt,
# so paths are relative to Components/PaintCore.
list(APPEND paintcore_sources
  Undo/PntUndoOper.cpp
  Undo/PntUndoLS.cpp
  Undo/PntUndoLayer.cpp
  Undo/PntUndoLayerStack.cpp
  Undo/PntUndoStroke.cpp
  Undo/PntUndoCombo.cpp
  Undo/PntUndoDatabase.cpp
  Undo/PntUndoList.cpp
)
list(APPEND paintcore_test_sources
  Tests/PntUndoTest.cpp
)
