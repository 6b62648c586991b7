#pragma once
// The application object: one for the process, made on first use. It keeps the application's
// own preferences, the application mutex and the preference folder; reads the user-data files
// (a list of entries, each a reader and writer of one file and the map it fills) and writes
// them; hides and shows every panel at once; and runs the start-up and shutdown sequences. The
// steps that belong to libraries above the shell (the window controller, devices, tools, engine
// timers, update checks) are hooks the platform application installs; an empty hook is skipped.
// destroy() ends the object (a later theOne() makes a fresh one), and so does shutdown().
//
// Main thread only. The mutex is recursive; it is held while the preference file is written.

#include "awOSFilename.h"
#include "awPreferenceResetEventHandler.h"
#include "awStringIString.h"
#include "awThreadMutex.h"

#include <functional>
#include <memory>
#include <vector>

class awPersistentDataIO;
class awPersistentDataMap;
class TpSketchMenuManager;
class TpSketchWindowController;

class TpApplication : public awPreferenceResetEventHandler {
public:
    // The user-data files, each owned by the library that defines its format.
    enum UserDataFile { ePreferenceFile = 0,
                        eLagoonMenuFile,
                        eBrushPresetFile,
                        eMarkerColorFile };

    // One user-data file: how to make its reader and writer, the map it reads into and writes
    // from, and when the start-up reads it.
    struct UserDataEntry {
        UserDataFile file;
        std::function<std::unique_ptr<awPersistentDataIO>()> makeIO;
        std::function<awPersistentDataMap&()> map;
        bool readAtStartup = true;
    };

    // The start-up's and shutdown's steps that other libraries supply.
    struct Hooks {
        // Makes the window controller and initialises it; false when either failed.
        std::function<bool()> createWindowController;
        std::function<void()> destroyWindowController;
        // The window controller's open of a file.
        std::function<bool(const awString::IString&)> openFile;
        // Closes the document for quitting, with the save prompt; false when the user cancelled.
        std::function<bool()> closeForQuit;
        // The brush resize pad and the floating panels restored.
        std::function<void()> restorePanels;
        std::function<void()> connectDevices;
        std::function<void()> disconnectDevices;
        std::function<void()> stopEngineTimers;
        std::function<void()> destroyMarkingMenus;
        std::function<void()> deleteAllTools;
        std::function<void()> startUpdateChecks;
        std::function<void()> shutdownUpdateChecks;
        // Makes the menu manager (a TpSketchMenuManager when empty).
        std::function<std::unique_ptr<TpSketchMenuManager>()> makeMenuManager;
    };

    static TpApplication* theOne();
    // Ends the object made by theOne() (nothing when there is none).
    static void destroy();

    // The window controller's open of path when a handler is installed (its answer); otherwise
    // path is kept as the start-up file and the answer is true.
    bool openFile(const awString::IString& path);
    // The window controller's open, installed once it exists; an empty function removes it.
    void setOpenFileHandler(std::function<bool(const awString::IString&)> handler);
    const awString::IString& startupFile() const { return m_startupFile; }

    // --- Start-up and shutdown
    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // Installs each hook given; those left empty keep what was installed before (a library
    // registered at start-up may have installed them).
    void mergeHooks(Hooks hooks);
    // Steps of the libraries above the shell, run in the order added: a start-up step right
    // after the window controller is made (before the first document); a shutdown step after
    // the window controller and the menu manager are gone, also when the start-up failed.
    void addStartupStep(std::function<void()> step) { m_startupSteps.push_back(std::move(step)); }
    void addShutdownStep(std::function<void()> step) { m_shutdownSteps.push_back(std::move(step)); }
    // Reads the user data, makes the menu manager and the window controller, issues File > New,
    // then runs the start-up test (its answer is returned) or opens the start-up file, restores
    // the panels, connects the devices and starts the update checks. False when the application
    // must end: no window controller, or a start-up test that asked to end.
    bool startup();
    // Whether the application may quit now: true without a window controller, and at once after
    // a start-up test (nobody is there to answer a save prompt); otherwise a playback running is
    // stopped (Action > Stop) and the document is closed with the save prompt, whose Cancel
    // answers false.
    bool shouldTerminate();
    // Writes the user data, stops the engine's timers, ends tools, window controller and menu
    // manager, then destroys this object. Nothing may use it afterwards.
    void shutdown();
    TpSketchMenuManager* menuManager() const { return m_menuManager.get(); }
    // TpSketchMenuManager::deferUntilPlaybackEnds of the application's menus; false without them.
    static bool sDeferUntilPlaybackEnds(const std::function<void()>& command);
    // The window controller of the drawing window, which the file actions drive (not owned; null
    // removes it).
    void setWindowController(TpSketchWindowController* controller) { m_windowController = controller; }
    TpSketchWindowController* windowController() const { return m_windowController; }

    // --- User data
    // Adds (or replaces) the entry of its file.
    void addUserDataFile(UserDataEntry entry);
    const std::vector<UserDataEntry>& userDataFiles() const { return m_userData; }
    // Reads every entry read at start-up; true when all were read.
    bool loadPersistentData() const;
    // Shows, one box each, the notices of the user-data files found damaged and moved aside
    // (awPersistentDataIO::sTakeNotices); a headless run prints them.
    static void showUserDataNotices();
    // Whether the start-up read any user-data file: false on a user's first start.
    bool userDataRead() const { return m_userDataRead; }
    // Each writes (reads) its file; false when the file has no entry or the write (read) failed,
    // and a write is refused for a file left alone (awPersistentDataIO::leftAlone).
    bool storeUserPreferences() const;
    bool storeBrushPreferences() const;
    bool storeLagoonPreferences() const;
    bool readLagoonPreferences() const;
    bool storeMarkerColorPreferences() const;
    // "Varnholt/Velloquine Pro/6.0", relative to the user's data folder; made once.
    const awOS::Filename& preferencePath() const;

    // --- Panels
    void toggleUIVisibility();
    void hideUI();
    void showUI();
    bool isUIVisible() const { return m_uiVisible; }
    // While the interface is hidden, records every panel that was shown before as visible for
    // the next start.
    void persistWindowStatus();

    // --- Preferences and state read by the rest of the application
    float* penPressureMultiplier() const { return m_penPressureMultiplier; }
    float* steadyStrokeSmoothness() const { return m_steadyStrokeSmoothness; }
    bool* leftHanded() const { return m_leftHanded; }
    bool* enableRotateCanvas() const { return m_enableRotateCanvas; }
    // The copy of "Enable Rotate Canvas" in force since construction (or the start-up).
    bool rotateCanvasInForce() const { return m_rotateCanvasInForce; }
    void takeRotateCanvasSetting() { m_rotateCanvasInForce = *m_enableRotateCanvas; }
    bool* enableBrushResizeOpacity() const { return m_enableBrushResizeOpacity; }
    bool* enableColorBrightnessSaturation() const { return m_enableColorBrightnessSaturation; }
    bool* enableColorBrightnessOnly() const { return m_enableColorBrightnessOnly; }
    bool* enableColorSaturationOnly() const { return m_enableColorSaturationOnly; }
    bool smoothToolActive() const { return m_smoothToolActive; }
    void setSmoothToolActive(bool active) { m_smoothToolActive = active; }
    bool isStarted() const { return m_started; }
    void setStarted() { m_started = true; }
    awThread::Mutex& mutex() { return m_mutex; }

    void OnToResetData(awPersistentData::PrefResetType resetType) override;
    void OnToUpdateUI(awPersistentData::PrefResetType resetType) override;

private:
    TpApplication();
    ~TpApplication() override;
    TpApplication(const TpApplication&) = delete;
    TpApplication& operator=(const TpApplication&) = delete;

    const UserDataEntry* entry(UserDataFile file) const;
    bool readEntry(const UserDataEntry& entry) const;
    bool writeEntry(UserDataFile file) const;

    awThread::Mutex m_mutex;
    bool m_uiVisible = true;
    // Filled by hideUI(): which panels were shown, and whether the lagoon was in nub mode.
    bool m_remembered[8] = {};
    bool m_rememberedNub = false;
    bool m_started = false;
    mutable bool m_userDataRead = false;
    float* m_penPressureMultiplier;
    float* m_steadyStrokeSmoothness;
    bool* m_leftHanded;
    bool* m_enableRotateCanvas;
    bool m_rotateCanvasInForce;
    bool m_smoothToolActive = false;
    bool* m_enableBrushResizeOpacity;
    bool* m_enableColorBrightnessSaturation;
    bool* m_enableColorBrightnessOnly;
    bool* m_enableColorSaturationOnly;
    awString::IString m_startupFile;
    std::function<bool(const awString::IString&)> m_openFile;
    std::vector<UserDataEntry> m_userData;
    Hooks m_hooks;
    std::vector<std::function<void()>> m_startupSteps;
    std::vector<std::function<void()>> m_shutdownSteps;
    std::unique_ptr<TpSketchMenuManager> m_menuManager;
    bool m_haveWindowController = false;
    bool m_askingToQuit = false; // the save prompt of a quit is up
    TpSketchWindowController* m_windowController = nullptr;
};
