#include "TpApplication.h"

#include "TpZazevaDeroController.h"

#include "TpAppVersion.h"
#include "TpBrushLibraryIO.h"
#include "TpBrushPresets.h"
#include "awFerloPreset.h"
#include "awFerloPresetIO.h"
#include "TpPanelLink.h"
#include "TpSketchMenuManager.h"
#include "TpTestHarness.h"
#include "awAlertMessage.h"
#include "awAction.h"
#include "awActionFactory.h"
#include "awDictionary.h"
#include "awNumberValue.h"
#include "awOSFileReplacement.h"
#include "awOSFileUtils.h"
#include "awPlaybackManager.h"
#include "awThreadMutexOp.h"
#include "awUserPreference.h"
#include "awUserPreferenceIO.h"
#include "awUtilStartupTrace.h"

namespace {

TpApplication* s_application = nullptr;

const wchar_t* const kPenPressureMultiplier = L"Pen Pressure Multiplier";
const wchar_t* const kSteadyStrokeSmoothness = L"Steady Stroke Smoothness";
const wchar_t* const kLeftHanded = L"Left Handed";
const wchar_t* const kEnableRotateCanvas = L"Enable Rotate Canvas";
const wchar_t* const kEnableBrushResizeOpacity = L"Enable Brush Resize Opacity";
const wchar_t* const kEnableColorBrightnessSaturation = L"Enable Color Brightness Saturation";
const wchar_t* const kEnableColorBrightnessOnly = L"Enable Color Brightness Only";
const wchar_t* const kEnableColorSaturationOnly = L"Enable Color Saturation Only";

// The reset groups this object answers.
constexpr awPersistentData::PrefResetType kResetBrush = 1;
constexpr awPersistentData::PrefResetType kResetGeneral = 8;
constexpr awPersistentData::PrefResetType kResetLayout = 16;

constexpr TpPanelLink::Panel kHiddenPanels[] = {
    TpPanelLink::eBrushPalette,
    TpPanelLink::eBrushEditor,
    TpPanelLink::eBrushResizePad,
    TpPanelLink::eColorPad,
    TpPanelLink::eColorEditor,
    TpPanelLink::eLayersEditor,
    TpPanelLink::eToolPalette,
    TpPanelLink::eMarkerColorLibrary,
};

} // namespace

TpApplication* TpApplication::theOne()
{
    if (!s_application)
        s_application = new TpApplication();
    return s_application;
}

void TpApplication::destroy()
{
    delete s_application;
    s_application = nullptr;
}

namespace {

// A user-data file the application owns: one that cannot be read whole (damaged, or a FIFO or
// device in its place) is moved aside before anything can write over it, and the person is told
// once (awPersistentDataIO::keepDamagedAside). A missing file is a first start.
template <class FileIO>
class KeptAsideFileIO final : public FileIO {
public:
    // answerDamaged: what a damaged file's read answers (the marker colours keep what was read
    // before the damage and never fail the start-up).
    explicit KeptAsideFileIO(bool answerDamaged) : m_answerDamaged(answerDamaged) {}

    bool read(awPersistentDataMap& map) const override
    {
        const awString::IString nonRegular = this->nonRegularCause();
        if (nonRegular.length() != 0) {
            (void)this->keepDamagedAside(nonRegular);
            return m_answerDamaged;
        }
        if (!awOS::doesFileExist(this->fileName))
            return m_answerDamaged;
        if (FileIO::read(map))
            return true;
        (void)this->keepDamagedAside(awString::IString(L"the file is damaged"));
        return m_answerDamaged;
    }

private:
    bool m_answerDamaged;
};

} // namespace

TpApplication::TpApplication()
    : m_penPressureMultiplier(awUserPreferenceFloat::sCreate(kPenPressureMultiplier, 1.0f)),
      m_steadyStrokeSmoothness(awUserPreferenceFloat::sCreate(kSteadyStrokeSmoothness, 0.2f)),
      m_leftHanded(awUserPreferenceBool::sCreate(kLeftHanded, false)),
      m_enableRotateCanvas(awUserPreferenceBool::sCreate(kEnableRotateCanvas, true)),
      m_rotateCanvasInForce(*m_enableRotateCanvas),
      m_enableBrushResizeOpacity(awUserPreferenceBool::sCreate(kEnableBrushResizeOpacity, false)),
      m_enableColorBrightnessSaturation(awUserPreferenceBool::sCreate(kEnableColorBrightnessSaturation, true)),
      m_enableColorBrightnessOnly(awUserPreferenceBool::sCreate(kEnableColorBrightnessOnly, false)),
      m_enableColorSaturationOnly(awUserPreferenceBool::sCreate(kEnableColorSaturationOnly, false))
{
    // The preference file, then the brush library (read after the preferences it may depend on)
    // and the marker colours; the lagoon file joins with the library that defines it.
    addUserDataFile({ePreferenceFile,
                     [] { return std::unique_ptr<awPersistentDataIO>(new KeptAsideFileIO<awUserPreferenceIO>(false)); },
                     []() -> awPersistentDataMap& { return awUserPreference::sPreferenceMap(); }, true});
    addUserDataFile({eBrushPresetFile, [] { return std::unique_ptr<awPersistentDataIO>(new TpBrushLibraryIO()); },
                     []() -> awPersistentDataMap& {
                         static awPersistentDataMap unused; // the library keeps its own state
                         return unused;
                     },
                     true});
    // The user's marker colours, read after the brushes; the colour library uses what it finds.
    addUserDataFile({eMarkerColorFile,
                     [] { return std::unique_ptr<awPersistentDataIO>(new KeptAsideFileIO<awFerloPresetIO>(true)); },
                     []() -> awPersistentDataMap& { return awFerloPreset::sFerloPresetMap(); }, true});
    awPersistentData::registerResetHandler(this);
}

TpApplication::~TpApplication()
{
    awPersistentData::revokeResetHandler(this);
    m_menuManager.reset();
}

bool TpApplication::openFile(const awString::IString& path)
{
    if (m_openFile)
        return m_openFile(path);
    m_startupFile = path;
    return true;
}

void TpApplication::setOpenFileHandler(std::function<bool(const awString::IString&)> handler)
{
    m_openFile = std::move(handler);
}

const awOS::Filename& TpApplication::preferencePath() const
{
    static const awOS::Filename path(TpAppVersion::currentVersion()->preferencePath());
    return path;
}

void TpApplication::addUserDataFile(UserDataEntry entry)
{
    for (UserDataEntry& existing : m_userData)
        if (existing.file == entry.file) {
            existing = std::move(entry);
            return;
        }
    m_userData.push_back(std::move(entry));
}

const TpApplication::UserDataEntry* TpApplication::entry(UserDataFile file) const
{
    for (const UserDataEntry& e : m_userData)
        if (e.file == file)
            return &e;
    return nullptr;
}

bool TpApplication::readEntry(const UserDataEntry& e) const
{
    std::unique_ptr<awPersistentDataIO> io = e.makeIO();
    return io && io->setLocation(preferencePath()) && io->read(e.map());
}

bool TpApplication::writeEntry(UserDataFile file) const
{
    const UserDataEntry* e = entry(file);
    if (!e)
        return false;
    std::unique_ptr<awPersistentDataIO> io = e->makeIO();
    // A damaged file that could not be moved aside stays as the person left it.
    return io && io->setLocation(preferencePath()) && !io->leftAlone() && io->write(e->map());
}

bool TpApplication::loadPersistentData() const
{
    bool all = true;
    for (const UserDataEntry& e : m_userData) {
        if (!e.readAtStartup)
            continue;
        if (readEntry(e))
            m_userDataRead = true;
        else
            all = false;
    }
    return all;
}

bool TpApplication::storeUserPreferences() const { return writeEntry(ePreferenceFile); }

bool TpApplication::storeBrushPreferences() const { return writeEntry(eBrushPresetFile); }

bool TpApplication::storeLagoonPreferences() const { return writeEntry(eLagoonMenuFile); }

bool TpApplication::storeMarkerColorPreferences() const { return writeEntry(eMarkerColorFile); }

bool TpApplication::readLagoonPreferences() const
{
    const UserDataEntry* e = entry(eLagoonMenuFile);
    return e && readEntry(*e);
}

void TpApplication::hideUI()
{
    TpPanelLink* panels = TpPanelLink::sInstalled();
    for (int i = 0; i < 8; ++i)
        m_remembered[i] = panels && panels->isVisible(kHiddenPanels[i]);
    m_rememberedNub = panels && panels->isLagoonNub();
    if (panels) {
        for (int i = 0; i < 8; ++i)
            if (m_remembered[i])
                panels->hide(kHiddenPanels[i]);
        panels->setLagoonNub(true);
    }
    m_uiVisible = false;
}

void TpApplication::showUI()
{
    if (TpPanelLink* panels = TpPanelLink::sInstalled()) {
        for (int i = 0; i < 8; ++i)
            if (m_remembered[i])
                panels->show(kHiddenPanels[i]);
        if (!m_rememberedNub)
            panels->setLagoonNub(false);
    }
    m_uiVisible = true;
}

void TpApplication::toggleUIVisibility()
{
    if (m_uiVisible)
        hideUI();
    else
        showUI();
}

void TpApplication::persistWindowStatus()
{
    TpPanelLink* panels = TpPanelLink::sInstalled();
    if (m_uiVisible || !panels)
        return;
    for (int i = 0; i < 8; ++i)
        if (m_remembered[i])
            panels->persistVisible(kHiddenPanels[i]);
}

void TpApplication::OnToResetData(awPersistentData::PrefResetType resetType)
{
    if (resetType & kResetGeneral) {
        awUserPreference::reset(kEnableRotateCanvas);
        awUserPreference::reset(kPenPressureMultiplier);
    }
    if (resetType & kResetBrush) {
        awUserPreference::reset(kEnableBrushResizeOpacity);
        awUserPreference::reset(kEnableColorBrightnessSaturation);
        awUserPreference::reset(kEnableColorBrightnessOnly);
        awUserPreference::reset(kEnableColorSaturationOnly);
    }
    if (resetType & (kResetGeneral | kResetLayout))
        awUserPreference::reset(kLeftHanded);
}

void TpApplication::OnToUpdateUI(awPersistentData::PrefResetType resetType)
{
    if (!(resetType & (kResetGeneral | kResetLayout)))
        return;
    // The lagoon goes back to its place for the (possibly reset) hand.
    awDictionary* properties = new awDictionary();
    properties->setValueForKey(L"isNub", new awNumberValue(false));
    properties->setValueForKey(L"isFullScreen", new awNumberValue(false));
    properties->setValueForKey(L"isLeftHanded", new awNumberValue(*m_leftHanded));
    awAction* action = awActionFactory::instance()->createAction("Nub", properties, {});
    properties->release();
    if (action)
        awPlaybackManager::instance()->addAction(action, true);
}

// --- Start-up and shutdown

namespace {

void run(const std::function<void()>& step)
{
    if (step)
        step();
}

} // namespace

void TpApplication::mergeHooks(Hooks hooks)
{
    auto take = [](auto& installed, auto& given) {
        if (given)
            installed = std::move(given);
    };
    take(m_hooks.createWindowController, hooks.createWindowController);
    take(m_hooks.destroyWindowController, hooks.destroyWindowController);
    take(m_hooks.openFile, hooks.openFile);
    take(m_hooks.closeForQuit, hooks.closeForQuit);
    take(m_hooks.restorePanels, hooks.restorePanels);
    take(m_hooks.connectDevices, hooks.connectDevices);
    take(m_hooks.disconnectDevices, hooks.disconnectDevices);
    take(m_hooks.stopEngineTimers, hooks.stopEngineTimers);
    take(m_hooks.destroyMarkingMenus, hooks.destroyMarkingMenus);
    take(m_hooks.deleteAllTools, hooks.deleteAllTools);
    take(m_hooks.startUpdateChecks, hooks.startUpdateChecks);
    take(m_hooks.shutdownUpdateChecks, hooks.shutdownUpdateChecks);
    take(m_hooks.makeMenuManager, hooks.makeMenuManager);
}

void TpApplication::showUserDataNotices()
{
    for (const awString::IString& notice : awPersistentDataIO::sTakeNotices())
        (void)awAlertMessage::showMessageDialog(awString::IString(L"A file of your settings could not be read"), notice,
                                                awAlertMessage::eWarning, awAlertMessage::eButtonsOK,
                                                awAlertMessage::eOK, awString::IString());
}

bool TpApplication::startup()
{
    awUtil::StartupTrace::mark("startup");
    // What saves of an earlier run that was killed left beside their files goes.
    (void)awOS::FileReplacement::sRemoveLeftTemporaries();
    loadPersistentData();
    // Once, now: each damaged file has been moved aside, so the next start finds none (one that
    // could not be moved is left alone, never written, and told again at the next start).
    showUserDataNotices();
    takeRotateCanvasSetting();
    m_menuManager = m_hooks.makeMenuManager ? m_hooks.makeMenuManager() : std::make_unique<TpSketchMenuManager>();
    m_haveWindowController = m_hooks.createWindowController && m_hooks.createWindowController();
    awUtil::StartupTrace::mark("window controller");
    if (!m_haveWindowController) {
        m_menuManager.reset();
        return false;
    }
    for (const auto& step : m_startupSteps)
        run(step);
    setStarted();
    // The first document is made by a recorded File > New.
    m_menuManager->onFileNew();
    awUtil::StartupTrace::mark("new document");
    // The window controller opens files from now on.
    if (m_hooks.openFile)
        setOpenFileHandler(m_hooks.openFile);
    TpTestHarness* harness = TpTestHarness::theOne();
    if (harness->haveTestToPerformAtStartup())
        return harness->performTestAtStartup();
    if (!m_startupFile.isEmpty() && m_hooks.openFile)
        m_hooks.openFile(m_startupFile);
    run(m_hooks.restorePanels);
    // A stored library that had to take the marker-colour group got a new quick list, which the
    // saved window layout does not fit: the layout starts over once.
    if (TpBrushPresets::theOne()->quickBrushesReset())
        awPersistentData::reset(awPersistentData::eResetWindowLayout);
    run(m_hooks.connectDevices);
    run(m_hooks.startUpdateChecks);
    awUtil::StartupTrace::mark("started");
    return true;
}

bool TpApplication::sDeferUntilPlaybackEnds(const std::function<void()>& command)
{
    TpApplication* app = theOne();
    return app != nullptr && app->m_menuManager && app->m_menuManager->deferUntilPlaybackEnds(command);
}

bool TpApplication::shouldTerminate()
{
    if (!m_haveWindowController || TpTestHarness::theOne()->testRan())
        return true;
    // A quit asked for while the save prompt of another is up (a quit signal during Ctrl+Q's
    // prompt) gets no second prompt: the one shown answers for both.
    if (m_askingToQuit)
        return false;
    // A press held on the canvas (the pen still down when Ctrl+Q or a quit signal comes) is let
    // go first, so that the question counts its change.
    (void)TpZazevaDeroController::sEndHeldPress();
    // A playback running stops as Action > Stop stops it, loops and all, and stays stopped after
    // Cancel: the question, and the save that may follow, see the drawing as it stands, and the
    // quit is not held up by the runs still to come.
    if (m_menuManager)
        m_menuManager->stopPlayback();
    if (!m_hooks.closeForQuit)
        return true;
    m_askingToQuit = true;
    const bool quit = m_hooks.closeForQuit();
    m_askingToQuit = false;
    return quit;
}

void TpApplication::shutdown()
{
    const Hooks hooks = m_hooks;
    if (m_started) {
        run(hooks.disconnectDevices);
        if (!m_uiVisible)
            persistWindowStatus();
        {
            awThread::MutexOp lock(m_mutex, true);
            lock.lock();
            storeUserPreferences();
        }
        storeBrushPreferences();
        storeMarkerColorPreferences();
        run(hooks.stopEngineTimers);
        run(hooks.destroyMarkingMenus);
        run(hooks.deleteAllTools);
        if (m_haveWindowController)
            run(hooks.destroyWindowController);
        m_haveWindowController = false;
        m_menuManager.reset();
    }
    // What the libraries above made (the panes among them) goes once the window controller is
    // gone, whether or not the start-up got that far.
    const auto steps = m_shutdownSteps;
    for (const auto& step : steps)
        run(step);
    run(hooks.shutdownUpdateChecks);
    destroy();
}
