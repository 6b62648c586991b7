#pragma once
// The help service: opens the application's help at a topic and its PDF manuals. One per
// process, reached through _theOne; a caller that finds it null calls makeMeTheOne(). The
// application installs the platform help at start-up (awQtHelp); without it, makeMeTheOne()
// makes a help service that opens nothing. Main thread only.

#include "awStringIString.h"

class awHelp {
public:
    virtual ~awHelp();
    // Opens the help book at its index page; the topic ("Help_Hotkeys", ...) is not used.
    virtual void showHelpTopic(const awString::IString& topic) = 0;
    virtual void showHelp() = 0;
    // Opens the PDF manual "Help/<name>.pdf" of the resources with the default viewer;
    // answers whether that succeeded.
    virtual bool showPDFHelp(const awString::IString& name) = 0;
    // True: every build ships its manuals.
    virtual bool supportPDFHelp(const awString::IString& name);
    // The name itself; platforms may answer the manual's full path.
    virtual awString::IString getPDFHelpFullPath(const awString::IString& name) const;

    void showHelpIndex() { showHelpTopic(awString::IString(L"index")); }

    static void makeMeTheOne();
    // The platform layer's help (not owned; it must outlive every use). Null uninstalls.
    static void installPlatformHelp(awHelp* help);

    static awHelp* _theOne;
};
