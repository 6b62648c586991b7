/*
 * Builds TpWeb's object on the version manager's folder; linkFolder installs that manager first,
 * since _theOne may be null.
 */
#include "TpQtWeb.h"

#include "TpQtVersionManager.h"

namespace {

awString::IString linkFolder()
{
    TpQtVersionManager::makeMeTheOne();
    return TpVersionManager::_theOne->webLinkPath();
}

} // namespace

TpQtWeb::TpQtWeb() : TpWeb(linkFolder()) {}

void TpQtWeb::makeMeTheOne()
{
    if (_theOne)
        return;
    static TpQtWeb web;
    install(&web);
}
