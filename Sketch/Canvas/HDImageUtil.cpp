/*
 * Tells whether the canvas is on a high-resolution screen and finds interface pictures for one.
 * loadImageHD tries the name2x name first, then enlarges the plain picture; both lookups go
 * through loadExactly, which switches the shared resource manager's mode for the length of one
 * load.
 */
#include "HDImageUtil.h"

#include "TpZazevaDeroController.h"

#include "awResourceManager.h"

#include <cstdint>

int HDImageUtil::currentZazevaDeroMode()
{
    TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController();
    return controller && controller->viewScale() > 1.0f ? 1 : 0;
}

awString::IString HDImageUtil::name2x(const awString::IString& name)
{
    const std::uint32_t dot = name.rfind(L'.');
    if (dot == awString::IString::npos || dot == 0)
        return name;
    awString::IString result = name;
    result.insert(dot, L"@2x");
    return result;
}

namespace {
// The picture by its exact name: the manager's own high-resolution rewrite stays out of it.
aw::Reference<ilSPMemoryImg> loadExactly(awResourceManager& resources, const awString::IString& name)
{
    // The mode belongs to the one shared manager, so it is put back whether or not the picture was
    // found.
    const EHDMode mode = resources.mode();
    resources.setHDMode(eNormalResolution);
    aw::Reference<ilSPMemoryImg> image = resources.loadImage(name);
    resources.setHDMode(mode);
    return image;
}
} // namespace

aw::Reference<ilSPMemoryImg> HDImageUtil::loadImageHD(const awString::IString& name)
{
    if (!awResourceManager::_theOne)
        awResourceManager::makeMeTheOne();
    awResourceManager& resources = *awResourceManager::_theOne;
    if (aw::Reference<ilSPMemoryImg> hd = loadExactly(resources, name2x(name)))
        return hd;
    aw::Reference<ilSPMemoryImg> plain = loadExactly(resources, name);
    if (!plain)
        return {};
    const int w = plain->getWidth(), h = plain->getHeight();
    aw::Reference<ilSPMemoryImg> doubled(new ilSPMemoryImg(ilSize(2 * w, 2 * h, 1, 4), ilUChar, ilInterleaved));
    // The scale caches are made again for the factor 2.
    for (ilSPMemoryImg::ScaleMap* map : {&plain->getHorizontalMap(), &plain->getVerticalMap()}) {
        map->clear();
        map->scale = 2.0f;
    }
    // Reads the whole plain picture, in its own pixels, into an output of 2w x 2h (24 x 16 becomes
    // 48 x 32); the output size has to agree with the scale set in both maps. A failed read gives
    // null, not a partly filled picture.
    if (plain->getScaleTile(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), doubled->getDataPtr(), 2 * w,
                            2 * h) != ilStatusOK)
        return {};
    return doubled;
}
