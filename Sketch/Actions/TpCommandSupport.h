#pragma once
// Steps the undoable commands share: marking the current document changed and opening a named
// undo group in the installed undo manager.

namespace awUndo {
class Group;
}

namespace TpCommandSupport {

// setDirty(true) on the current document; nothing without one. Safe on the background worker
// while the main thread waits (the document then only notes the change).
void markDocumentDirty();
// A change no undo takes back: the current document stays edited until its next save, whatever
// undo and redo do. Main thread.
void markDocumentDirtyWithoutUndo();
// A new group of that name (not dynamic) in the installed undo manager; null without a manager
// or when the manager refuses new groups (undo switched off).
awUndo::Group* newGroup(const char* name);

} // namespace TpCommandSupport
