#pragma once
// How a saved document takes the place of its file without ever leaving a damaged one: the new
// file is written completely under a unique temporary name in the target's own folder, then
// renamed over the target in one step, with the old file's permissions and, where the process
// may give them, its owner and group (a new file gets 0666 less the process's mask). A symbolic link is followed first: the file it names is
// replaced and the link stays a link.
//
// Where the folder refuses new files but the file itself may be written, the temporary file goes
// to the user's cache folder instead and is copied over the target afterwards; such a save is
// not atomic, and the log says so (category "save"). The old contents are copied aside (cache
// folder) first and put back byte for byte when the copy over fails.
//
// A temporary name carries the process id (".<name>-vq<pid>-XXXXXX<suffix>"), so that making a
// temporary for a target first removes the ones a killed save of it left behind.
//
// Paths are UTF-8. Thread-safe: nothing is shared between calls.

#include <string>

class TpFileReplacement {
public:
    // The file a save to target must replace: target with every symbolic link resolved, or
    // target itself when it does not exist (yet).
    static std::string sResolveTarget(const std::string& target);
    // Makes an empty file under a unique name beside target (else in the cache folder, when
    // target exists and is writable) and answers its path; empty when neither can be made or
    // target is a folder. The name keeps target's suffix.
    static std::string sMakeTemporary(const std::string& target);
    // Puts the finished temporary file in target's place: a rename when both share a folder,
    // else a copy over target followed by deleting temporary. False when that failed: temporary
    // is kept (the caller removes it) and target holds its old bytes. (Only when even putting
    // them back fails does their copy stay in the cache folder, and the log names it.)
    static bool sReplace(const std::string& temporary, const std::string& target);
    // The user's cache folder for our temporary files ($XDG_CACHE_HOME, else ~/.cache, joined
    // with the product's name), made when missing; empty when it cannot be.
    static std::string sCacheFolder();
};
