#pragma once
// What the palette picture tests share: a resource manager serving plain-coloured pictures of
// chosen sizes (and nothing for other names), a tooltip controller that keeps what it is given,
// and drawing images whose text measures 6 px a character per 10 px of size and draws as a
// block of its colour. Each installs itself for one test and takes itself down after.

#include "TpToolTipController.h"

#include "TpDrawImage.h"
#include "awResourceManager.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace palettetest {

inline std::string narrowText(const awString::IString& text) { return std::string(text.asUTF8()); }

class PictureResources final : public awResourceManager {
public:
    // Installed as the platform's manager too: icon buttons ask for that one.
    PictureResources() : m_before(awResourceManager::_theOne)
    {
        awResourceManager::installPlatformManager(this);
        awResourceManager::_theOne = this;
    }
    ~PictureResources() override
    {
        awResourceManager::installPlatformManager(nullptr);
        awResourceManager::_theOne = m_before;
    }

    // name: width, height and packed pixel (red low, premultiplied).
    struct Picture {
        int width = 0, height = 0;
        std::uint32_t pixel = 0;
    };
    void add(const std::string& name, int width, int height, std::uint32_t pixel = 0xFF808080u)
    {
        pictures[name] = Picture{width, height, pixel};
    }

    aw::Reference<ilSPMemoryImg> loadImage(const awString::IString& name) override
    {
        const std::string key = narrowText(name);
        loaded.push_back(key);
        const auto found = pictures.find(key);
        if (found == pictures.end())
            return {};
        const Picture& p = found->second;
        aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(p.width, p.height, 1, 4), ilUChar, ilInterleaved));
        auto* pixels = static_cast<std::uint32_t*>(image->getDataPtr());
        for (int i = 0; i < p.width * p.height; ++i)
            pixels[i] = p.pixel;
        return image;
    }
    awString::IString loadText(const awString::IString&) override { return {}; }
    awString::IString localizedString(const awString::IString& key) override { return key; }
    awString::IString localizedStringWithDefaultValue(const awString::IString& key, const awString::IString&) override
    {
        return key;
    }
    awString::IString localizedStringFromTable(const awString::IString& key, const awString::IString&) override
    {
        return key;
    }
    awString::IString localizedStringFromTableWithDefaultValue(const awString::IString& key, const awString::IString&,
                                                               const awString::IString&) override
    {
        return key;
    }
    awString::IString pathForResource(const awString::IString&, const awString::IString&, const awString::IString&) override
    {
        return {};
    }
    bool wasLoaded(const std::string& name) const
    {
        for (const std::string& n : loaded)
            if (n == name)
                return true;
        return false;
    }

    std::map<std::string, Picture> pictures;
    std::vector<std::string> loaded;

private:
    awResourceManager* m_before;
};

struct ToolTip {
    int x, y, width, height;
    std::string text;
};

class RecordingToolTips final : public TpToolTipController {
public:
    void addToolTip(int x, int y, int width, int height, const awString::IString& text) override
    {
        tips.push_back(ToolTip{x, y, width, height, narrowText(text)});
    }
    void removeAllToolTips() override
    {
        tips.clear();
        ++removals;
    }
    const ToolTip* find(const std::string& text) const
    {
        for (const ToolTip& tip : tips)
            if (tip.text == text)
                return &tip;
        return nullptr;
    }
    std::vector<ToolTip> tips;
    int removals = 0;
};

// Text 0.6 x size a character wide and size high, drawn as a block of its colour from the
// baseline up.
class BlockTextImage final : public TpDrawImage {
public:
    BlockTextImage(int width, int height) : TpDrawImage(width, height) {}
    static TpDrawImage* make(int width, int height) { return new BlockTextImage(width, height); }
    static inline int drawn = 0;
    static inline std::vector<std::string> texts;

protected:
    bool backendCanDraw() const override { return true; }
    bool backendTextBox(const awString::IString& text, const TextStyle& style, float& left, float& bottom, float& right,
                        float& top) override
    {
        left = 0.0f;
        bottom = 0.0f;
        right = 0.6f * style.size * static_cast<float>(text.length());
        top = style.size;
        return true;
    }
    void backendText(const awString::IString& text, float, float, const TextStyle&, const PaintColor&) override
    {
        ++drawn;
        texts.push_back(narrowText(text));
    }
};

class BlockTextFactory {
public:
    BlockTextFactory()
    {
        BlockTextImage::drawn = 0;
        BlockTextImage::texts.clear();
        TpDrawImage::sInstallFactory(&BlockTextImage::make);
    }
    ~BlockTextFactory() { TpDrawImage::sInstallFactory(nullptr); }
};

// The packed pixel at (x, y), row 0 at the bottom.
inline std::uint32_t pixelAt(ilSPMemoryImg* image, int x, int y)
{
    const auto* pixels = static_cast<const std::uint32_t*>(image->getDataPtr());
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image->getWidth()) + static_cast<std::size_t>(x)];
}

} // namespace palettetest
