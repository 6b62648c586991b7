#pragma once
// Temporary files that carry the id of the process writing them, so that a later writer of the
// same file can tell the ones a killed or crashed process left behind and remove them. Such a
// name is a prefix, the decimal process id, '-', one or more letters or digits, then a suffix
// (".drawing-vq4711-aB3xYz.tif"). Paths are UTF-8. Thread-safe.

#include <string>
#include <sys/types.h>

namespace awOS {

// prefix, this process's id and '-': the start of a temporary name of this process.
std::string temporaryNameStem(const std::string& prefix);

// Whether the process of id pid, whose temporaries these are, has ended (never this process; a
// process of another user's still counts as running).
bool temporaryOwnerGone(pid_t pid);

// Removes from folder the regular files of this user named as above whose process no longer
// exists (never this process's own); answers how many it removed. A folder that cannot be read
// removes nothing.
int removeStaleTemporaries(const std::string& folder, const std::string& prefix, const std::string& suffix);
// The same for temporary folders (named so, without a suffix), each removed with everything in
// it; symbolic links inside are removed, never followed.
int removeStaleTemporaryFolders(const std::string& folder, const std::string& prefix);

} // namespace awOS
