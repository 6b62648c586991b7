// The pane representations: named state pictures loaded once per state until a reset, a colour
// for every state, the normal picture standing in for states without one, representations that
// take their look from one of several, and the pane scroll bar's pictures.

#include "TpMultiStateGenericItemRep.h"
#include "TpPaneGenericItemRep.h"
#include "TpPaneItemColorRep.h"
#include "TpPaneItemImageRep.h"
#include "TpPaneScrollBar.h"
#include "TpPaneTestSupport.h"

#include "awUIColor.h"
#include "awUIImageUtil.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

namespace {

using State = awUI::WindowLayoutItemRep::EState;
// The order matches the picture arguments of the representations: normal, over, pressed, disabled.
// Loops that pair kStates[s] with the s-th name or expected picture depend on it.
constexpr State kStates[4] = {State::eNormal, State::eOver, State::ePressed, State::eDisabled};

// Identifies a picture by its first 32-bit pixel, written as a decimal number. A missing image or
// one without memory gives an empty string, which can't equal any result of pixelName, so "no
// picture" fails a comparison instead of crashing it.
std::string pictureName(awUI::Image* image)
{
    // The recording resources fill each picture with its name's pixel.
    if (!image || !image->memImg())
        return "";
    return std::to_string(*static_cast<std::uint32_t const*>(image->memImg()->getDataPtr()));
}

// The expected side of the comparison: the pixel that the recording resources would use for this
// name, in the same decimal form as pictureName. A picture loaded at high resolution has "@2x" in
// its name and so needs that full name here.
std::string pixelName(const char* name)
{
    return std::to_string(TpRecordingResources::pixelOf(name));
}

void expectRGBA(awUI::Color* color, int r, int g, int b, int a)
{
    // A fatal assertion is allowed here because the function returns void. It leaves only this
    // helper, which is enough to keep the null pointer from being used below; the calling test
    // goes on.
    ASSERT_NE(color, nullptr);
    int v[4];
    color->eval(v, 1.0);
    EXPECT_EQ(v[0], r);
    EXPECT_EQ(v[1], g);
    EXPECT_EQ(v[2], b);
    EXPECT_EQ(v[3], a);
}

} // namespace

// Follows the record of loads rather than only the picture shown, because a needless reload would
// show the same pixels. The list is cleared before each later phase so that it holds just the
// loads which that phase caused.
TEST(TpPaneItemImageRep, LoadsEachStateOnceUntilResetOrRenamed)
{
    TpRecordingResources resources;
    // The number is passed as unsigned but appears signed in the name, so the largest unsigned
    // value ends up as "-1".
    aw::Reference<TpPaneItemImageRep> rep(
        new TpPaneItemImageRep(static_cast<unsigned>(-1), L"close.png", L"close_over.png", L"close_over.png", L"close.png"));
    EXPECT_EQ(std::string(rep->name().asChar()), "TpPaneItemImageRep.-1");
    EXPECT_TRUE(resources.loaded.empty()); // nothing until a state is shown
    aw::Reference<awUI::WindowLayoutItem> item(new awUI::WindowLayoutItem("close"));
    // Four states with two updates each make eight updates but only four loads, in the order of
    // kStates. The state stays at disabled afterwards, which is why the picture checked after the
    // loop is the disabled one.
    for (State s : kStates) {
        rep->setState(s);
        rep->update(item.get());
        rep->update(item.get()); // clean: no second load
    }
    // The pressed picture has the over picture's name and is loaded for its own state.
    EXPECT_EQ(resources.loaded, (std::vector<std::string>{"close.png", "close_over.png", "close_over.png", "close.png"}));
    EXPECT_EQ(pictureName(rep->image()), pixelName("close.png"));

    rep->update(item.get());
    // The same four names leave the representation clean, so setting them again costs no load. One
    // differing name, as in the next call, is enough to make it dirty.
    rep->setImages(L"close.png", L"close_over.png", L"close_over.png", L"close.png");
    EXPECT_FALSE(rep->dirty());
    rep->setImages(L"close.png", L"close_over.png", L"close_down.png", L"close.png");
    EXPECT_TRUE(rep->dirty());
    resources.loaded.clear();
    // The state was still disabled after the renaming. Switching to pressed before the update
    // means that just the renamed picture is loaded, not all four.
    rep->setState(State::ePressed);
    rep->update(item.get());
    EXPECT_EQ(resources.loaded, std::vector<std::string>{"close_down.png"});

    // A reset (a new scale) loads again, under the mode then in force.
    resources.loaded.clear();
    rep->reset();
    // The mode changes after the reset and before the update. The "@2x" name that follows shows
    // that the mode is read when the picture is loaded, not when the representation is built or
    // reset.
    resources.setHDMode(eHighResolution);
    rep->update(item.get());
    EXPECT_EQ(resources.loaded, std::vector<std::string>{"close_down@2x.png"});
}

TEST(TpPaneItemColorRep, OneColourInEveryState)
{
    aw::Reference<TpPaneItemColorRep> rep(new TpPaneItemColorRep(7, PaintColor{0.2f, 0.4f, 0.6f, 1.0f}));
    // The colour representation carries the image representation's name prefix, followed by its
    // own number. Code that looks a representation up by name can't tell the two classes apart by
    // the prefix.
    EXPECT_EQ(std::string(rep->name().asChar()), "TpPaneItemImageRep.7");
    aw::Reference<awUI::WindowLayoutItem> item(new awUI::WindowLayoutItem("swatch"));
    for (State s : kStates) {
        SCOPED_TRACE(s);
        rep->setState(s);
        rep->update(item.get());
        // The float components are scaled by 255: 0.2 gives 51, 0.4 gives 102, 0.6 gives 153 and
        // 1.0 gives 255.
        expectRGBA(rep->color(), 51, 102, 153, 255);
    }
}

TEST(TpPaneGenericItemRep, StatesWithoutANameShowTheNormalPicture)
{
    TpRecordingResources resources;
    aw::Reference<awUI::WindowLayoutItem> item(new awUI::WindowLayoutItem("brush"));
    // Starting in any state: the normal picture is loaded when the state has none.
    for (State first : kStates) {
        SCOPED_TRACE(first);
        aw::Reference<TpPaneGenericItemRep> rep(new TpPaneGenericItemRep("brushRep"));
        // Empty names mark the states without a picture of their own. The representation must then
        // fall back to the first name instead of asking the resources for an empty one.
        rep->setImages(L"brush.png", L"", L"", L"");
        rep->setState(first);
        for (State s : kStates) {
            rep->setState(s);
            rep->update(item.get());
            EXPECT_EQ(pictureName(rep->image()), pixelName("brush.png"));
        }
    }
    // One load for each of the four representations, although the picture is checked sixteen
    // times: states that fall back share the picture already loaded for the normal state.
    EXPECT_EQ(resources.timesLoaded("brush.png"), 4);
    // The cast accepts null, and it answers null for a plain generic representation too, so
    // callers can pass an item's representation straight in and check the result once.
    EXPECT_EQ(TpPaneGenericItemRep::asMe(nullptr), nullptr);
    aw::Reference<awUI::GenericLayoutItemRep> plain(new awUI::GenericLayoutItemRep("plain"));
    EXPECT_EQ(TpPaneGenericItemRep::asMe(plain.get()), nullptr);
}

// The multi-state representation has no pictures of its own: state changes go to its faces, and
// image, colour and picture names come from the one chosen. The test keeps its own references to
// the faces to watch both sides.
TEST(TpMultiStateGenericItemRep, TakesTheChosenSubRepresentationsLook)
{
    TpRecordingResources resources;
    aw::Reference<awUI::WindowLayoutItem> item(new awUI::WindowLayoutItem("button"));
    aw::Reference<TpMultiStateGenericItemRep> multi(new TpMultiStateGenericItemRep("buttonRep"));
    aw::Reference<TpPaneGenericItemRep> faces[2];
    const wchar_t* names[2][4] = {{L"a.png", L"a_over.png", L"a_down.png", L"a_off.png"},
                                  {L"b.png", L"b_over.png", L"b_down.png", L"b_off.png"}};
    // Each face gets its own first colour, while the remaining three states share one. A colour
    // taken from the wrong face or from a later slot therefore shows up in the comparison below.
    aw::Reference<awUI::Color> firstColours[2] = {awUI::Color::fromRGBA(1, 2, 3, 255), awUI::Color::fromRGBA(9, 8, 7, 255)};
    aw::Reference<awUI::Color> other = awUI::Color::fromRGBA(50, 50, 50, 255);
    for (int i = 0; i < 2; ++i) {
        faces[i] = aw::Reference<TpPaneGenericItemRep>(new TpPaneGenericItemRep("face"));
        faces[i]->setImages(names[i][0], names[i][1], names[i][2], names[i][3]);
        faces[i]->setColors(firstColours[i].get(), other.get(), other.get(), other.get());
        // The second reference is made from the raw pointer, which works because the count is kept
        // in the object itself. The faces array and the multi-state representation then hold the
        // same face.
        multi->addRep(aw::Reference<awUI::GenericLayoutItemRep>(faces[i].get()));
    }

    // Before a face is chosen there is no picture, and a choice outside the list is ignored.
    multi->update(item.get());
    EXPECT_EQ(multi->image(), nullptr);
    // The list has two entries, so 9 lies past its end and -1 before its start. Both leave the
    // active index at -1, which stands for no choice, and the update that follows must cope with
    // that.
    multi->setRep(9);
    multi->setRep(-1);
    EXPECT_EQ(multi->activeRep(), -1);
    multi->update(item.get());
    EXPECT_EQ(multi->image(), nullptr);

    multi->setRep(1);
    const char* expected[4] = {"b.png", "b_over.png", "b_down.png", "b_off.png"};
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        // The state goes to both faces, not just to the chosen one, so a face picked later is
        // already in the right state.
        multi->setState(kStates[s]);
        for (auto const& face : faces)
            EXPECT_EQ(face->state(), kStates[s]);
        multi->update(item.get());
        EXPECT_EQ(pictureName(multi->image()), pixelName(expected[s]));
        // The chosen face's first colour is expected in all four states, although its other three
        // slots were given another colour. The picture changes with the state here; the colour
        // does not.
        EXPECT_TRUE(multi->color()->same(firstColours[1].get()));
    }
    EXPECT_EQ(multi->getImagesName()[2], awString::IString(L"b_down.png"));
    multi->setRep(9); // ignored: the second face stays
    EXPECT_EQ(multi->activeRep(), 1);

    // A reset reaches the faces, which load again.
    resources.loaded.clear();
    // After the reset only the chosen face's normal picture is loaded. The reset itself loads
    // nothing, and the face that isn't chosen stays unloaded because the update doesn't reach it.
    multi->reset();
    multi->setState(State::eNormal);
    multi->update(item.get());
    EXPECT_EQ(resources.loaded, std::vector<std::string>{"b.png"});
}

TEST(TpPaneScrollBar, PanePicturesForEachPart)
{
    TpRecordingResources resources;
    awUI::PanelWindow window;
    // The orientation selects the picture names: a horizontal bar starts with the left button and
    // uses the "h" track, a vertical one starts with the up button and uses the "v" track.
    const struct {
        awUI::WindowLayout::EPlacementKind kind;
        const char* homeDisabled;
        const char* track;
    } cases[] = {{awUI::WindowLayout::eHorizontal, "scrollbar_left_disabled.png", "scrollbar_h_bkg.png"},
                 {awUI::WindowLayout::eVertical, "scrollbar_up_disabled.png", "scrollbar_v_bkg.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.track);
        aw::Reference<TpPaneScrollBar> bar(new TpPaneScrollBar(&window, "bar", c.kind));
        bar->update();
        TpPaneGenericItemRep* home = TpPaneGenericItemRep::asMe(bar->home()->itemRep());
        ASSERT_NE(home, nullptr);
        EXPECT_EQ(std::string(home->name().asChar()), "ScrollBar.homeRep");
        // The state is set and updated directly on the representation, without a drawing pass, so
        // the picture can be checked without giving the bar a frame.
        home->setState(State::eDisabled);
        home->update(bar->home());
        EXPECT_EQ(pictureName(home->image()), pixelName(c.homeDisabled));
        // The parts that vary in length repeat their picture: the bar, its container and the
        // slider's middle. The casts give the braced list a single element type, which the loop
        // needs.
        for (awUI::WindowLayoutItem* tiled : {static_cast<awUI::WindowLayoutItem*>(bar.get()),
                                              static_cast<awUI::WindowLayoutItem*>(bar->container()), bar->sliderMiddle()}) {
            auto* rep = TpPaneGenericItemRep::asMe(tiled->itemRep());
            ASSERT_NE(rep, nullptr);
            EXPECT_TRUE(rep->isTiledImage());
        }
        EXPECT_EQ(bar->container()->itemRep() ? awString::IString(TpPaneGenericItemRep::asMe(bar->container()->itemRep())->getImagesName()[0]) : awString::IString(),
                  awString::IString(c.track, awString::eUTF8));
        EXPECT_FALSE(TpPaneGenericItemRep::asMe(bar->sliderBegin()->itemRep())->isTiledImage());
        // The paging area and the slider as a whole have no representation; the slider's look
        // comes from its begin and middle parts.
        EXPECT_EQ(bar->prevPage()->itemRep(), nullptr);
        EXPECT_EQ(bar->slider()->itemRep(), nullptr);
    }
}

TEST(TpPaneScrollBar, AnInactiveBarTilesItsTrackAtTheWindowsScale)
{
    TpRecordingResources resources;
    awUI::PanelWindow window;
    // The scale is set before the bar is created and the pass is run, so the track is expected
    // from the "@2x" picture. The target is sized to match: 40 by 16 points become 80 by 32
    // pixels.
    window.setScaleFactor(2.0f);
    aw::Reference<TpPaneScrollBar> bar(new TpPaneScrollBar(&window, "bar", awUI::WindowLayout::eHorizontal));
    window.rootLayout()->addItem(bar.get());
    bar->setPos(0, 0);
    bar->setSize(40);
    bar->setContentSize(0); // nothing to scroll: the track shows disabled
    window.rootLayout()->setFrame(awUI::Rectangle(0, 0, 40, 16));
    aw::Reference<awUI::Image> target = awUI::awUIImageUtil::create(80, 32, nullptr);
    aw::Reference<awUI::WindowUpdateContext> ctx(new awUI::WindowUpdateContext(&window, target.get()));
    window.visit(ctx.get());
    EXPECT_GT(resources.timesLoaded("scrollbar_h_bkg@2x.png"), 0);
    EXPECT_EQ(resources.mode(), eNormalResolution); // put back after the pass
    const std::uint32_t track = TpRecordingResources::pixelOf("scrollbar_h_bkg@2x.png");
    auto const* px = static_cast<std::uint32_t const*>(target->memImg()->getDataPtr());
    // Columns 0, 39 and 79 are the left edge, the middle and the right edge of the sixth row, at
    // indexes 400, 439 and 479. The track must cover the full width, with no gap between tiles and
    // no end button drawn over it.
    for (int x : {0, 39, 79})
        EXPECT_EQ(px[5 * 80 + x], track) << x;
}
