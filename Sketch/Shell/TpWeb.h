#pragma once
// The web pages the application opens (the Help menu, the dialogs' help buttons, the update
// check), each named by a short link key. A key's address comes from the link file
// "webLinks.xml" (the typed-preference format, read once when the object is made) when it holds
// a text entry of that exact key, else from the fixed table, else the product's home page. Keys
// are compared case-sensitively. One object for the process, reached through _theOne: callers
// that find it null call makeMeTheOne(); the Qt application installs its TpQtWeb first. Main
// thread.

#include "awPersistentDataMap.h"
#include "awStringIString.h"

class TpWeb {
public:
    // The key of the product's online documentation.
    static const awString::IString HELP_LINK;

    // Reads "webLinks.xml" from linkFolder; an empty folder or a missing or damaged file leaves
    // the fixed table alone in charge.
    explicit TpWeb(const awString::IString& linkFolder);
    virtual ~TpWeb();
    TpWeb(const TpWeb&) = delete;
    TpWeb& operator=(const TpWeb&) = delete;

    awString::IString makeUrl(const awString::IString& key) const;
    // The link file's address of key alone, without the fixed table and the home page: empty
    // when the file names none (the online services then ask nothing of the network).
    awString::IString linkedUrl(const awString::IString& key) const;
    // Opens the desktop's browser at makeUrl(key) (awWeb); answers what the browser answered.
    bool openBrowserAt(const awString::IString& key) const;

    // The fixed address of key; the home page for any key the table does not hold.
    static awString::IString fixedUrl(const awString::IString& key);

    // Makes the portable object (its link folder the version manager's) when none is installed.
    static void makeMeTheOne();
    // Installs web (not owned; it must outlive every use) as the one; null removes it.
    static void install(TpWeb* web);
    static TpWeb* _theOne;

private:
    awPersistentDataMap m_links;
};
