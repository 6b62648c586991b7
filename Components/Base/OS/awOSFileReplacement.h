#pragma once
// How every writer of a user's file (a saved document, the preferences and the other user-data
// files, the error-report counters) takes the place of the file without ever leaving a damaged
// one: the new file is written completely under a unique temporary name in the target's own
// folder, then renamed over the target in one step, with the old file's permissions and, where
// the process may give them, its owner and group (a new file gets 0666 less the process's mask).
//
// A symbolic link is followed: the file it names is replaced and the link stays a link. Only a
// regular file (or a name where nothing is yet) is ever replaced: a folder, a device, a FIFO or a
// socket in the target's place, directly or behind a link, is refused before anything is written
// and never opened, so a save never blocks on a FIFO nor turns a device into a file.
//
// Where the folder refuses new files but the file itself may be written, the temporary file goes
// to the user's cache folder instead and is copied over the target afterwards; such a save is
// not atomic, and the note sReplace gives says so (the caller logs it). The old contents are
// copied aside (cache folder) first and put back byte for byte when the copy over fails.
//
// A temporary is made and named as awOSTemporaryFiles.h says (".<name>-vq<id>-XXXXXX<suffix>",
// the id of the program instance), and is listed in the instance's record in the cache folder
// ("temporaries/<id>") from before it exists until the save ends (sReplace once the file is in
// place, sDiscardTemporary otherwise), so the record lists only the saves in flight and is removed
// when none is. The temporaries a killed save left go, with its record and lock file, once its
// instance has surely ended (its lock file is found and its lock can be taken): by the next
// temporary made (the next save, to any folder) and at start-up (sRemoveLeftTemporaries). Only a
// listed file is ever removed, never one the program did not make, nor one of an instance still
// running, wherever it runs.
//
// Paths are UTF-8. Thread-safe: the record of temporaries in flight, the one thing shared between
// calls, is kept under a lock (awOSTemporaryFiles).

#include <cstddef>
#include <string>

namespace awOS {

class FileReplacement {
public:
    // The file a save to target must replace: target with every symbolic link resolved, or
    // target itself when it does not exist (yet).
    static std::string sResolveTarget(const std::string& target);
    // Why target (links followed) may not be replaced: empty for a regular file or a name where
    // nothing is, else the cause ("it is a folder", "it is a device", "it is a FIFO", "it is a
    // socket").
    static std::string sRefusal(const std::string& target);
    // sRefusal(target).empty() without allocating: async-signal-safe (stat only), for the crash
    // handler's writer.
    static bool sIsReplaceable(const char* target);
    // Makes an empty file under a unique name beside target (else in the cache folder, when
    // target exists and is writable) and answers its path; empty when neither can be made or
    // target is refused (sRefusal). The name keeps target's suffix.
    static std::string sMakeTemporary(const std::string& target);
    // Puts the finished temporary file in target's place: a rename when both share a folder,
    // else a copy over target followed by deleting temporary; either way temporary is then out of
    // the record. False when that failed or target has become something sRefusal refuses:
    // temporary is kept, still listed (the caller gives it to sDiscardTemporary), and target
    // holds its old bytes. (Only when even putting them back fails does their copy stay in the
    // cache folder, and the note names it.) note, when given, gets one line for the log when the
    // save was not an atomic rename or was refused, and is left alone otherwise.
    static bool sReplace(const std::string& temporary, const std::string& target, std::string* note = nullptr);
    // Removes a temporary of sMakeTemporary's that will not be put in place (the save failed or
    // was cancelled) and takes it out of the record.
    static void sDiscardTemporary(const std::string& temporary);
    // Removes the temporaries made by instances that have surely ended that are still there, as
    // their records list them, then the records and the instances' lock files, whatever the
    // records' size (awOS::removeTemporariesOfEndedInstances); answers how many temporaries it
    // removed.
    static int sRemoveLeftTemporaries();
    // The user's cache folder for our temporary files ($XDG_CACHE_HOME, else ~/.cache, joined
    // with the product's name), made when missing; empty when it cannot be.
    static std::string sCacheFolder();

private:
    // sReplace but for the record.
    static bool sPutInPlace(const std::string& temporary, const std::string& target, std::string* note);
};

// Opens path (links followed) for reading only when it is a regular file: a FIFO, a device, a
// socket or a folder is refused without waiting for a writer, so no reader of outside bytes ever
// blocks on one. Answers the descriptor (close-on-exec, blocking reads) or -1, with why set to
// the cause ("it is a FIFO", "No such file or directory", ...) when why is given.
int openRegularFile(const std::string& path, std::string* why = nullptr);
// Reads the whole regular file at path (openRegularFile) into bytes; false, bytes untouched and
// why set, when it cannot be opened, cannot be read or holds more than maxBytes (then why says
// so: nothing past the bound is read).
bool readRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes, std::string* why = nullptr);

} // namespace awOS
