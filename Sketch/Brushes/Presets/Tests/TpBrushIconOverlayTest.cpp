// Icon buttons: their pictures load once per name at the button's scale, states follow the
// disabled flag, and every visible change tells the owner.

#include "TpBrushIconOverlay.h"
#include "TpBrushPresetIconManager.h"
#include "TpIconImage.h"
#include "awResourceManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using awString::IString;

// Answers every name but "missing.png" with a 1 x 1 picture and notes the name and resolution.
class IconOverlayTestManager final : public TpBrushPresetIconManager {
public:
    aw::Reference<ilSPMemoryImg> loadImage(const IString& name) override
    {
        // The mode is read during the call, so the noted suffix shows the resolution in force
        // while the button was loading. Without a resource manager the load counts as normal
        // resolution.
        const bool high = awResourceManager::_theOne && awResourceManager::_theOne->mode() == eHighResolution;
        loads.push_back(std::string(name.asUTF8()) + (high ? " @2x" : ""));
        // The request is noted before this refusal, so a second try for a missing picture would
        // show up in the list too.
        if (name == IString(L"missing.png"))
            return {};
        return aw::Reference<ilSPMemoryImg>(new ilSPMemoryImg(ilSize(1, 1, 1, 4), ilUChar, ilInterleaved));
    }
    std::vector<std::string> loads;
};

struct IconOverlayTestOwner final : TpIconImage {
    void MarkDirty() override { ++count; }
    int count = 0;
};

class TpBrushIconOverlayTest : public testing::Test {
protected:
    TpBrushIconOverlayTest()
    {
        // The members are already built when this body runs, so the address put in the global is
        // that of a finished manager.
        previous = TpBrushPresetIconManager::_theOne;
        TpBrushPresetIconManager::_theOne = &icons;
    }
    // This body runs before icons is destroyed, so the global does not point at a dead manager
    // between tests.
    ~TpBrushIconOverlayTest() override { TpBrushPresetIconManager::_theOne = previous; }
    IconOverlayTestManager icons;
    TpBrushPresetIconManager* previous = nullptr;
};

TEST_F(TpBrushIconOverlayTest, NamesLoadOnceAtTheButtonsScale)
{
    TpBrushIconOverlay icon(4, 0, 0, IString(L"a.png"), IString(L"b.png"), IString(), IString(L"missing.png"), 2);
    EXPECT_TRUE(icons.loads.empty()) << "nothing before first use";
    EXPECT_NE(icon.GetImage(TpBrushIconOverlay::eNormal), nullptr);
    EXPECT_NE(icon.GetImage(TpBrushIconOverlay::eNormal), nullptr);
    EXPECT_EQ(icons.loads, (std::vector<std::string>{"a.png @2x"}));
    // The constructor was given pictures for four states, so a state value of 4 has none and must
    // answer null.
    EXPECT_EQ(icon.GetImage(static_cast<TpBrushIconOverlay::OOState>(4)), nullptr);
    EXPECT_FALSE(icon.LoadAllImages()) << "a named state without a picture";
    EXPECT_EQ(icon.GetImage(TpBrushIconOverlay::ePressed), nullptr);
    EXPECT_EQ(awResourceManager::_theOne->mode(), eNormalResolution) << "the mode is put back";

    icons.loads.clear();
    // Only the scale differs from before, 1 instead of 2, and that alone reloads nothing. The
    // failed missing.png is not asked for again either, though the answer stays false.
    icon.SetImages(IString(L"a.png"), IString(L"b.png"), IString(), IString(L"missing.png"), 1);
    EXPECT_TRUE(icon.LoadAllImages() == false && icons.loads.empty()) << "the same names load nothing";
    icon.SetImages(IString(L"c.png"), IString(L"b.png"), IString(), IString(L"missing.png"), 1);
    (void)icon.LoadAllImages();
    // Just the changed name is loaded; b.png keeps its picture. The entry has no suffix because
    // the scale is now 1.
    EXPECT_EQ(icons.loads, (std::vector<std::string>{"c.png"}));

    aw::Reference<ilSPMemoryImg> given(new ilSPMemoryImg(ilSize(2, 2, 1, 4), ilUChar, ilInterleaved));
    TpBrushIconOverlay made(5, 1, 2, given.get(), nullptr, nullptr, nullptr, 1);
    EXPECT_EQ(made.GetImage(TpBrushIconOverlay::eNormal), given.get());
    EXPECT_TRUE(made.LoadAllImages()) << "no names, nothing missing";
}

TEST_F(TpBrushIconOverlayTest, TheDisabledFlagSetsTheStateAndChangesTellTheOwner)
{
    IconOverlayTestOwner owner;
    TpBrushIconOverlay icon(1, 0, 0, IString(L"a.png"), IString(), IString(), IString(), 1);
    icon.SetState(TpBrushIconOverlay::eRollOver);
    EXPECT_EQ(owner.count, 0) << "no owner yet";
    icon.SetOwner__(&owner);
    icon.SetState(TpBrushIconOverlay::ePressed);
    icon.SetDisabled(true);
    EXPECT_EQ(icon.GetState(), TpBrushIconOverlay::eDisabled);
    EXPECT_TRUE(icon.IsDisabled());
    // The state before disabling was ePressed, but enabling goes to eNormal and does not bring it
    // back.
    icon.SetDisabled(false);
    EXPECT_EQ(icon.GetState(), TpBrushIconOverlay::eNormal);
    icon.SetPosition(3, 4);
    EXPECT_EQ(icon.x(), 3);
    // The four calls are ePressed, disabling, enabling and the move. Setting the owner adds none.
    EXPECT_EQ(owner.count, 4);
}
