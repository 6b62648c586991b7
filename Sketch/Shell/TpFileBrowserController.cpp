/*
 * Asks for a file path through one of two interchangeable browsers, each made on demand by an
 * installed factory. The facade passes its defaults to the current browser, shows it and reduces
 * the result to a bool; the path stays in the browser that answered. When the gallery hands over,
 * the facade switches to the system browser and asks once more.
 */
#include "TpFileBrowserController.h"

#include "awOSFilename.h"

namespace {

// A local static is built on first use, so a factory can be installed even from another file's
// static initialiser.
TpGalleryFileBrowserControllerImpl::Factory& galleryFactory()
{
    static TpGalleryFileBrowserControllerImpl::Factory factory;
    return factory;
}

TpSystemFileBrowserControllerImpl::Factory& systemFactory()
{
    static TpSystemFileBrowserControllerImpl::Factory factory;
    return factory;
}

// The gallery's dialog answers.
constexpr int kGalleryOK = 1;
// Has to stay equal to TpGalleryController::eGotoLocal, since the gallery dialog's result arrives
// here as a plain int.
constexpr int kGalleryUseSystemPanels = 3;

} // namespace

TpFileBrowserControllerImpl::~TpFileBrowserControllerImpl() = default;

// --- Gallery

int TpGalleryFileBrowserControllerImpl::answer(int dialogResult, const awString::IString& selected)
{
    // On a hand-over the name typed so far travels on to the system panel.
    if (dialogResult == kGalleryUseSystemPanels) {
        m_filePath = selected;
        return eAskSystem;
    }
    // Any other answer, such as the gallery's eMoveOut (4), counts as cancelled and leaves
    // m_filePath as it was, so the path means something only after eChosen.
    if (dialogResult != kGalleryOK)
        return eCancelled;
    m_filePath = selected;
    // OK without a path is treated as a cancel, so eChosen guarantees a non-empty path.
    return m_filePath.isEmpty() ? eCancelled : eChosen;
}

int TpGalleryFileBrowserControllerImpl::showOpen()
{
    awString::IString selected;
    const int result = runGalleryDialog(true, m_defaultName, false, selected);
    return answer(result, selected);
}

int TpGalleryFileBrowserControllerImpl::showSave(bool asCopy)
{
    awString::IString selected;
    const int result = runGalleryDialog(false, m_defaultName, asCopy, selected);
    return answer(result, selected);
}

void TpGalleryFileBrowserControllerImpl::sSetFactory(Factory factory) { galleryFactory() = std::move(factory); }

bool TpGalleryFileBrowserControllerImpl::sOffered() { return static_cast<bool>(galleryFactory()); }

std::unique_ptr<TpGalleryFileBrowserControllerImpl> TpGalleryFileBrowserControllerImpl::createInstance()
{
    return galleryFactory() ? galleryFactory()() : nullptr;
}

// --- System panels

void TpSystemFileBrowserControllerImpl::sSetFactory(Factory factory) { systemFactory() = std::move(factory); }

std::unique_ptr<TpSystemFileBrowserControllerImpl> TpSystemFileBrowserControllerImpl::createInstance()
{
    return systemFactory() ? systemFactory()() : nullptr;
}

// --- The facade

TpFileBrowserController::TpFileBrowserController() = default;
TpFileBrowserController::~TpFileBrowserController() = default;

TpFileBrowserControllerImpl* TpFileBrowserController::currentBrowser()
{
    // The choice is made at the first question and then kept: offering or withdrawing the gallery
    // later does not change this controller's browser.
    if (m_current < 0)
        m_current = TpGalleryFileBrowserControllerImpl::sOffered() ? eGalleryBrowser : eSystemBrowser;
    std::unique_ptr<TpFileBrowserControllerImpl>& browser = m_browsers[m_current];
    if (!browser) {
        if (m_current == eGalleryBrowser)
            browser = TpGalleryFileBrowserControllerImpl::createInstance();
        else
            browser = TpSystemFileBrowserControllerImpl::createInstance();
    }
    return browser.get();
}

bool TpFileBrowserController::ask(bool open, bool asCopy)
{
    // Runs at most twice: only the gallery's hand-over reaches the end of the body, and it makes
    // the system browser current, for which eAskSystem returns false.
    for (;;) {
        TpFileBrowserControllerImpl* browser = currentBrowser();
        if (browser == nullptr)
            return false;
        // The defaults are set on each pass because the second pass has a different browser, which
        // has not received them yet.
        browser->setDefaultDirectory(m_defaultDirectory);
        if (!open)
            browser->setDefaultName(m_defaultName);
        const int result = open ? browser->showOpen() : browser->showSave(asCopy);
        if (result != TpFileBrowserControllerImpl::eAskSystem)
            return result == TpFileBrowserControllerImpl::eChosen;
        // The system panels have no one to hand over to: asking them again would never end.
        if (m_current == eSystemBrowser)
            return false;
        if (!open) {
            // Only the last path component is carried over, as the gallery's path may lie in a
            // folder that the system panel should not be given as a name. An empty path keeps the
            // earlier default name.
            const awString::IString reached = browser->getFilePath();
            if (!reached.isEmpty())
                m_defaultName = awOS::Filename(reached).basename();
        }
        // From here on getFilePath reads the system browser's path, no longer the gallery's.
        m_current = eSystemBrowser;
    }
}

bool TpFileBrowserController::showOpen() { return ask(true, false); }

bool TpFileBrowserController::showSave(bool asCopy) { return ask(false, asCopy); }

awString::IString TpFileBrowserController::getFilePath() const
{
    if (m_current < 0 || !m_browsers[m_current])
        return awString::IString();
    return m_browsers[m_current]->getFilePath();
}
