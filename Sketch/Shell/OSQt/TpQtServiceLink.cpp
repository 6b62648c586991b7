#include "TpQtServiceLink.h"

#include "awHelp.h"
#include "awWeb.h"

#include <memory>

namespace {

struct WebLink {
    const wchar_t* key;
    const wchar_t* url;
};
const wchar_t* const kHomePage = L"https://velloquine.example/";
constexpr WebLink kWebLinks[] = {
    {L"design", L"https://community.velloquine.example/design/"},
    {L"area", L"https://community.velloquine.example/velloquine-pro/"},
    {L"check", L"https://velloquine.example/updates/"},
    {L"news", L"https://velloquine.example/news/"},
    {L"about ferlo", L"https://ferlo.example/"},
    {L"ask questions", L"https://velloquine.example/questions/"},
    {L"beta", L"https://beta.velloquine.example/signin/"},
    {L"help", L"https://velloquine.example/documentation/"},
    {L"application help document", L"https://velloquine.example/documentation/"},
};

} // namespace

TpQtServiceLink::TpQtServiceLink() { TpServiceLink::sInstall(this); }

TpQtServiceLink::~TpQtServiceLink()
{
    if (TpServiceLink::sInstalled() == this)
        TpServiceLink::sInstall(nullptr);
}

awString::IString TpQtServiceLink::urlFor(const awString::IString& key)
{
    for (const WebLink& link : kWebLinks)
        if (key == awString::IString(link.key))
            return awString::IString(link.url);
    return awString::IString(kHomePage);
}

bool TpQtServiceLink::canPerform(Service service)
{
    return service == eHelpIndex || service == eHelpTopic || service == eWebLink;
}

void TpQtServiceLink::perform(Service service, const awString::IString& argument)
{
    switch (service) {
    case eHelpIndex:
    case eHelpTopic:
        if (!awHelp::_theOne)
            awHelp::makeMeTheOne();
        // The book has one page: every topic opens its index.
        awHelp::_theOne->showHelpIndex();
        break;
    case eWebLink: {
        const std::unique_ptr<awWeb> web(awWeb::sCreate(urlFor(argument)));
        (void)web->open();
        break;
    }
    default:
        break;
    }
}
