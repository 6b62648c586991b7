#pragma once
// What the product is called, which version and build it is, and where its user data and web
// links live. One object for the process: makeMeTheOne() makes this portable form; the
// application installs its Qt form (TpQtVersionManager) first. Main thread.

#include "awStringIString.h"

class TpVersionManager {
public:
    TpVersionManager();
    virtual ~TpVersionManager();
    TpVersionManager(const TpVersionManager&) = delete;
    TpVersionManager& operator=(const TpVersionManager&) = delete;

    // The folder of the web-link file: "resources" beside the program; empty when it is missing.
    virtual awString::IString webLinkPath() const;
    // The user's data folder ($XDG_DATA_HOME, else ~/.local/share) joined with relative; the
    // folder itself for an empty relative path; empty when no home folder is known.
    virtual awString::IString preferenceFullPath(const awString::IString& relative) const;

    static awString::IString companyName() { return L"Varnholt"; }
    awString::IString productName() const { return L"Velloquine Pro"; }
    awString::IString productVersion() const { return L"6.0"; }
    awString::IString productVersionWithRevision() const { return L"6.2.5"; }
    awString::IString buildId() const;
    awString::IString cutIdentifier() const;
    awString::IString buildDate() const;
    // The product descriptor's preference path.
    awString::IString productPath() const;
    // "\n<name> 6.2.5.0000 <build date> (Build <build id>)\n", printed by --version.
    awString::IString consoleVersionString() const;

    // The two preferences of the update notice.
    bool* seenAutoUpdateNotification() const { return m_seenAutoUpdateNotification; }
    bool* autoUpdateNotification() const { return m_autoUpdateNotification; }

    // Makes the portable manager when none is installed.
    static void makeMeTheOne();
    // Installs manager (kept until the process ends) as the one; for the platform's subclass.
    static void installManager(TpVersionManager* manager);
    static TpVersionManager* _theOne;

    // The folder holding the running program; empty when it cannot be found.
    static awString::IString programFolder();

private:
    bool* m_seenAutoUpdateNotification;
    bool* m_autoUpdateNotification;
};
