/*
 * Keeps a pointer to the one installed sandbox service and falls back to a static portable one on
 * demand. install replaces the pointer without deleting the former service, and a service
 * destroyed while installed clears it.
 */
#include "TpSandboxService.h"

#include <string>

TpSandboxService* TpSandboxService::_theOne = nullptr;

TpSandboxService::~TpSandboxService()
{
    if (_theOne == this)
        _theOne = nullptr;
}

awString::IString TpSandboxService::convertFileNameInSandBoxCachesDir(const awString::IString& path)
{
    // With the caches folder /c, both /a/b.png and plain b.png give /c/b.png.
    const std::wstring full(path.asWChar());
    const std::size_t slash = full.find_last_of(L'/');
    const std::wstring base = slash == std::wstring::npos ? full : full.substr(slash + 1);
    std::wstring result(getSandboxCachesDirectory().asWChar());
    result += L'/';
    result += base;
    return awString::IString(result.c_str());
}

void TpSandboxService::makeMeTheOne()
{
    static TpSandboxService portable;
    if (!_theOne)
        _theOne = &portable;
}

void TpSandboxService::install(TpSandboxService* service) { _theOne = service; }

bool TpSandboxService::sIsAvailable()
{
    if (!_theOne)
        makeMeTheOne();
    return _theOne->isSandboxServiceAvailable();
}
