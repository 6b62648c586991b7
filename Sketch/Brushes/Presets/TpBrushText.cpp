/*
 * Asks the resource manager anew on each call, so one installed later takes effect.
 */
#include "TpBrushText.h"

#include "awResourceManager.h"

namespace TpBrushText {

awString::IString localized(const awString::IString& key)
{
    return awResourceManager::_theOne != nullptr ? awResourceManager::_theOne->localizedString(key) : key;
}

} // namespace TpBrushText
