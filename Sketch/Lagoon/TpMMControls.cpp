/*
 * Builds and serves the table that turns a command id into a menu item with a label and images.
 * The first lookup that needs it fills the maps from the fixed rows. Stock brushes get only a
 * template there, and reach the command map when the brush library enters them through the
 * installed link or a sync copies them in. Icon lookups build and sync first, then make each row's
 * item on demand and keep it in the row. The maps are shared statics without a lock, and some
 * queries read them as they stand without building them.
 */
#include "TpMMControls.h"

#include "TpBrushPresets.h"
#include "TpSandboxService.h"

#include "awResourceManager.h"

namespace {

// Negative because 0 is a real brush: the Pencil row, 514, uses it.
constexpr int kNoBrush = -1;

// A row of the fixed table. iconBase null: a section row without images. carries 0: the row's
// own id. brush: the brush of a stock brush row, kNoBrush otherwise.
struct FixedRow {
    // The key the row is filed under. With a nonzero carries, the item made from the row answers
    // to that other id instead.
    std::uint32_t id;
    const wchar_t* label;
    // A bare name without extension: rowFrom makes L"save" into "save.png" and "save_over.png".
    const wchar_t* iconBase;
    std::uint32_t carries = 0;
    int brush = kNoBrush;
    const wchar_t* rollOver = nullptr;  // when it is not the base's "_over.png"
    // sInit leaves such a row out when the sandbox service is available, so the command then has
    // no row at all.
    bool onlyWithoutSandbox = false;
};

// In the order the lagoon editor lists them, then the rows it does not list.
const FixedRow kFixedRows[] = {
    {683, L"File:", nullptr},
    {541, L"New (Ctrl+N)", L"new"},
    {542, L"Open... (Ctrl+O)", L"open"},
    {543, L"Save (Ctrl+S)", L"save"},
    {544, L"Add Image...", L"addImage"},
    {587, L"Previous Image", L"prev", 0, kNoBrush, nullptr, true},
    {585, L"Next Image", L"next", 0, kNoBrush, nullptr, true},
    {684, L"Edit:", nullptr, 683},
    {532, L"Undo (Ctrl+Z)", L"undo"},
    {533, L"Redo (Ctrl+Y)", L"redo"},
    {538, L"Cut (Ctrl+X)", L"cut"},
    {535, L"Copy (Ctrl+C)", L"copy"},
    {536, L"Copy Merged", L"copy_merged"},
    {537, L"Paste (Ctrl+V)", L"paste"},
    {534, L"Clear (Del)", L"clear"},
    {506, L"Select (M)", L"select"},
    {503, L"Lasso Select (L)", L"lasso_select"},
    {507, L"Select All", L"select_all"},
    {508, L"Deselect", L"deselect_all"},
    {685, L"Image:", nullptr, 683},
    {539, L"Crop to Selection", L"crop"},
    {540, L"Crop", L"transform_crop"},
    {545, L"Brightness/Contrast", L"Image_adjust_brightness_contrast"},
    {546, L"Hue/Saturation", L"Image_adjust_saturation"},
    {547, L"Color Balance", L"Image_adjust_color_balance"},
    {548, L"Grayscale", L"Image_adjust_grayscale"},
    {549, L"Invert", L"Image_adjust_invert"},
    {550, L"Rotate Image CCW", L"rotateImageCCW"},
    {551, L"Rotate Image CW", L"rotateImageCW"},
    {552, L"Mirror Canvas", L"mirror_canvas"},
    {553, L"Flip Canvas Vertically", L"flip_canvas_vert"},
    {554, L"Mirror Layer", L"mirror_layer"},
    {555, L"Flip Layer Vertically", L"flip_layer_vert"},
    {686, L"View:", nullptr, 683},
    {502, L"Zoom/Rotate/Move Canvas (Spacebar)", L"panZoom"},
    {501, L"Fit to View (Ctrl+0)", L"fitToView"},
    {500, L"Actual Size (Ctrl+Alt+0)", L"actualSize"},
    {687, L"Layers:", nullptr, 683},
    {504, L"Layers", L"layer_editor"},
    {590, L"Add Layer (Ctrl+L)", L"layer_new"},
    {592, L"Delete Layer", L"layer_delete"},
    {591, L"Rename Layer...", L"layer_rename"},
    {594, L"Merge All", L"layer_merge_all"},
    {593, L"Merge With Below (Ctrl+E)", L"layer_merge"},
    {595, L"Lock Layer", L"layer_lock"},
    {596, L"Unlock Layer", L"layer_unlock"},
    {597, L"Hide Layer", L"layer_hide"},
    {598, L"Show Layer", L"layer_show"},
    {599, L"Duplicate Layer", L"layer_duplicate"},
    {600, L"Lock Transparency", L"layer_transparency_lock"},
    {601, L"Unlock Transparency", L"layer_transparency_unlock"},
    {602, L"Add Text Layer", L"layer_text_new"},
    {603, L"Edit Text Layer", L"layer_text_edit"},
    {589, L"Move/Rotate/Scale Layer (V)", L"layer_transform"},
    {688, L"Brushes, Fills, Tools:", nullptr, 683},
    {509, L"Paintbrush", L"brush_MM", 0, 5},
    {510, L"Ballpoint Pen", L"pen_MM", 0, 4},
    {511, L"Hard Eraser", L"eraser_MM", 0, 10},
    {512, L"Soft Eraser", L"Soft_Eraser_MM", 0, 11},
    {514, L"Pencil", L"pencil_MM", 0, 0},
    {515, L"Chisel Tip Pen", L"chiselPen_MM", 0, 3},
    {516, L"Airbrush", L"airbrush_MM", 0, 1},
    {517, L"Marker", L"marker_MM", 0, 2},
    {518, L"Felt Tip Pen", L"feltTip_MM", 0, 6},
    {519, L"Smear", L"smear_MM", 0, 7},
    {520, L"Blur", L"blur_MM", 0, 8},
    {521, L"Sharpen", L"sharpen_MM", 0, 9},
    {522, L"Flood Fill", L"floodFill_MM", 0, 12},
    {523, L"Flood Fill All Visible Layers", L"floodFillAllLayers_MM", 0, 13},
    {623, L"Ferlo Super Brush Nib", L"ferlo_oval_MM", 0, 14},
    {624, L"Ferlo Fine Nib", L"ferlo_square_fine_MM", 0, 15},
    {625, L"Ferlo Medium Broad Nib", L"ferlo_square_medium_MM", 0, 16},
    {626, L"Ferlo Extra Broad Nib", L"ferlo_wide_MM", 0, 17},
    {627, L"Ferlo Multi-liner", L"ferlo_multiliner_MM", 0, 18},
    {628, L"Ferlo Drawing Pen F", L"ferlo_multilinerSP_MM", 0, 19},
    {655, L"Smudge Web Brush", L"Smudge_Web_Brush_MM", 0, 149},
    {656, L"Smudge Flat Brush 3", L"Smudge_Flat_brush3_MM", 0, 150},
    {657, L"Smudge Coarse Angular Brush", L"Smudge_Coarse_angular_brush_MM", 0, 151},
    {658, L"Smudge Flat Bristle Brush 3", L"Smudge_Flat_bristle_brush3_MM", 0, 152},
    {659, L"Smudge Soft Round Brush", L"Smudge_Soft_round_brush_MM", 0, 153},
    {660, L"Smudge Soft Round Brush 2", L"Smudge_Soft_round_brush_MM", 0, 154,
     L"Smudge_Soft_round_brush2_MM_over.png"},
    {661, L"Smudge Round Bristle Brush", L"Smudge_Round_bristle_brush_MM", 0, 155},
    {662, L"Smudge Coarse Round Brush", L"Smudge_Coarse_round_brush_MM", 0, 156},
    {663, L"Smudge Soft Flat Brush", L"Smudge_Soft_flat_brush_MM", 0, 157},
    {664, L"Synthetic Soft Round Brush", L"Soft_round_brush_MM", 0, 100},
    {665, L"Synthetic Soft Round Brush 2", L"Soft_round_brush2_MM", 0, 101},
    {666, L"Synthetic Round Bristle Brush", L"Round_bristle_brush_MM", 0, 102},
    {667, L"Synthetic Coarse Round Brush", L"Coarse_round_brush_MM", 0, 103},
    {668, L"Synthetic Web Brush", L"Web_Brush_MM", 0, 104},
    {669, L"Synthetic Bristle Round Brush", L"Bristle_round_brush_MM", 0, 105},
    {670, L"Synthetic Flat Brush 3", L"Flat_brush3_MM", 0, 106},
    {671, L"Synthetic Fan Brush", L"Fan_brush_MM", 0, 107},
    {672, L"Synthetic Soft Flat Brush", L"Soft_flat_brush_MM", 0, 108},
    {673, L"Synthetic Soft Flat Brush 2", L"Soft_flat_brush2_MM", 0, 109},
    {674, L"Synthetic Coarse Angular Brush", L"Coarse_angular_brush_MM", 0, 110},
    {675, L"Synthetic Heavy Flat Brush 2", L"Heavy_flat_brush2_MM", 0, 111},
    {676, L"Synthetic Coarse Angular Brush 2", L"Coarse_angular_brush2_MM", 0, 112},
    {677, L"Synthetic Heavy Flat Brush", L"Heavy_flat_brush_MM", 0, 113},
    {678, L"Synthetic Flat Bristle Brush", L"Flat_bristle_brush_MM", 0, 114},
    {679, L"Synthetic Flat Bristle Brush 2", L"Flat_bristle_brush2_MM", 0, 115},
    {680, L"Synthetic Flat Bristle Brush 3", L"Flat_bristle_brush3_MM", 0, 116},
    {681, L"Synthetic Angular Flat Brush", L"Angular_flat_brush_MM", 0, 117},
    {513, L"Brush Palette", L"brush_selector_MM"},
    {505, L"Swap Between 2 Brushes (S)", L"last_tool"},
    {604, L"Ruler (R)", L"ruler_toggle"},
    {605, L"Ellipse (E)", L"ellipse_toggle"},
    {637, L"French Curve (F)", L"french_curve_toggle"},
    {606, L"Symmetry X (X)", L"xsymmetry_toggle"},
    {607, L"Symmetry Y (Y)", L"ysymmetry_toggle"},
    {612, L"Free", L"tool_no_shapes"},
    {638, L"Steady Stroke", L"tool_smooth"},
    {608, L"Line", L"tool_line"},
    {609, L"Rectangle", L"tool_rectangle"},
    {610, L"Oval", L"tool_oval"},
    {611, L"Polyline", L"tool_polyline"},
    {689, L"Colors:", nullptr, 683},
    {559, L"Colors Editor", L"palette"},
    {556, L"Black", L"black"},
    {558, L"Red", L"red"},
    {557, L"Green", L"green"},
    {564, L"Orange", L"orange"},
    {562, L"White", L"white"},
    {561, L"Pink", L"purple"},
    {560, L"Blue", L"blue"},
    {563, L"Yellow", L"yellow"},
    {565, L"Gray 10%", L"gray10"},
    {566, L"Gray 20%", L"gray20"},
    {567, L"Gray 30%", L"gray30"},
    {568, L"Gray 40%", L"gray40"},
    {569, L"Gray 50%", L"gray50"},
    {570, L"Gray 60%", L"gray60"},
    {571, L"Gray 70%", L"gray70"},
    {572, L"Gray 80%", L"gray80"},
    {573, L"Gray 90%", L"gray90"},
    {584, L"Transparent", L"erase"},
    {629, L"Celadon Green", L"celadonGreen"},
    {630, L"Cobalt Blue", L"cobaltBlue"},
    {631, L"Neutral Grey No. 2", L"coolGrey"},
    {632, L"Cool Grey No. 0", L"coolWhite"},
    {633, L"Lightning Yellow", L"lightYellow"},
    {634, L"Prawn", L"prawnRed"},
    {635, L"Special Black", L"specialBlack"},
    {636, L"Neutral Grey No. 6", L"darkGrey"},
    {690, L"Lagoon:", nullptr, 683},
    {574, L"Full UI", L"lagoonTitles"},
    {576, L"Title Bar Only", L"nubTitles"},
    {578, L"Title Bar Off", L"lagoonFull"},
    {580, L"UI Off", L"nubFull"},
    {582, L"Lagoon Right", L"leftHanded"},
    {583, L"Lagoon Left", L"rightHanded"},
    {691, L"DIY Brushes:", nullptr, 683},
    // Not listed by the lagoon editor.
    {575, L"Full UI", L"lagoonLeftTitles"},
    {577, L"Title Bar Only", L"nubLeftTitles"},
    {579, L"Title Bar Off", L"lagoonLeftFull"},
    {581, L"UI Off", L"nubLeftFull"},
    {586, L"Next Image", L"next"},
    {588, L"Previous Image", L"prev"},
    {524, L"New Brush", L"MM_brush_new"},
    {525, L"Delete Brush", L"MM_brush_delete"},
    {526, L"Copy Brush", L"MM_brush_copy"},
    {527, L"New Brush Set", L"MM_brush_set_new"},
    {528, L"Delete Brush Set", L"MM_brush_set_delete"},
    {529, L"Rename Brush Set", L"MM_brush_set_rename"},
    {530, L"Import Brush Set", L"MM_brush_set_load"},
    {531, L"Export Brush Set", L"MM_brush_set_save"},
    // The highlighted blend modes and colour labels show one image in both states; their plain
    // forms run the highlighted row's command.
    {613, L"Normal Blend Mode", L"blend_normal_over", 0, kNoBrush, L"blend_normal_over.png"},
    {614, L"Add Blend Mode", L"blend_add_over", 0, kNoBrush, L"blend_add_over.png"},
    {615, L"Multiply Blend Mode", L"blend_multiply_over", 0, kNoBrush, L"blend_multiply_over.png"},
    {616, L"Screen Blend Mode", L"blend_screen_over", 0, kNoBrush, L"blend_screen_over.png"},
    {617, L"Normal Blend Mode", L"blend_normal", 613},
    {618, L"Add Blend Mode", L"blend_add", 614},
    {619, L"Multiply Blend Mode", L"blend_multiply", 615},
    {620, L"Screen Blend Mode", L"blend_screen", 616},
    {621, L"Rasterize Text Layer", L"layer_text_rasterize"},
    {639, L"No Color", L"layer_label_nocolor_over", 0, kNoBrush, L"layer_label_nocolor_over.png"},
    {640, L"Red", L"layer_label_red_over", 0, kNoBrush, L"layer_label_red_over.png"},
    {641, L"Orange", L"layer_label_orange_over", 0, kNoBrush, L"layer_label_orange_over.png"},
    {642, L"Yellow", L"layer_label_yellow_over", 0, kNoBrush, L"layer_label_yellow_over.png"},
    {643, L"Green", L"layer_label_green_over", 0, kNoBrush, L"layer_label_green_over.png"},
    {644, L"Blue", L"layer_label_blue_over", 0, kNoBrush, L"layer_label_blue_over.png"},
    {645, L"Violet", L"layer_label_violet_over", 0, kNoBrush, L"layer_label_violet_over.png"},
    {646, L"Gray", L"layer_label_gray_over", 0, kNoBrush, L"layer_label_gray_over.png"},
    {647, L"No Color", L"layer_label_nocolor", 639},
    {648, L"Red", L"layer_label_red", 640},
    {649, L"Orange", L"layer_label_orange", 641},
    {650, L"Yellow", L"layer_label_yellow", 642},
    {651, L"Green", L"layer_label_green", 643},
    {652, L"Blue", L"layer_label_blue", 644},
    {653, L"Violet", L"layer_label_violet", 645},
    {654, L"Gray", L"layer_label_gray", 646},
    {622, L"Ferlo Library", L"ferlo_mm"},
};

struct DisabledIcon {
    std::uint32_t id;
    const wchar_t* name;
};

// sInit attaches these to rows of the command map only, so an id that belongs to a stock brush
// would be passed over. 587 and 585 name the same image as their normal state.
const DisabledIcon kDisabledIcons[] = {
    {538, L"cut_disabled.png"},
    {535, L"copy_disabled.png"},
    {537, L"paste_disabled.png"},
    {534, L"clear_disabled.png"},
    {539, L"crop_disabled.png"},
    {532, L"undo_disabled.png"},
    {544, L"addImage_disabled.png"},
    {533, L"redo_disabled.png"},
    {587, L"prev.png"},
    {585, L"next.png"},
    {592, L"layer_delete_disabled.png"},
    {597, L"layer_hide_disabled.png"},
    {594, L"layer_merge_all_disabled.png"},
    {593, L"layer_merge_disabled.png"},
    {598, L"layer_show_disabled.png"},
    {600, L"layer_transparency_update_disabled.png"},
    {603, L"layer_text_edit_disabled.png"},
    {621, L"layer_text_rasterize_disabled.png"},
    {524, L"MM_brush_new_disabled.png"},
    {525, L"MM_brush_delete_disabled.png"},
    {526, L"MM_brush_copy_disabled.png"},
    {527, L"MM_brush_set_new_disabled.png"},
    {528, L"MM_brush_set_delete_disabled.png"},
    {529, L"MM_brush_set_rename_disabled.png"},
    {530, L"MM_brush_set_load_disabled.png"},
    {531, L"MM_brush_set_save_disabled.png"},
};

// One command with a fixed colour. The grays 565 to 573 are missing from the table because
// sCommandColour computes them.
struct ColourRow {
    std::uint32_t command;
    PaintColor colour;
};

// Maps a 0 to 255 channel onto 0 to 1, so 255 gives exactly 1 and 160 gives about 0.627.
constexpr float u8(int v) { return static_cast<float>(v) / 255.0f; }

// Channels are red, green, blue and alpha. 584 is the one row with alpha 0; every other row is
// opaque.
const ColourRow kColours[] = {
    {556, {0, 0, 0, 1}},
    {557, {0, 1, 0, 1}},
    {558, {1, 0, 0, 1}},
    {560, {0, 0, 1, 1}},
    {561, {1, 0, 1, 1}},
    {562, {1, 1, 1, 1}},
    {563, {1, 1, 0, 1}},
    {564, {1, u8(160), 0, 1}},
    {584, {0, 0, 0, 0}},
    {629, {u8(166), u8(188), u8(64), 1}},
    {630, {u8(56), u8(126), u8(182), 1}},
    {631, {u8(201), u8(205), u8(203), 1}},
    {632, {u8(211), u8(219), u8(220), 1}},
    {633, {1, u8(188), u8(8), 1}},
    {634, {u8(231), u8(94), u8(90), 1}},
    {635, {0, 0, 0, 1}},
    {636, {u8(98), u8(102), u8(104), 1}},
};

using RowMap = aw::map<std::uint32_t, TpMMControls::IconData>;

// Holds the rows that menus can show, by requested command id. That key may differ from the id
// inside the row: key 617 holds a row whose id is 613. Like the accessors below, it wraps a
// function-local static, so the map exists for whichever caller comes first, even during static
// initialisation.
RowMap& commandMap()
{
    static RowMap map;
    return map;
}
// Holds the label and images of each stock brush, whether or not the brush library has entered
// that brush. A row here does not make the command available in a menu; it only supplies the names
// getIcons hands out.
RowMap& templateMap()
{
    static RowMap map;
    return map;
}
aw::map<std::uint32_t, std::uint32_t>& commandToBrush()
{
    static aw::map<std::uint32_t, std::uint32_t> map;
    return map;
}
// The inverse of commandToBrush, filled in one pass at the end of sInit. It stays a true inverse
// only while no two commands share a brush id.
aw::map<std::uint32_t, std::uint32_t>& brushToCommand()
{
    static aw::map<std::uint32_t, std::uint32_t> map;
    return map;
}
// When this is empty, sSyncDIY asks the brush presets instead.
TpMMControls::CustomBrushSource& customBrushSource()
{
    static TpMMControls::CustomBrushSource source;
    return source;
}
// May be empty, so it must be tested before it is called; calling an empty std::function throws.
std::function<void(const TpMMControls::CustomBrushMMData&)>& customBrushObserver()
{
    static std::function<void(const TpMMControls::CustomBrushMMData&)> observer;
    return observer;
}

// Creates the resource manager on first use, because the table may be built before anything else
// has asked for it. If there is still none afterwards, the text comes back untranslated instead of
// failing.
awString::IString localized(const awString::IString& text)
{
    if (!awResourceManager::_theOne)
        awResourceManager::makeMeTheOne();
    return awResourceManager::_theOne ? awResourceManager::_theOne->localizedString(text) : text;
}

// A null base gives an empty string rather than a bare suffix, so section rows such as 683 end up
// with no image names and sImageNames can skip them.
awString::IString withSuffix(const wchar_t* base, const wchar_t* suffix)
{
    if (!base)
        return awString::IString();
    awString::IString name(base);
    name.append(suffix);
    return name;
}

// Resolves one fixed row into the form the maps store. For 617, which carries 613, the result has
// id 613, "blend_normal.png" and "blend_normal_over.png". For 660 the explicit roll-over name
// replaces the one derived from the base, which it shares with 659. No menu item is made here;
// that waits for sGetNormalIcon.
TpMMControls::IconData rowFrom(const FixedRow& fixed)
{
    TpMMControls::IconData row;
    row.id = fixed.carries != 0 ? fixed.carries : fixed.id;
    row.label = localized(awString::IString(fixed.label));
    row.icon = withSuffix(fixed.iconBase, L".png");
    row.iconOver = fixed.rollOver ? awString::IString(fixed.rollOver) : withSuffix(fixed.iconBase, L"_over.png");
    return row;
}

// The link through which the brush library enters and removes its brushes' rows.
class CommandTableLink final : public TpMarkingMenuLink {
public:
    bool getBrushMMCmdId(std::uint32_t brushId, std::uint32_t& cmdId) override
    {
        return TpMMControls::getBrushMMCmdId(brushId, cmdId);
    }
    // Builds the table first, since TpMMControls::getIcons only reads the template map and would
    // find nothing before the first build.
    bool getIcons(std::uint32_t cmdId, awString::IString& icon, awString::IString& rolloverIcon) override
    {
        TpMMControls::sInit();
        return TpMMControls::getIcons(cmdId, icon, rolloverIcon);
    }
    // The table is built before the row goes in, so a later first build cannot overwrite it with a
    // fixed row of the same id. The observer runs last and can already find the new row. It hears
    // only of ids from kFirstCustomBrushCommand up, so entering a stock brush stays silent.
    void addDIY(const CustomBrushMMData& data) override
    {
        TpMMControls::sInit();
        TpMMControls::sAddDIY(data);
        if (data.cmdId >= TpMMControls::kFirstCustomBrushCommand && customBrushObserver())
            customBrushObserver()(data);
    }
    void delDIY(std::uint32_t cmdId) override { TpMMControls::sDelDIY(cmdId); }
};

} // namespace

// True once the maps hold the fixed rows; only sResetForTest sets it back.
bool TpMMControls::m_sInitialized = false;

// Every later call returns at once, so callers can put it in front of any lookup. The sandbox is
// asked only here, and its answer holds until the table is reset.
void TpMMControls::sInit()
{
    if (m_sInitialized)
        return;
    const bool sandboxed = TpSandboxService::sIsAvailable();
    RowMap& commands = commandMap();
    for (const FixedRow& fixed : kFixedRows) {
        // This drops 585 and 587 only. 586 and 588 have the same labels but no such mark, so they
        // are present either way.
        if (fixed.onlyWithoutSandbox && sandboxed)
            continue;
        if (fixed.brush == kNoBrush) {
            // A second build (after sResetForTest) never reaches here with rows; a row made by
            // the brush library before the first build is overwritten as a fixed row.
            commands[fixed.id] = rowFrom(fixed);
        } else {
            // The brush row goes to the template map and not to the command map. Until the brush
            // library enters command 514, for instance, brushCmdExists(514) is false although
            // getBrushId(514) already answers 0.
            templateMap()[fixed.id] = rowFrom(fixed);
            commandToBrush()[fixed.id] = static_cast<std::uint32_t>(fixed.brush);
        }
    }
    // Runs after the loop, when all pairs are known. If two commands had the same brush, the later
    // one visited would win and the two maps would differ in size, which sBrushMapCount reports.
    for (const auto& pair : commandToBrush())
        brushToCommand()[pair.second] = pair.first;
    // Must follow the row loop, because it only updates rows that exist. With a sandbox, 585 and
    // 587 are not found and are skipped.
    for (const DisabledIcon& disabled : kDisabledIcons)
        if (IconData* row = commands.findValue(disabled.id))
            row->disabledIcon = awString::IString(disabled.name);
    m_sInitialized = true;
}

// Works on the command map as it stands, without building or syncing, and takes no notice of the
// hidden flag. It answers null for an id without a row. The first request makes the item and later
// ones share it, until the row is replaced or removed.
aw::Reference<awMMIconItem> TpMMControls::sGetNormalIcon(std::uint32_t id)
{
    IconData* row = commandMap().findValue(id);
    if (!row)
        return nullptr;
    if (!row->item) {
        // A brush's label is stored by sAddDIY just as it came, so it is looked up here, once per
        // row because an existing item skips this block.
        row->label = localized(row->label);
        row->item = new awMMIconItem(row->label, row->id, row->icon, row->iconOver, row->disabledIcon, false, 0, 0);
    }
    return row->item;
}

// Finds hidden rows too and answers null for an unknown id, unlike sGetIconPtr.
aw::Reference<awMMIconItem> TpMMControls::sGetIcon(std::uint32_t id)
{
    sInit();
    sSyncDIY();
    return sGetNormalIcon(id);
}

// Has three outcomes: a hidden row gives null, a known row gives its item, and an unknown id falls
// back to the pencil so that a menu slot is not left empty. The fallback is itself null while the
// pencil has no row in the command map. A caller therefore cannot take a non-null item as proof
// that the id exists.
aw::Reference<awMMIconItem> TpMMControls::sGetIconPtr(std::uint32_t id)
{
    sInit();
    sSyncDIY();
    if (const IconData* row = commandMap().findValue(id)) {
        if (row->hidden)
            return nullptr;
        return sGetNormalIcon(id);
    }
    // Brush 0 belongs to command 514. Going through the map keeps the fallback right if that
    // command id changes.
    const std::uint32_t* pencil = brushToCommand().findValue(0);
    if (!pencil || !commandMap().findValue(*pencil))
        return nullptr;
    return sGetNormalIcon(*pencil);
}

// Ids from 500 to kNotificationsCommand pass on range alone, even without a row. Custom brush ids
// pass only while their row is in the table, so the answer can change as brushes come and go.
// Nothing is built or synced here.
bool TpMMControls::sIsValidCmd(std::uint32_t id)
{
    if (id >= 500 && id <= kNotificationsCommand)
        return true;
    return id >= kFirstCustomBrushCommand && commandMap().findValue(id) != nullptr;
}

bool TpMMControls::brushCmdExists(std::uint32_t id) { return commandMap().findValue(id) != nullptr; }

// Covers stock brushes only and leaves brushId untouched when it answers false. A custom brush
// command is never found here, since sAddDIY does not enter it in the brush maps.
bool TpMMControls::getBrushId(std::uint32_t commandId, std::uint32_t& brushId)
{
    sInit();
    const std::uint32_t* brush = commandToBrush().findValue(commandId);
    if (!brush)
        return false;
    brushId = *brush;
    return true;
}

bool TpMMControls::getBrushMMCmdId(std::uint32_t brushId, std::uint32_t& commandId)
{
    sInit();
    const std::uint32_t* command = brushToCommand().findValue(brushId);
    if (!command)
        return false;
    commandId = *command;
    return true;
}

// Reads the templates only, so it answers for stock brush commands and is false for all others,
// and also before the first sInit. Both outputs keep their values on false.
bool TpMMControls::getIcons(std::uint32_t commandId, awString::IString& icon, awString::IString& iconOver)
{
    const IconData* row = templateMap().findValue(commandId);
    if (!row)
        return false;
    icon = row->icon;
    iconOver = row->iconOver;
    return true;
}

// Appends to out without clearing it. Only stock brushes that currently have a row in the command
// map are listed, so the result follows what has been entered and deleted.
void TpMMControls::getStockBrushCmds(aw::vector<std::uint32_t>& out)
{
    sInit();
    for (const auto& pair : commandToBrush())
        if (commandMap().findValue(pair.first))
            out.push_back(pair.first);
}

// Replaces the whole row instead of editing it. The new row has no item, so the next lookup makes
// one with the new name and images. It does not notify the observer; only the link's addDIY does.
void TpMMControls::sAddDIY(const CustomBrushMMData& data)
{
    IconData row;
    row.id = data.cmdId;
    row.label = data.name;
    row.icon = data.icon;
    row.iconOver = data.rolloverIcon;
    // The old row's item, if any, lives on in the menus that hold it.
    commandMap()[data.cmdId] = std::move(row);
}

void TpMMControls::sDelDIY(std::uint32_t id) { commandMap().erase(id); }

// Changes the flag that sGetIconPtr tests; sGetIcon still returns the item. An id without a row is
// ignored.
void TpMMControls::sSetHidden(std::uint32_t id, bool hidden)
{
    if (IconData* row = commandMap().findValue(id))
        row->hidden = hidden;
}

// Enters every brush the source reports and overwrites rows already there, so after a sync those
// brushes get fresh items. It never removes a row: a brush missing from the source stays until
// sDelDIY. Since the icon lookups call it each time, it goes to sAddDIY directly and the observer
// is not called on every lookup.
void TpMMControls::sSyncDIY()
{
    std::map<std::uint32_t, CustomBrushMMData> custom;
    if (customBrushSource())
        customBrushSource()(custom);
    else
        TpBrushPresets::theOne()->getCustomMMData(custom);
    for (const auto& pair : custom)
        sAddDIY(pair.second);
}

// Numbers the rows from 0 in the command map's iteration order. Each label is the stored one,
// which for a brush may not be localized yet. Entries already in out under other ids are kept.
void TpMMControls::sGetCmdsText(aw::map<std::uint32_t, TpMMCmdInfo>& out)
{
    int order = 0;
    for (const auto& pair : commandMap())
        out[pair.first] = TpMMCmdInfo{pair.second.label, order++};
}

// The pointer leads into the table, so it must not be kept once sDelDIY or sResetForTest may have
// removed the row.
const TpMMControls::IconData* TpMMControls::sRow(std::uint32_t id) { return commandMap().findValue(id); }

int TpMMControls::sRowCount() { return static_cast<int>(commandMap().size()); }

int TpMMControls::sTemplateRowCount() { return static_cast<int>(templateMap().size()); }

// Answers -1 when the two directions disagree. If two rows both named brush 5, the forward map
// would hold two entries and the inverse one.
int TpMMControls::sBrushMapCount()
{
    return commandToBrush().size() == brushToCommand().size() ? static_cast<int>(commandToBrush().size()) : -1;
}

// Counts rows that received an image, not entries of kDisabledIcons. Straight after a build that
// is 26, or 24 with a sandbox, because 585 and 587 then have no row.
int TpMMControls::sDisabledIconCount()
{
    int count = 0;
    for (const auto& pair : commandMap())
        if (!pair.second.disabledIcon.isEmpty())
            ++count;
    return count;
}

// The link is static because its address is handed out and must stay valid; a repeated call
// installs the same object.
void TpMMControls::sInstallLink()
{
    static CommandTableLink link;
    TpMarkingMenuLink::sInstall(&link);
}

// Replaces the previous observer; passing an empty function switches the notice off.
void TpMMControls::sSetCustomBrushObserver(std::function<void(const CustomBrushMMData&)> observer)
{
    customBrushObserver() = std::move(observer);
}

void TpMMControls::sSetCustomBrushSource(CustomBrushSource source) { customBrushSource() = std::move(source); }

// Collects from the fixed tables rather than the maps, so it needs no sInit and includes stock
// brushes and the rows a sandbox would drop.
std::vector<TpMMControls::ImageName> TpMMControls::sImageNames()
{
    std::vector<ImageName> names;
    // Keeps the first use of a name, with that use's state and command. "prev.png" is recorded as
    // the normal image of 587; its later uses by 588 and as a disabled image add nothing. Likewise
    // "blend_normal_over.png" counts as the normal image of 613, not as the roll-over of 617.
    auto add = [&names](const awString::IString& name, ImageState state, std::uint32_t command) {
        if (name.isEmpty())
            return;
        for (const ImageName& known : names)
            if (known.name == name)
                return;
        names.push_back({name, state, command});
    };
    for (const FixedRow& fixed : kFixedRows) {
        const IconData row = rowFrom(fixed);
        add(row.icon, eNormalImage, fixed.id);
        add(row.iconOver, eRollOverImage, fixed.id);
    }
    for (const DisabledIcon& disabled : kDisabledIcons)
        add(awString::IString(disabled.name), eDisabledImage, disabled.id);
    return names;
}

// The table is searched first, then the gray range. For any other command it answers false and
// leaves colour unchanged.
bool TpMMControls::sCommandColour(std::uint32_t command, PaintColor& colour)
{
    for (const ColourRow& row : kColours)
        if (row.command == command) {
            colour = row.colour;
            return true;
        }
    // Gray 10% to 90% (565 to 573): every channel 1 - n/100, as the nearest float.
    if (command >= 565 && command <= 573) {
        // For 565 this gives 10 and so 90/100, or 0.9; for 573 it gives 90 and 0.1. The
        // subtraction is done in whole numbers so that only the division rounds. The range test
        // above keeps the unsigned difference from wrapping.
        const int percent = static_cast<int>(command - 564) * 10;
        const float grey = static_cast<float>(100 - percent) / 100.0f;
        colour = {grey, grey, grey, 1.0f};
        return true;
    }
    return false;
}

// Empties the maps so that the next sInit builds them afresh and asks the sandbox again. The
// observer, the custom brush source and the installed link stay as they are, so a test that set
// them must restore them itself.
void TpMMControls::sResetForTest()
{
    commandMap().clear();
    templateMap().clear();
    commandToBrush().clear();
    brushToCommand().clear();
    m_sInitialized = false;
}
