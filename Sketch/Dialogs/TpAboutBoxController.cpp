#include "TpAboutBoxController.h"

#include "TpApplication.h"
#include "TpServiceOffer.h"
#include "TpSketchWindowController.h"
#include "TpVersionManager.h"
#include "awResourceManager.h"

#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>

TpAboutBoxController* TpAboutBoxController::sm_theOne = nullptr;

namespace {

TpAboutBoxController::Factory s_aboutFactory = nullptr;
std::optional<awString::IString> s_copyright;

// Creates the resource manager on first use, so the texts do not depend on start-up order.
awString::IString localized(const wchar_t* key)
{
    if (!awResourceManager::_theOne)
        awResourceManager::makeMeTheOne();
    return awResourceManager::_theOne->localizedString(awString::IString(key));
}

// format with each "%S" replaced by the next value, in order.
awString::IString substitute(awString::IString format, std::initializer_list<awString::IString> values)
{
    std::uint32_t at = 0;
    for (const awString::IString& value : values) {
        // The search resumes behind the inserted value, so a "%S" inside a value is left alone.
        // "%S - %S" with "A" and "2" becomes "A - %S", then the search from 1 finds the second at
        // 4 and gives "A - 2". Surplus values are dropped.
        at = format.find(L"%S", at);
        if (at == awString::IString::npos)
            break;
        format.replace(at, 2, value);
        at += value.length();
    }
    return format;
}

const TpVersionManager& versions()
{
    if (!TpVersionManager::_theOne)
        TpVersionManager::makeMeTheOne();
    return *TpVersionManager::_theOne;
}

} // namespace

TpAboutBoxController::~TpAboutBoxController() = default;

awString::IString TpAboutBoxController::title() const { return substitute(localized(L"About %S"), {versions().productName()}); }

awString::IString TpAboutBoxController::productId() const
{
    return substitute(localized(L"%S - %S"), {versions().productName(), versions().productVersionWithRevision()});
}

awString::IString TpAboutBoxController::buildId() const
{
    return substitute(localized(L"%S (Build %S)"), {versions().buildDate(), versions().buildId()});
}

awString::IString TpAboutBoxController::copyright() const
{
    // The optional tells "not read yet" from "read but empty", so an empty text is not loaded
    // again.
    if (!s_copyright) {
        if (!awResourceManager::_theOne)
            awResourceManager::makeMeTheOne();
        s_copyright = awResourceManager::_theOne->loadText(awString::IString(L"CopyrightOEM.txt"));
    }
    return *s_copyright;
}

void TpAboutBoxController::showDialog(TpSketchWindowController* window)
{
    std::unique_ptr<TpAboutBoxController> box(create(window));
    if (box) {
        sm_theOne = box.get();
        if (window)
            window->setAboutBoxController(box.get());
        (void)box->doModal();
        if (window)
            window->setAboutBoxController(nullptr);
        // The window has already let go of the box here, while sm_theOne still points to it during
        // its destructor.
        box.reset();
        sm_theOne = nullptr;
    }
    // The crash report's trial: the box is gone, the crash handler takes over.
    if (std::getenv("QVX_HVQ_TEST"))
        std::raise(SIGILL);
}

TpAboutBoxController* TpAboutBoxController::create(TpSketchWindowController* window)
{
    return s_aboutFactory ? s_aboutFactory(window) : nullptr;
}

void TpAboutBoxController::sSetFactory(Factory factory) { s_aboutFactory = factory; }

void TpAboutBoxController::sOfferToMenus()
{
    TpServiceOffer::sOffer(TpServiceLink::eAboutBox, [] {
        // Looked up when the menu item is used, not when the offer is made, so the box gets the
        // window of that moment.
        TpApplication* app = TpApplication::theOne();
        showDialog(app ? app->windowController() : nullptr);
    });
}

void TpAboutBoxController::sForgetCopyright() { s_copyright.reset(); }
