#pragma once
// A memory canvas with the colour tools' pictures: every mask opaque over its picture, the
// pad's overlays clear (so the disc shows through), the palette 135 points wide, the pick button
// 20 by 12, the indicator 8 by 8; doubled at high resolution. A heads-up display that records its
// texts.

#include "CanvasTestSupport.h"
#include "PictureResources.h"

#include "TpHUD.h"
#include "awResourceManager.h"

#include <string>
#include <vector>

class ColorTestPictures final : public PictureResources {
public:
    aw::Reference<ilSPMemoryImg> loadImage(const awString::IString& name) override
    {
        const std::string n = name.asUTF8();
        if (missing)
            return nullptr;
        const int s = mode() == eHighResolution ? 2 : 1;
        int w = 95, h = 95;
        if (n.rfind("color_palette", 0) == 0)
            w = h = 135;
        if (n.find("picker") != std::string::npos)
            w = 20, h = 12;
        if (n.find("indicator.png") != std::string::npos)
            w = h = 8;
        const bool clear = n == "color_puck.png" || n == "color_puck_over.png" || n == "color_puck_base.png" ||
                           n == "color_palette_bkg.png" || n == "color_palette_hue.png";
        aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(w * s, h * s, 1, 4), ilUChar, ilInterleaved));
        const std::uint32_t white = clear ? 0u : 0xFFFFFFFFu;
        (void)image->fillTile3D_(0, 0, w * s, h * s, &white);
        loads.push_back(n);
        return image;
    }
    std::vector<std::string> loads;
    bool missing = false;
};

class RecordingHUD final : public TpHUD {
public:
    void show(const awString::IString& text) override { texts.emplace_back(text.asUTF8()); }
    void hide() override { ++hides; }
    std::vector<std::string> texts;
    int hides = 0;
};

class ColorCanvasFixture : public CanvasFixture {
protected:
    void SetUp() override
    {
        awResourceManager::installPlatformManager(&pictures);
        awResourceManager::makeMeTheOne();
        TpHUD::sInstall(&hud);
        makeCanvas(640, 480, viewScale());
        view->setController(controller.get());
        view->setSize(640, 480);
    }
    void TearDown() override
    {
        CanvasFixture::TearDown();
        TpHUD::sInstall(nullptr);
        awResourceManager::installPlatformManager(nullptr);
        awResourceManager::_theOne = nullptr;
    }
    virtual float viewScale() const { return 1.0f; }
    static TpPenEvent pen(float x, float y) { return TpPenEvent(x, y, 1.0f, 0, TpPenEvent::eDeviceTablet, 1.0f); }
    // The RGBA bytes of the image's pixel.
    static std::uint32_t pixel(ilSPMemoryImg* image, int x, int y)
    {
        std::uint32_t value = 0;
        (void)image->getTile3D(x, y, 0, 1, 1, 1, &value);
        return value;
    }

    ColorTestPictures pictures;
    RecordingHUD hud;
};
