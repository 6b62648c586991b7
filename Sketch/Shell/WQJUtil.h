#pragma once
// The file-system side of handing a copy of the drawing to the sibling design application: the
// private exchange folder, the names of the files in it and its removal at shutdown. The design
// application is never installed on this platform, so it is never found and nothing is launched.
//
// The exchange folder is "QVX790407AITIFF" under the user's runtime folder ($XDG_RUNTIME_DIR),
// else under the user's caches folder ($XDG_CACHE_HOME, else ~/.cache). It is used only when it
// is a real folder (not a link) of this user with no access for others, made with 0700 when
// missing; anything else in its place leaves the run without an exchange folder. cleanup removes
// only the folder this run found or made, and follows no link inside it. Main thread.

#include "awStringIString.h"

class WQJUtil {
public:
    // "<folder>/<uuid>.aicd_dcia.<base name of documentPath without its suffix>.tiff"; "_" for the
    // base name of an empty path. Empty when there is no exchange folder.
    static awString::IString tmpFilenameExchanging(const awString::IString& documentPath);

    // Empties and removes the exchange folder found or made in this run, then forgets it. False
    // when there is none, when it is no longer this user's folder, or when a deletion failed.
    static bool cleanup();

    // The design application is not installed here: false and empty.
    static bool hasWQJ() { return false; }
    static awString::IString WQJBundlePath() { return {}; }

    // The exchange folder, found or made on first use and remembered; empty when there is none.
    static const awString::IString& exchangeFolder();

    // Tests: forgets the remembered folder without touching it; the unlinkat the clean-up calls
    // (null restores the system's).
    static void sForgetFolder();
    using Unlinker = int (*)(int folder, const char* name, int flags);
    static void sSetUnlinker(Unlinker unlinker);
};
