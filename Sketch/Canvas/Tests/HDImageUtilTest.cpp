// High-resolution picture names and the doubled plain picture.

#include "HDImageUtil.h"
#include "PictureResources.h"

#include "awResourceManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

using awString::IString;

TEST(HDImageUtil, Name2xInsertsBeforeTheLastDotOnly)
{
    const struct {
        const wchar_t* name;
        const wchar_t* expected;
    } cases[] = {
        {L"pen.png", L"pen@2x.png"}, {L"a.b.png", L"a.b@2x.png"}, {L"", L""}, {L"a", L"a"},
        {L".png", L".png"},          {L"dir/x.tif", L"dir/x@2x.tif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(IString(c.name).asUTF8());
        EXPECT_EQ(HDImageUtil::name2x(IString(c.name)), IString(c.expected));
    }
}

namespace {
// Pictures by exact name: a 2 x 1 plain "plain.png" only, and "both.png" with its "@2x".
class TwoPictures final : public PictureResources {
public:
    // Answers an unknown name with a null reference, which is what makes the loader move on to its
    // next choice.
    aw::Reference<ilSPMemoryImg> loadImage(const IString& name) override
    {
        // Noted before the lookup, so names that find no picture are listed too.
        asked.push_back(name.asUTF8());
        if (name == IString(L"plain.png") || name == IString(L"both.png") || name == IString(L"both@2x.png")) {
            aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(2, 1, 1, 4), ilUChar, ilInterleaved));
            // Two different pixels, so that the corners of the doubled picture show which source
            // pixel reached them.
            const std::uint32_t pixels[2] = {0xFF0000FFu, 0xFFFF0000u};
            std::memcpy(image->getDataPtr(), pixels, sizeof pixels);
            return image;
        }
        return {};
    }
    std::vector<std::string> asked;
};
} // namespace

TEST(HDImageUtil, APlainPictureIsDoubledAndAnHDOneTakenAsItIs)
{
    TwoPictures pictures;
    awResourceManager::installPlatformManager(&pictures);
    awResourceManager::makeMeTheOne();

    aw::Reference<ilSPMemoryImg> hd = HDImageUtil::loadImageHD(IString(L"both.png"));
    ASSERT_TRUE(hd);
    EXPECT_EQ(hd->getWidth(), 2);
    aw::Reference<ilSPMemoryImg> doubled = HDImageUtil::loadImageHD(IString(L"plain.png"));
    ASSERT_TRUE(doubled);
    EXPECT_EQ(doubled->getWidth(), 4);
    EXPECT_EQ(doubled->getHeight(), 2);
    const auto* px = static_cast<const std::uint32_t*>(doubled->getDataPtr());
    EXPECT_EQ(px[0], 0xFF0000FFu);
    // The last of 4 x 2 pixels, which must come from the right-hand source pixel.
    EXPECT_EQ(px[7], 0xFFFF0000u);
    EXPECT_FALSE(HDImageUtil::loadImageHD(IString(L"none.png")));
    // The doubled name is tried first. For "both.png" it is found and the plain name is not asked
    // for; the other two fall back to the plain name.
    EXPECT_EQ(pictures.asked,
              (std::vector<std::string>{"both@2x.png", "plain@2x.png", "plain.png", "none@2x.png", "none.png"}));

    // The manager is a local of this test, so the global pointers to it are cleared before it goes
    // out of scope.
    awResourceManager::installPlatformManager(nullptr);
    awResourceManager::_theOne = nullptr;
}
