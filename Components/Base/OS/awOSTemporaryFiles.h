#pragma once
// Temporary files and folders that carry the id of the program instance writing them, so that a
// later instance can tell the ones a killed or crashed instance left behind and remove them, and
// never one of an instance still running, whatever process ids look like from where it runs
// (another PID namespace, a sandbox, a container, another machine over a shared home).
//
// An instance's id is 16 lowercase hex digits drawn at random when it first needs one (a forked
// child draws its own: it owns none of its parent's temporaries). Before the id goes into any
// name, the instance takes an exclusive lock (an open-file-description lock: it holds across PID
// namespaces on one kernel and over NFS) on its lock file "<cache>/temporaries/<id>.lock", made
// then, and holds it until it ends. A temporary's name is a prefix, the id, '-', six letters or
// digits, then a suffix (".drawing-vq0123456789abcdef-aB3xYz.tif"). Every temporary is listed in
// the instance's record "<cache>/temporaries/<id>" before it is made (the record is rewritten whole
// through "<id>.new" and a rename, so a kill never leaves it half written) and taken out once it
// is gone or in place: a kill at any moment leaves no temporary that no record lists.
//
// An instance has surely ended only when its lock file is found in this user's cache folder and
// its lock can be taken. A sweeper holds that lock while it removes what the instance left (its
// lock file last), so an instance starting meanwhile cannot take the id up. A lock file not found
// is an owner unknown here (another cache folder: a sandboxed package, another user): what it made
// is never removed. Neither are names of earlier versions, which carried a process id (digits
// only): their owner cannot be told from a live one. Only regular files (and temporary folders)
// of this user are ever removed. A normal exit removes the instance's temporaries, record and lock
// file.
//
// Paths are UTF-8. Thread-safe.

#include <string>
#include <sys/types.h>

namespace awOS {

// prefix, this instance's id and '-': the start of a temporary name of this instance.
std::string temporaryNameStem(const std::string& prefix);

// Makes a new empty file in folder named prefix, the id, '-', a unique part and suffix, with mode
// less the process's mask, listed in this instance's record first; answers its descriptor (write
// only, close-on-exec) and sets path, or answers -1 (errno set), nothing left listed.
int makeTemporaryFile(const std::string& folder, const std::string& prefix, const std::string& suffix, mode_t mode,
                      std::string& path);
// The same for a folder (mode 0700, no suffix); answers its path, empty when it cannot be made.
std::string makeTemporaryFolder(const std::string& folder, const std::string& prefix);
// Takes path, made above, out of the record once nothing is left under its name (it was renamed
// into place or removed); one still there stays listed, for the sweep once this instance ends.
void forgetTemporary(const std::string& path);

// Removes from folder the regular files of this user named as above whose instance has surely
// ended; answers how many it removed. A folder that cannot be read removes nothing.
int removeStaleTemporaries(const std::string& folder, const std::string& prefix, const std::string& suffix);
// The same for temporary folders (named so, without a suffix), each removed with everything in
// it; symbolic links inside are removed, never followed.
int removeStaleTemporaryFolders(const std::string& folder, const std::string& prefix);
// Removes, for every instance that has surely ended, the temporaries its record lists that are
// still there (regular files or folders of this user named with its id), then its record (also
// one left half rewritten) and its lock file, whatever the record's size; answers how many
// temporaries it removed. A record that cannot be read to its end stays, and so does its lock file.
int removeTemporariesOfEndedInstances();

} // namespace awOS
