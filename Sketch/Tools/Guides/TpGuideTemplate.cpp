/*
 * Loads a guide's template picture through the shared resource manager, creating the manager on
 * first need, and hands null on to the caller.
 */
#include "TpGuideTemplate.h"

#include "awLog.h"
#include "awResourceManager.h"
#include "ilSPMemoryImg.h"

#include <set>
#include <string>

aw::Reference<ilSPMemoryImg> TpLoadGuideTemplate(const awString::IString& name, const char* guide)
{
    if (awResourceManager::_theOne == nullptr)
        awResourceManager::makeMeTheOne();
    aw::Reference<ilSPMemoryImg> picture = awResourceManager::_theOne->loadImage(name);
    if (picture.get() == nullptr) {
        static std::set<std::string> logged; // guides, on the main thread
        // insert reports true only for a new name, so repeated failures stay quiet.
        if (logged.insert(guide).second)
            awLog::log("ZazevaDero", "%s guide: no template picture, the outline is drawn alone", guide);
    }
    return picture;
}
