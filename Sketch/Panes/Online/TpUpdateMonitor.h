#pragma once
// The update monitor, the older update mechanism: asks the "update" web link for a short reply of
// "KEY=value" lines naming the latest revision and its page, remembers the latest revision, its
// page and the revision the user last opened in "updateCheck.xml" (the preference file's format,
// apart from the user preferences), and offers to open the page. The Help menu's check fetches
// on a worker while the main thread turns the idle tasks, then shows one of four alerts. The
// asynchronous check (next day after a failure, 15 days after an answer) hands an unopened update
// to the update program through the Updater interface; none ships, so launching answers false.
// Main thread.

#include "awPersistentDataMap.h"
#include "awStringCString.h"
#include "awStringIString.h"
#include "awTimeOfDay.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class TpUpdateMonitor {
public:
    // A reply parsed: upper-cased keys and their values.
    class VariableList {
    public:
        explicit VariableList(const awString::CString& reply);
        // The value as a base-10 unsigned number (trailing characters ignored); false when absent.
        bool getUIntValue(const awString::IString& key, std::uint32_t& out) const;
        // Empty when absent.
        awString::IString getValue(const awString::IString& key) const;
        std::size_t size() const { return m_values.size(); }

    private:
        std::map<std::wstring, awString::IString> m_values;
    };

    // The update program, launched to ask the user and asked to quit.
    class Updater {
    public:
        virtual ~Updater() = default;
        virtual bool launch() = 0;
        virtual void quit() = 0;
    };

    // The four alerts' answers.
    enum Prompt { eTakeMeThere = 0, eLater = 1 };

    // The monitor keeping its file in folder (absolute).
    explicit TpUpdateMonitor(const awString::IString& folder);
    virtual ~TpUpdateMonitor();

    // The one monitor, made on first use in the user data folder.
    static TpUpdateMonitor* makeMeTheOne();
    static TpUpdateMonitor* theOne();
    // Installs monitor (owned) as the one; null ends it.
    static void install(std::unique_ptr<TpUpdateMonitor> monitor);

    // The Help menu's check; true when the server answered.
    bool checkForUpdateSync();
    void processServerResponse(const awString::CString& reply);
    // The scheduled check; see the class comment. Answers true unless no address can be made.
    bool checkForUpdateAsync();
    void onAsyncResponseFromServer(const awString::CString* text);
    // The update program's answer: 0 open the page, 1 later, 2 mark as opened.
    void onAsyncUpdatePromptResult(int answer);
    // Asks the update program to quit when it was launched.
    void shutdown();

    bool isUnopenedUpdateAvailable() const;
    virtual bool openURL();
    virtual void onNewUpdateLater();
    void updateLatestRevisionOpened();
    bool isTimeForAutoCheck() const;
    void scheduleNextAutoCheck(bool answered);
    awString::IString strCheckURL();
    bool savePersistentData() const;

    // The alerts (through awAlertMessage's backend).
    virtual void reportNoResponseFromServer();
    virtual void reportNoUpdateAvailable();
    virtual bool promptNewUpdateAvailable();
    virtual bool promptNoNewUpdateAvailable();

    // Not owned; null: no update program.
    void setUpdater(Updater* updater) { m_updater = updater; }
    bool updaterLaunched() const { return m_updaterLaunched; }

    std::uint32_t latestRevision() const { return *m_latestRevision; }
    const awString::IString& latestURL() const { return *m_latestURL; }
    std::uint32_t latestRevisionOpened() const { return *m_latestRevisionOpened; }
    const awTimeOfDay& nextAutomaticCheck() const { return *m_nextCheck; }
    const awString::IString& filePath() const { return m_filePath; }

private:
    void launchUpdater();

    awPersistentDataMap m_map;
    awString::IString m_folder;
    awString::IString m_filePath;
    awString::IString m_checkURL;
    std::uint32_t* m_latestRevision;
    awString::IString* m_latestURL;
    std::uint32_t* m_latestRevisionOpened;
    awTimeOfDay* m_nextCheck;
    Updater* m_updater = nullptr;
    bool m_updaterLaunched = false;
};
