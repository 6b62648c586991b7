#ifndef AW_OS_COPYFILEIMPL_H
#define AW_OS_COPYFILEIMPL_H

namespace awOS {

// Where copying the bytes of one regular file stopped, and the error number at that point.
struct CopyFileOutcomeImpl {
    enum Stage {
        eDone,
        eSourceMissing,     // stat of the source failed
        eSameFile,          // the target is the source (same device and inode)
        eTargetIsFolder,
        eTargetNotRegular,  // a device, FIFO or socket: never written
        eTargetExists,      // and overwriting was not allowed
        eSourceOpen,        // the source could not be opened
        eTargetCreate,      // the target (or its replacement beside it) could not be made
        eRead,
        eWrite              // writing, flushing, or putting the replacement in place failed
    };
    Stage stage;
    int errorNumber;        // errno of the failing call; 0 when the stage says it all
};

// Copies the bytes of from (UTF-8 path) onto to. A missing target is created with 0666 before
// the process's mask and removed again when the copy fails. An existing target (overwrite true)
// is never written in place: the bytes go to a new file in the target's folder that takes the
// old file's permissions and is renamed over the target only when complete, so a failed copy
// leaves the old target as it was. A symbolic link as target is followed: the file it points to
// is replaced and the link stays. Only regular files are copied: a source or target that is a
// device, FIFO or socket is refused, never opened. No dates or attributes of the source are
// carried over.
CopyFileOutcomeImpl copyFileImpl(const char* from, const char* to, bool overwrite);

// Makes to a symbolic link holding the text of the link from, so a relative link stays relative
// and nothing it points to is read. An entry at to that is not a folder is replaced whole: the
// new link is made beside it under a fresh name and renamed over it (eTargetIsFolder for a folder;
// eSourceMissing when from is no link).
CopyFileOutcomeImpl copyLinkImpl(const char* from, const char* to);

} // namespace awOS

#endif
