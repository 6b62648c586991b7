#pragma once
// Puck pictures for tests: every name exists, as a square of the puck's size (doubled for an
// "@2x" name, which high-resolution mode asks for first); every load is logged. Installed as the
// process's resource manager for the object's life.

#include "../../../Canvas/Tests/PictureResources.h"
#include "HDImageUtil.h"

#include "awResourceManager.h"
#include "ilSPMemoryImg.h"

#include <cstdint>
#include <string>
#include <vector>

class PuckPictures final : public PictureResources {
public:
    PuckPictures()
    {
        awResourceManager::installPlatformManager(this);
        awResourceManager::makeMeTheOne();
    }
    ~PuckPictures() override
    {
        awResourceManager::installPlatformManager(nullptr);
        awResourceManager::_theOne = nullptr;
    }
    aw::Reference<ilSPMemoryImg> loadImage(const awString::IString& name) override
    {
        const awString::IString asked = mode() == eHighResolution ? HDImageUtil::name2x(name) : name;
        loads.push_back(asked.asUTF8());
        const int side = mode() == eHighResolution ? 2 * kSide : kSide;
        aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(side, side, 1, 4), ilUChar, ilInterleaved));
        auto* p = static_cast<std::uint32_t*>(image->getDataPtr());
        for (int i = 0; i < side * side; ++i)
            p[i] = 0x80402010u;
        return image;
    }
    // How many loads asked for the name.
    int count(const std::string& name) const
    {
        int n = 0;
        for (const std::string& load : loads)
            n += load == name;
        return n;
    }

    static constexpr int kSide = 140;
    std::vector<std::string> loads;
};
