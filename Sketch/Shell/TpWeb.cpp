/*
 * Turns a link key into an address and opens it in the browser. The constructor fills m_links
 * once; after that makeUrl asks linkedUrl first and falls back to fixedUrl, so openBrowserAt has
 * an address for unknown keys too. _theOne does not own its object: it points either at the
 * portable one kept here or at one a caller installed.
 */
#include "TpWeb.h"

#include "TpVersionManager.h"
#include "awOSFilename.h"
#include "awUserPreference.h"
#include "awUserPreferenceIO.h"
#include "awWeb.h"

#include <memory>

namespace {

struct FixedLink {
    const wchar_t* key;
    const wchar_t* url;
};

const wchar_t* const kHomePage = L"https://www.varnholt.com/velloquinepro/";

// Looked up in this order; the first equal key wins.
constexpr FixedLink kFixedLinks[] = {
    {L"design", L"https://design.varnholt.com/"},
    {L"area", L"https://design.varnholt.com/velloquinepro/"},
    {L"check", L"https://www.varnholt.com/velloquinepro/updates/"},
    {L"news", L"https://www.varnholt.com/velloquinepro/news/"},
    {L"about ferlo", L"https://www.ferlo.com/"},
    {L"ask questions", L"https://www.varnholt.com/velloquinepro/questions/"},
    {L"beta", L"https://beta.varnholt.com/signin/"},
    {L"application help document", L"https://www.varnholt.com/velloquinepro/documentation/"},
};

std::unique_ptr<TpWeb>& portableWeb()
{
    static std::unique_ptr<TpWeb> web;
    return web;
}

} // namespace

const awString::IString TpWeb::HELP_LINK(L"application help document");
TpWeb* TpWeb::_theOne = nullptr;

TpWeb::TpWeb(const awString::IString& linkFolder)
{
    if (linkFolder.length() == 0)
        return;
    awUserPreferenceIO file;
    file.ourSetLocation(awOS::Filename(linkFolder));
    file.testSetFilename(awOS::Filename(awString::IString(L"webLinks.xml")));
    (void)file.read(m_links);
}

TpWeb::~TpWeb()
{
    // An object that is no longer the installed one must not clear its successor's pointer.
    if (_theOne == this)
        _theOne = nullptr;
}

awString::IString TpWeb::fixedUrl(const awString::IString& key)
{
    for (const FixedLink& link : kFixedLinks)
        if (key == awString::IString(link.key))
            return awString::IString(link.url);
    // Reached when no key is equal: "beta" finds its table entry, while "betas" ends here.
    return awString::IString(kHomePage);
}

awString::IString TpWeb::linkedUrl(const awString::IString& key) const
{
    // The link file may move a page without a new build; only a text entry can name one.
    const auto found = m_links.find(key);
    // An entry of another preference type fails the cast and counts as missing, so the empty
    // string below is returned.
    if (found != m_links.end())
        if (const auto* entry = dynamic_cast<const awUserPreferenceString*>(found->second))
            return entry->value();
    return awString::IString();
}

awString::IString TpWeb::makeUrl(const awString::IString& key) const
{
    const awString::IString linked = linkedUrl(key);
    // A text entry with an empty value is treated like a missing one, so the link file cannot
    // blank out a fixed address.
    return linked.length() != 0 ? linked : fixedUrl(key);
}

bool TpWeb::openBrowserAt(const awString::IString& key) const
{
    const std::unique_ptr<awWeb> web(awWeb::sCreate(makeUrl(key)));
    return web->open();
}

void TpWeb::makeMeTheOne()
{
    if (_theOne)
        return;
    // The portable object outlives a later install, so after install(nullptr) it is used again
    // without a second read of the link file.
    if (!portableWeb()) {
        // Must come first: the next line dereferences the version manager's _theOne.
        TpVersionManager::makeMeTheOne();
        portableWeb() = std::make_unique<TpWeb>(TpVersionManager::_theOne->webLinkPath());
    }
    _theOne = portableWeb().get();
}

// Ownership stays with the caller, and the portable object, if made, is neither deleted nor
// changed.
void TpWeb::install(TpWeb* web) { _theOne = web; }
