/*
 * Dresses a toolkit scroll bar in one of two picture sets, chosen by its orientation. Each table
 * describes seven parts, and initReps walks the table and the bar's parts with one shared index,
 * so their orders must agree. onUpdate wraps the base class's pass in the resolution mode that
 * suits the window.
 */
#include "TpPaneScrollBar.h"

#include "TpPaneGenericItemRep.h"
#include "TpPaneUtil.h"
#include "awUIWindow.h"

namespace {

// The look of one part: its picture for each state, and whether that picture is repeated over the
// part's area.
struct ScrollPartLook {
    char const* names[4]; // normal, over, pressed, disabled
    bool tiled;
};

// In the order bar, home, container, end, slider begin, middle, end.
const ScrollPartLook kVerticalLooks[7] = {
    {{"scrollbar_v_bkg.png", "scrollbar_v_bkg.png", "scrollbar_v_bkg_pressed.png", "scrollbar_v_bkg.png"}, true},
    {{"scrollbar_up.png", "scrollbar_up_over.png", "scrollbar_up_pressed.png", "scrollbar_up_disabled.png"}, false},
    {{"scrollbar_v_bkg.png", "scrollbar_v_bkg.png", "scrollbar_v_bkg_pressed.png", "scrollbar_v_bkg.png"}, true},
    {{"scrollbar_down.png", "scrollbar_down_over.png", "scrollbar_down_pressed.png", "scrollbar_down_disabled.png"}, false},
    {{"scrollbar_vdrg_top.png", "scrollbar_vdrg_top_over.png", "scrollbar_vdrg_top_pressed.png", "scrollbar_vdrg_top.png"}, false},
    {{"scrollbar_vdrg_mid.png", "scrollbar_vdrg_mid_over.png", "scrollbar_vdrg_mid_pressed.png", "scrollbar_vdrg_mid.png"}, true},
    {{"scrollbar_vdrg_btm.png", "scrollbar_vdrg_btm_over.png", "scrollbar_vdrg_btm_pressed.png", "scrollbar_vdrg_btm.png"}, false},
};

// Same part order as the vertical table. In both, the track and the thumb reuse their normal
// picture when disabled, so only the two arrows have disabled pictures of their own.
const ScrollPartLook kHorizontalLooks[7] = {
    {{"scrollbar_h_bkg.png", "scrollbar_h_bkg.png", "scrollbar_h_bkg_pressed.png", "scrollbar_h_bkg.png"}, true},
    {{"scrollbar_left.png", "scrollbar_left_over.png", "scrollbar_left_pressed.png", "scrollbar_left_disabled.png"}, false},
    {{"scrollbar_h_bkg.png", "scrollbar_h_bkg.png", "scrollbar_h_bkg_pressed.png", "scrollbar_h_bkg.png"}, true},
    {{"scrollbar_right.png", "scrollbar_right_over.png", "scrollbar_right_pressed.png", "scrollbar_right_disabled.png"}, false},
    {{"scrollbar_hdrg_left.png", "scrollbar_hdrg_left_over.png", "scrollbar_hdrg_left_pressed.png", "scrollbar_hdrg_left.png"}, false},
    {{"scrollbar_hdrg_mid.png", "scrollbar_hdrg_mid_over.png", "scrollbar_hdrg_mid_pressed.png", "scrollbar_hdrg_mid.png"}, true},
    {{"scrollbar_hdrg_right.png", "scrollbar_hdrg_right_over.png", "scrollbar_hdrg_right_pressed.png", "scrollbar_hdrg_right.png"}, false},
};

awString::IString utf8(char const* text)
{
    return awString::IString(text, awString::eUTF8);
}

} // namespace

TpPaneScrollBar::TpPaneScrollBar(awUI::Window* window, awString::CString const& name, EPlacementKind kind)
    : ScrollBar(window, name, kind)
{
}

TpPaneScrollBar::~TpPaneScrollBar() = default;

bool TpPaneScrollBar::onUpdate(awUI::WindowUpdateContext* ctx)
{
    // Must stay alive across the base call, since pictures loaded in that pass depend on the mode.
    // Without a window the scale counts as 1, which means normal resolution.
    TpPaneHDModeScope hd(window() ? window()->scaleFactor() : 1.0f);
    return ScrollBar::onUpdate(ctx);
}

void TpPaneScrollBar::initReps()
{
    const ScrollPartLook* looks = placementKind() == eVertical ? kVerticalLooks : kHorizontalLooks;
    // Follows the order of the look tables: index 0 is the bar itself, 3 its end arrow and 5 the
    // middle of the thumb.
    awUI::WindowLayoutItem* parts[7] = {this, home(), container(), end(), sliderBegin(), sliderMiddle(), sliderEnd()};
    for (int i = 0; i < 7; ++i) {
        awUI::WindowLayoutItem* part = parts[i];
        // A missing part still uses up its index, so the parts after it keep their own looks.
        if (!part)
            continue;
        aw::Reference<TpPaneGenericItemRep> rep(TpPaneGenericItemRep::asMe(part->itemRep()));
        // Reached when the part has no representation that asMe accepts; the new one is named
        // after the part, so a part named "x" gets "xRep".
        if (!rep) {
            awString::CString repName(part->name());
            repName.append("Rep");
            rep = aw::Reference<TpPaneGenericItemRep>(new TpPaneGenericItemRep(repName));
            part->setItemRep(rep.get());
        }
        // Parts that are not tiled keep whatever draw kind their representation already has.
        if (looks[i].tiled)
            rep->setImageDrawKind(awUI::GenericLayoutItemRep::eTiled);
        char const* const* n = looks[i].names;
        rep->setImages(utf8(n[0]), utf8(n[1]), utf8(n[2]), utf8(n[3]));
    }
}
