// The brush editor's controls, its showing of the brush, reset, revert and save, the meta
// parameters and personalisation. Capture, texture files, warnings and export are in
// TpBrushEditorCapture.cpp.

#include "TpBrushEditorController.h"

#include "TpBrushEditorPanelPart.h"
#include "TpBrushPersonalizationController.h"
#include "TpTextureIconGenerator.h"

#include "TpApplication.h"
#include "TpBrush.h"
#include "TpBrushPresetEngine.h"
#include "TpBrushPresetIconManager.h"
#include "TpBrushPresets.h"
#include "TpModelessDialogManager.h"
#include "TpPane.h"
#include "TpPanelLink.h"
#include "TpServiceLink.h"
#include "TpToolLink.h"

#include "PaintColor.h"
#include "PaintManager.h"
#include "awResourceManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using awString::IString;

namespace {

// The single controller, set by instance() or showDialog() and cleared by sDestroy().
// hideDialog(), isDialogVisible() and notifyBrushChanged() test it for null and return early, so a
// notice from elsewhere does not bring an editor into being.
TpBrushEditorController* s_editor = nullptr;
// Read in create(), so a maker installed after the controller exists has no effect until
// sDestroy() has run and a new one is made.
TpBrushEditorController::Maker s_editorMaker = nullptr;

// The stamp blend styles the editor tests.
constexpr int kStyleNormal = 0;
// The style decides which field the wetness slider stands for: updateDialog() shows wetness for
// normal and marker, and strength for smudge, acrylic and colorless.
constexpr int kStyleMarker = 1;
constexpr int kStyleSmudge = 2;
constexpr int kStyleAcrylic = 3;
constexpr int kStyleColorless = 4;

// The ranges of the custom media type's controls.
constexpr float kMinSize = 0.1f;
// beginPadResize() compares against 0.1001 and 0.01001, just above these two minimums, so a value
// clamped to the minimum counts as sitting at the floor. Change the two pairs together.
constexpr float kMinOpacity = 0.01f;

IString editorLocalized(const wchar_t* english)
{
    // Made on demand, because a label may be asked for before anything else has created the
    // resource manager.
    if (awResourceManager::_theOne == nullptr)
        awResourceManager::makeMeTheOne();
    return awResourceManager::_theOne->localizedString(IString(english));
}

void resetPenPressure() { (void)TpServiceLink::sPerform(TpServiceLink::eResetPenPressure); }

// The brush pane shows the brush again (its icon record too when refreshItem).
void tellBrushPane(bool refreshItem)
{
    if (!usePaneUI())
        return;
    if (TpPanelLink* panels = TpPanelLink::sInstalled())
        panels->notifyBrushChanged(refreshItem, true);
}

void exitProblemModes() { TpToolLink::sExitProblemModes(true); }

void deactivateShapeTools()
{
    if (TpToolLink* tools = TpToolLink::sInstalled())
        tools->deactivateShapeTools();
}

// Whether v is a value a control can take (not a number is refused).
bool editorTakes(float v) { return !std::isnan(v); }

} // namespace

// --- The one controller

TpBrushEditorController::TpBrushEditorController() { awPersistentData::registerResetHandler(this); }

// Pairs with the registration in the constructor; without it the reset list would keep a pointer
// to a deleted controller.
TpBrushEditorController::~TpBrushEditorController() { awPersistentData::revokeResetHandler(this); }

void TpBrushEditorController::sSetMaker(Maker maker) { s_editorMaker = maker; }

TpBrushEditorController* TpBrushEditorController::create()
{
    return s_editorMaker != nullptr ? s_editorMaker() : new TpBrushEditorController();
}

TpBrushEditorController* TpBrushEditorController::existing() { return s_editor; }

TpBrushEditorController* TpBrushEditorController::instance()
{
    // The pointer is set before init(), setBrush() and updateDialog() run, so a call that comes
    // back through instance() or existing() during set-up finds this controller and does not start
    // a second one. The brush must be loaded before updateDialog(), which reads the working copy.
    if (s_editor == nullptr) {
        s_editor = create();
        s_editor->init(TpApplication::theOne()->windowController());
        s_editor->setBrush();
        s_editor->updateDialog(false);
    }
    return s_editor;
}

void TpBrushEditorController::sDestroy()
{
    // The global is cleared first, so static calls that arrive while the window is being torn down
    // find no editor. destroy() is virtual and runs before delete, while the derived object is
    // still whole; called from the base destructor it would not reach an override.
    TpBrushEditorController* editor = s_editor;
    s_editor = nullptr;
    if (editor != nullptr) {
        editor->destroy();
        delete editor;
    }
}

// --- Calls in

void TpBrushEditorController::showDialog(TpSketchWindowController* window)
{
    // Does not go through instance(), because the window given here has to reach init(). When the
    // controller already exists the argument is not used.
    if (s_editor == nullptr) {
        s_editor = create();
        s_editor->init(window);
    }
    // Reloading at each opening also renews the saved copy, so Cancel goes back to the brush as it
    // was when the dialog was opened.
    s_editor->setBrush();
    // Forced, since the window may not be visible yet and updateDialog(false) would then stop
    // after the meta-parameter names.
    s_editor->updateDialog(true);
    s_editor->show();
    TpModelessDialogManager::theOne().setBrushEditorVisible(true);
}

void TpBrushEditorController::hideDialog()
{
    // A second call finds the window hidden and returns, so the capture mode, the dialog manager
    // and the pane are left alone.
    if (s_editor == nullptr || !s_editor->isVisible())
        return;
    s_editor->hide();
    TpBrush::sm_captureMode = 0;
    TpModelessDialogManager::theOne().setBrushEditorVisible(false);
    tellBrushPane(true);
}

bool TpBrushEditorController::isDialogVisible() { return s_editor != nullptr && s_editor->isVisible(); }

void TpBrushEditorController::notifyBrushChanged()
{
    if (s_editor == nullptr)
        return;
    // Capture ends before the new brush is loaded. Both the window's own mode and the shared
    // sm_captureMode are cleared, because refuseDuringCapture() refuses when either is set.
    s_editor->setCaptureMode(false);
    exitProblemModes();
    TpBrush::sm_captureMode = 0;
    s_editor->setBrush();
    s_editor->updateDialog(false);
    // Asks about the working preset, so it has to follow setBrush(); earlier it would answer for
    // the previous brush.
    if (s_editor->useColorlessBlenderForFerlo())
        PaintCore.CleanStampSourceImage(-2);
}

// --- Media-type questions

bool TpBrushEditorController::isSmudgeBrush() { return m_working.strokeParms.stampBlendStyle == kStyleSmudge; }
bool TpBrushEditorController::isAcrylicBrush() { return m_working.strokeParms.stampBlendStyle == kStyleAcrylic; }
bool TpBrushEditorController::isColorlessBlenderBrush()
{
    return m_working.strokeParms.stampBlendStyle == kStyleColorless;
}
bool TpBrushEditorController::isMarkerBrush()
{
    // Either sign is enough: a preset of normal style with useMarkerBlend set counts as a marker
    // too.
    return m_working.strokeParms.stampBlendStyle == kStyleMarker || m_working.strokeParms.useMarkerBlend;
}
bool TpBrushEditorController::isFerloMarkerBrushWithColorlessBlender()
{
    const int media = m_working.mediaType;
    // A range test on the enum, so it relies on the Ferlo media types having consecutive values; a
    // type inserted between eFerloOval and eFerloWide would be taken for one of them.
    return media >= awBrushPreset::eFerloOval && media <= awBrushPreset::eFerloWide;
}
bool TpBrushEditorController::useColorlessBlenderForFerlo()
{
    return isFerloMarkerBrushWithColorlessBlender() && m_working.strokeParms.stampBlendStyle == kStyleColorless;
}

// The colour itself is not needed here: showBrushIcon() reads it from the brush tool when the
// dialog is refreshed. With the window hidden only the meta-parameter names are renewed.
void TpBrushEditorController::notifyColorChanged(const PaintColor&, void*) { updateDialog(false); }

// --- Loading and showing

void TpBrushEditorController::prepareControls()
{
    // These limits are repeated in the clamps of the update methods below. If one side changes
    // alone, a slider can offer a value that is then pulled back when stored.
    setMaxSizeRange(kMinSize, kBrushSizeRangeMax);
    setMinSizeRange(kMinSize, kBrushSizeRangeMax);
    setMaxOpacityRange(kMinOpacity, 1.0f);
    setMinOpacityRange(kMinOpacity, 1.0f);
    setRoundnessRange(0.01f, 1.0f);
    setSlantRange(0.0f, 360.0f);
    setStampSpacingRange(0.1f, 10.0f);
    setSpaceNoiseRange(0.0f, 20.0f);
    setOpacityJitterRange(0.0f, 20.0f);
    setRadiusJitterRange(0.0f, 20.0f);
    setColorJitterHRange(0.0f, 180.0f);
    setColorJitterSRange(0.0f, 100.0f);
    setColorJitterLRange(0.0f, 100.0f);
    setRotationJitterRange(0.0f, 180.0f);
    setWetnessRange(0.0f, 1.0f);
    // The order of the items matters: updateBrushEdgeType() maps index 0, 1 and 2 to profiles 0, 2
    // and 4.
    for (const wchar_t* edge : {L"Soft", L"Solid", L"Hard"})
        addBrushEdgeType(editorLocalized(edge));
    // updateDialog() removes and adds the second item by its localized text, so the wording there
    // must match the wording here.
    addCaptureType(editorLocalized(L"Shape"));
    addCaptureType(editorLocalized(L"Shape + Colors"));
}

void TpBrushEditorController::updateMarkerColorlessMode()
{
    if (TpPanelLink* panels = TpPanelLink::sInstalled())
        panels->setMarkerColorlessMode(isFerloMarkerBrushWithColorlessBlender() && useColorlessBlenderForFerlo());
}

void TpBrushEditorController::setBrush()
{
    // The working preset is a copy, so changes to it reach the library only through updateBrush().
    // Loading also overwrites the saved copy, which moves the point that revertBrush() returns to.
    TpBrushPresets* registry = TpBrushPresets::theOne();
    m_brushId = TpBrush::queueHead();
    m_working = registry->getPresetById(m_brushId);
    m_saved = m_working;
    m_default = registry->getPresetDefaultById(m_brushId);
    updateMarkerColorlessMode();
    if (registry->isFloodFill(m_brushId) || registry->isFloodFillAll(m_brushId))
        deactivateShapeTools();
}

const wchar_t* TpBrushEditorController::metaParameterName(int index) const
{
    // Null stands for an index outside 0 to 2, for a place past the last name and for the custom
    // media type; callers have to expect it.
    return index >= 0 && index < 3 ? m_metaNames[index] : nullptr;
}

void TpBrushEditorController::updateDialog(bool force)
{
    // The meta parameters' names and labels, up to the first missing one.
    int count = 0;
    // Cleared first so that a brush with fewer parameters does not keep names from the one shown
    // before.
    for (int i = 0; i < 3; ++i)
        m_metaNames[i] = nullptr;
    // This runs even for a hidden window, because getMetaParameter() and updateMetaParameter()
    // find their entries through these names and may be called while the dialog is closed. The
    // custom type has no names; its parameters are reached by index.
    if (m_working.mediaType != awBrushPreset::eCustom) {
        for (; count < 3; ++count) {
            // The pointer is kept, not the text, so the engine's string has to outlive its use
            // here. With names for 0 and 1 alone, the loop stops with count 2 and m_metaNames[2]
            // null.
            m_metaNames[count] = TpBrushPresetEngine::metaParameterForMediaType(m_working.mediaType, count,
                                                                                m_metaLabels[count]);
            if (m_metaNames[count] == nullptr)
                break;
        }
    }
    if (!force && !isVisible())
        return;

    const awStrokeParms& p = m_working.strokeParms;
    if (m_working.mediaType == awBrushPreset::eCustom) {
        setMaxSize(m_working.maxRadius);
        setMinSize(m_working.minRadius);
        setMaxOpacity(m_working.maxOpacity);
        setMinOpacity(m_working.minOpacity);
        setRoundness(m_working.squish);
        setSlant(m_working.angle);
        setStampSpacing(p.spacingBias);
        setSpaceNoise(p.spacingNoise);
        setRotationJitter(p.rotationJitter);
        setOpacityJitter(p.opacityJitter);
        setRadiusJitter(p.radiusJitter);
        setUseColorProperties(m_working.paintOpacity != 0.0f);
        setColorJitterH(p.colorJitterH);
        setColorJitterS(p.colorJitterS);
        setColorJitterL(p.colorJitterL);
        setUseMarkerBlend(p.stampBlendStyle != kStyleNormal || p.useMarkerBlend);
        // One slider serves several quantities, so its value and its label are switched together.
        // updateWetness() must write to the field shown here.
        switch (p.stampBlendStyle) {
        case kStyleNormal:
        case kStyleMarker:
            setWetness(m_working.wetness);
            setAdvParameterText(0, editorLocalized(L"Wetness:"));
            break;
        case kStyleSmudge:
            setWetness(m_working.strength);
            setAdvParameterText(0, editorLocalized(L"Strength:"));
            break;
        case kStyleAcrylic:
            setWetness(m_working.strength);
            setAdvParameterText(0, editorLocalized(L"Paint Load:"));
            break;
        case kStyleColorless:
            setWetness(m_working.strength);
            setAdvParameterText(0, editorLocalized(L"Colorless blender:"));
            break;
        default:
            break;
        }
        const int profile = p.profile;
        // Profiles other than 0 and 4 share the middle item: profile 2 and profile 3 both show as
        // Solid. updateBrushEdgeType() is the way back and stores 2 for that item.
        setBrushEdgeType(profile == 0 ? 0 : (profile == 4 ? 2 : 1));
        setBrushRotate(p.rotateToStroke);
        // Smearing, erasing and blending brushes capture shapes only.
        if (m_working.smear || m_working.erase || isSmudgeBrush() || isAcrylicBrush() || isColorlessBlenderBrush())
            deleteCaptureType(editorLocalized(L"Shape + Colors"));
        else
            addCaptureType(editorLocalized(L"Shape + Colors"));
        // Selected after the item list has been adjusted, so the choice is made among the items
        // this brush offers.
        setCaptureType(m_working.textureType);
        showCustomMediaTypeView();
    } else {
        // A name without an entry in the preset is shown with a default MetaParameter. The
        // slider's upper end is capped at the largest brush size: an entry with max 500 gets a
        // slider ending at 255.
        for (int i = 0; i < count; ++i) {
            const auto found = m_working.metaParameters.find(IString(m_metaNames[i]));
            const MetaParameter entry = found != m_working.metaParameters.end() ? found->second : MetaParameter{};
            setMetaParameterRange(i, entry.min, std::min(entry.max, kBrushSizeRangeMax), entry.step);
            setMetaParameterValue(i, entry.value);
        }
        setColorlessBlenderMode(useColorlessBlenderForFerlo());
        showStandardMediaTypeView(count);
    }
    setBrushName(TpBrushPresets::theOne()->getBrushDisplayName(m_brushId));
    showBrushIcon();
    setBrushIsPersonalizable(TpBrushPresets::theOne()->isCustomBrush(m_brushId));
    setPreview();
    if (m_working.mediaType == awBrushPreset::eCustom)
        setCapturePreview();
}

void TpBrushEditorController::showBrushIcon()
{
    TpBrushPresetIconManager::makeMeTheOne();
    TpBrushPresetIconManager& icons = TpBrushPresetIconManager::sInstance();
    IString mediaIcon;
    // Worked out first because it is the last resort for both branches: the personal icon and the
    // texture icon fall back to it.
    TpBrushPresetIconManager::getIconNameForMediaType(m_working, mediaIcon);
    IString base;
    // The texture icon needs both the flag and a texture name; with either missing, the personal
    // icon is tried, then the media type's.
    if (!m_working.useTextureIcon || m_working.textureName.isEmpty()) {
        if (m_working.personalizedIcon.isEmpty()) {
            (void)setBrushIcon(mediaIcon);
            return;
        }
        base = m_working.personalizedIcon;
    } else {
        // A shape's icons carry the brush colour, which may have changed since they were made.
        if (m_working.textureType.compareNoCase(IString(L"shape")) == 0) {
            // Without a brush tool the shape is drawn in opaque black.
            const float* rgba = TpBrush::sTool() != nullptr ? TpBrush::sTool()->color() : nullptr;
            const PaintColor colour = rgba ? PaintColor{rgba[0], rgba[1], rgba[2], rgba[3]} : PaintColor{0, 0, 0, 1};
            TpTextureIconGenerator::theOne().generateShapeIcons(m_working.textureName, colour);
        }
        TpBrushPresetIconManager::getBaseNameForTextureBrush(m_working.textureName, base);
    }
    IString name;
    // The media icon is used in two cases: no usable name was found for the base, or the window
    // refused the one found.
    if (!icons.getIconNameWithTests(base, name) || !setBrushIcon(name))
        (void)setBrushIcon(mediaIcon);
}

void TpBrushEditorController::setMetaParameterValue(int index, float value)
{
    IString text;
    // A named parameter shows its label, a space and the text the engine formats. Without a name
    // the bare number is shown with one decimal, so 2.46 becomes "2.5".
    if (const wchar_t* name = metaParameterName(index)) {
        text = m_metaLabels[index];
        text.append(L" ");
        text.append(TpBrushPresetEngine::formatMetaParameterValueText(m_working.mediaType, name, value));
    } else {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.1f", static_cast<double>(value));
        text = IString(buffer, awString::eUTF8);
    }
    setMetaParameterSliderValue(index, value);
    setMetaParameterText(index, text);
}

// --- Writing back, reset, revert, save

void TpBrushEditorController::updateBrush()
{
    TpBrushPresets* registry = TpBrushPresets::theOne();
    // A brush the library no longer has is not written: its stand-in serves every missing id.
    if (registry->getBrushById(m_brushId)) {
        // getPresetById() gives a reference into the library, so this replaces the whole stored
        // preset. It comes before the enqueue, which is handed just the id and would otherwise put
        // the old values in force.
        registry->getPresetById(m_brushId) = m_working;
        (void)TpBrush::SetAndEnqueueBrush(m_brushId);
    }
    // The icon record is not refreshed here, as most edits leave it alone; callers that may change
    // the icon follow with tellBrushPane(true).
    tellBrushPane(false);
    updateMarkerColorlessMode();
}

void TpBrushEditorController::resetBrushToDefault()
{
    // The saved copy is left as it was, so Cancel after Reset still returns to the brush as
    // loaded, not to the factory one.
    m_working = m_default;
    updateBrush();
    updateDialog(false);
    tellBrushPane(true);
    resetPenPressure();
}

void TpBrushEditorController::revertBrush()
{
    m_working = m_saved;
    updateBrush();
    updateDialog(false);
    resetPenPressure();
}

// Nothing is written to the library here, since updateBrush() has done that with each edit. Only
// the point that revertBrush() goes back to moves.
void TpBrushEditorController::saveBrush() { m_saved = m_working; }

bool TpBrushEditorController::refuseDuringCapture(int kind)
{
    // Two flags are tested because the tool's capture mode and the window's can be set separately.
    // True means the warning was shown and the caller must stop.
    if (TpBrush::sm_captureMode == 0 && !isCaptureMode())
        return false;
    quitCaptureWarning(kind);
    return true;
}

void TpBrushEditorController::closeDialog()
{
    if (refuseDuringCapture(eCloseDialogWarning))
        return;
    saveBrush();
    hideDialog();
}

void TpBrushEditorController::cancelDialog()
{
    if (refuseDuringCapture(eCloseDialogWarning))
        return;
    // Reverted before hiding, so that the pane refresh in hideDialog() already shows the restored
    // brush.
    revertBrush();
    hideDialog();
}

void TpBrushEditorController::resetDialog()
{
    if (!refuseDuringCapture(eResetBrushWarning))
        resetBrushToDefault();
}

bool TpBrushEditorController::exportDialog(const IString& path)
{
    // The refusal is tested first, so during a capture the export is not started and the answer is
    // false.
    return !refuseDuringCapture(eExportBrushWarning) && exportCustomBrushes(path);
}

// --- The custom media type's controls

void TpBrushEditorController::updateMaxSize(float value)
{
    // Not a number has to be stopped here: its comparisons are false, so std::clamp would let it
    // through into the preset.
    if (!editorTakes(value))
        return;
    value = std::clamp(value, kMinSize, kBrushSizeRangeMax);
    m_working.maxRadius = value;
    updateBrush();
    setMaxSize(value);
    // Keeps minimum at or below maximum. With sizes 20 to 50, a new maximum of 10 is stored first,
    // then updateMinSize(10) lowers the minimum; there 10 > 10 is false, so the mutual calls end.
    // Storing before the test is what stops the recursion.
    if (value < m_working.minRadius)
        updateMinSize(value);
    resetPenPressure();
}

void TpBrushEditorController::updateMinSize(float value)
{
    if (!editorTakes(value))
        return;
    value = std::clamp(value, kMinSize, kBrushSizeRangeMax);
    m_working.minRadius = value;
    updateBrush();
    setMinSize(value);
    // The mirror case: with sizes 20 to 50, a new minimum of 80 also raises the maximum to 80.
    if (value > m_working.maxRadius)
        updateMaxSize(value);
    resetPenPressure();
}

void TpBrushEditorController::updateMaxOpacity(float value)
{
    if (!editorTakes(value))
        return;
    value = std::clamp(value, kMinOpacity, 1.0f);
    m_working.maxOpacity = value;
    updateBrush();
    setMaxOpacity(value);
    // The same coupling as for the sizes: with opacities 0.4 to 0.9, a maximum of 0.2 brings the
    // minimum down to 0.2.
    if (value < m_working.minOpacity)
        updateMinOpacity(value);
    resetPenPressure();
}

void TpBrushEditorController::updateMinOpacity(float value)
{
    if (!editorTakes(value))
        return;
    value = std::clamp(value, kMinOpacity, 1.0f);
    m_working.minOpacity = value;
    updateBrush();
    setMinOpacity(value);
    if (value > m_working.maxOpacity)
        updateMaxOpacity(value);
    resetPenPressure();
}

namespace {

// Clamps, stores into field, writes the brush back and shows the value kept.
template <class Show>
void editorSetField(TpBrushEditorController& editor, float& field, float value, float lo, float hi, Show show)
{
    if (!editorTakes(value))
        return;
    // field refers into the working preset, so it must be set before updateBrush() copies that
    // preset to the library. The control is then given the stored value, not the one asked for.
    field = std::clamp(value, lo, hi);
    editor.updateBrush();
    show(field);
}

} // namespace

void TpBrushEditorController::updateRoundness(float value)
{
    editorSetField(*this, m_working.squish, value, 0.01f, 1.0f, [this](float v) { setRoundness(v); });
}

void TpBrushEditorController::updateSlant(float value)
{
    // Angles are clamped and do not wrap: 370 becomes 360, not 10.
    editorSetField(*this, m_working.angle, value, 0.0f, 360.0f, [this](float v) { setSlant(v); });
}

void TpBrushEditorController::updateStampSpacing(float value)
{
    editorSetField(*this, m_working.strokeParms.spacingBias, value, 0.1f, 10.0f, [this](float v) { setStampSpacing(v); });
}

void TpBrushEditorController::updateSpaceNoise(float value)
{
    editorSetField(*this, m_working.strokeParms.spacingNoise, value, 0.0f, 20.0f, [this](float v) { setSpaceNoise(v); });
}

void TpBrushEditorController::updateOpacityJitter(float value)
{
    editorSetField(*this, m_working.strokeParms.opacityJitter, value, 0.0f, 20.0f,
                   [this](float v) { setOpacityJitter(v); });
}

void TpBrushEditorController::updateRadiusJitter(float value)
{
    editorSetField(*this, m_working.strokeParms.radiusJitter, value, 0.0f, 20.0f, [this](float v) { setRadiusJitter(v); });
}

void TpBrushEditorController::updateColorJitterH(float value)
{
    editorSetField(*this, m_working.strokeParms.colorJitterH, value, 0.0f, 180.0f, [this](float v) { setColorJitterH(v); });
}

void TpBrushEditorController::updateColorJitterS(float value)
{
    editorSetField(*this, m_working.strokeParms.colorJitterS, value, 0.0f, 100.0f, [this](float v) { setColorJitterS(v); });
}

void TpBrushEditorController::updateColorJitterL(float value)
{
    editorSetField(*this, m_working.strokeParms.colorJitterL, value, 0.0f, 100.0f, [this](float v) { setColorJitterL(v); });
}

void TpBrushEditorController::updateRotationJitter(float value)
{
    editorSetField(*this, m_working.strokeParms.rotationJitter, value, 0.0f, 180.0f,
                   [this](float v) { setRotationJitter(v); });
}

void TpBrushEditorController::updateWetness(float value)
{
    if (!editorTakes(value))
        return;
    value = std::clamp(value, 0.0f, 1.0f);
    // The two tests are independent: a smudge brush that also has useMarkerBlend set takes the
    // value into both fields.
    if (m_working.strokeParms.useMarkerBlend)
        m_working.wetness = value;
    if (isSmudgeBrush() || isAcrylicBrush() || isColorlessBlenderBrush())
        m_working.strength = value;
    updateBrush();
    setWetness(value);
}

void TpBrushEditorController::updateBrushEdgeType(int index)
{
    // An index other than 0 and 2 gives the middle profile, so an unexpected one still stores a
    // defined value.
    m_working.strokeParms.profile = index == 0 ? BrushProfile::BrushProfileType(0)
                                               : (index == 2 ? BrushProfile::BrushProfileType(4) : BrushProfile::BrushProfileType(2));
    updateBrush();
}

void TpBrushEditorController::updateBrushRotate(bool on)
{
    m_working.strokeParms.rotateToStroke = on;
    updateBrush();
}

void TpBrushEditorController::updateColorlessBlenderMode(bool on)
{
    // Style and flag change together: on gives the colorless style without marker blend, off gives
    // the marker style with it. Setting one alone would leave isMarkerBrush() and
    // isColorlessBlenderBrush() both true.
    m_working.strokeParms.stampBlendStyle =
        on ? StrokeParameters::EStampBlendStyle(kStyleColorless) : StrokeParameters::EStampBlendStyle(kStyleMarker);
    m_working.strokeParms.useMarkerBlend = !on;
    updateBrush();
    setColorlessBlenderMode(on);
    if (!on)
        PaintCore.CleanStampSourceImage(-2);
}

// --- Meta parameters

namespace {

// The entry of meta parameter index of preset under name; null without one.
MetaParameter* editorMetaEntry(awBrushPreset& preset, const wchar_t* name)
{
    // Takes the null that metaParameterName() may return. The result points into the preset's own
    // map, so writing through it changes the preset.
    if (name == nullptr)
        return nullptr;
    auto found = preset.metaParameters.find(IString(name));
    return found != preset.metaParameters.end() ? &found->second : nullptr;
}

// The size and opacity ratio a pad resize keeps: 1 when both ends sit at the floor, their ratio
// when both are above it, 0 (no coupling) otherwise.
float editorPadRatio(float low, float high, float floor)
{
    // For sizes 10 and 40 the ratio is 0.25; for 0.1 and 0.1 it is 1, so both ends grow together;
    // for 0.1 and 40 it is 0 and the minimum stays put. The tests against the floor also keep the
    // division away from zero.
    if (low <= floor && high <= floor)
        return 1.0f;
    if (low > floor && high > floor)
        return low / high;
    return 0.0f;
}

} // namespace

float TpBrushEditorController::getMetaParameter(int index)
{
    // The index order for the custom type must match the switch in updateMetaParameter(), since a
    // tool reads and writes with the same index.
    if (m_working.mediaType == awBrushPreset::eCustom) {
        switch (index) {
        case 0: return m_working.maxRadius;
        case 1: return m_working.minRadius;
        case 2: return m_working.maxOpacity;
        case 3: return m_working.minOpacity;
        case 4: return m_working.squish;
        case 5: return m_working.angle;
        default: return 1.0f;
        }
    }
    const MetaParameter* entry = editorMetaEntry(m_working, metaParameterName(index));
    return entry != nullptr ? entry->value : 0.0f;
}

float TpBrushEditorController::getMetaParameterRange(int index)
{
    // For the custom type's sizes and opacities this is the upper limit; for a built-in type it is
    // the width of the range, so an entry from 1 to 50 gives 49.
    if (m_working.mediaType == awBrushPreset::eCustom) {
        switch (index) {
        case 0:
        case 1: return kBrushSizeRangeMax;
        case 2:
        case 3: return 1.0f;
        default: return 100.0f;
        }
    }
    const MetaParameter* entry = editorMetaEntry(m_working, metaParameterName(index));
    return entry != nullptr ? entry->max - entry->min : 0.0f;
}

void TpBrushEditorController::beginPadResize()
{
    // The ratios are taken once, before the drag changes anything, so rounding and clamping along
    // the way do not build up. For a built-in media type they stay 0 and nothing is coupled.
    m_sizeRatio = m_opacityRatio = 0.0f;
    m_padResize = true;
    if (m_working.mediaType != awBrushPreset::eCustom)
        return;
    m_sizeRatio = editorPadRatio(m_working.minRadius, m_working.maxRadius, 0.1001f);
    m_opacityRatio = editorPadRatio(m_working.minOpacity, m_working.maxOpacity, 0.01001f);
}

void TpBrushEditorController::endPadResize()
{
    // Must follow beginPadResize(); while m_padResize stays set, a later change of index 0 or 2
    // would still pull the minimum along.
    m_sizeRatio = m_opacityRatio = 0.0f;
    m_padResize = false;
}

void TpBrushEditorController::updateMetaParameter(int index, float value, bool refresh)
{
    if (!editorTakes(value))
        return;
    if (m_working.mediaType == awBrushPreset::eCustom) {
        // The minimum opacity set directly (index 3) or kept in ratio (index 2).
        auto setMinimumOpacity = [this](float v) {
            m_working.minOpacity = std::clamp(v, kMinOpacity, 1.0f);
            updateBrush();
            setMinOpacity(m_working.minOpacity);
            if (m_working.minOpacity > m_working.maxOpacity)
                updateMaxOpacity(m_working.minOpacity);
            resetPenPressure();
        };
        switch (index) {
        case 0:
            updateMaxSize(value);
            // Starting from sizes 10 and 40 the ratio is 0.25, so a pad value of 80 sets the
            // maximum to 80 and then the minimum to 20. Outside a pad resize the minimum moves
            // only if the maximum falls below it.
            if (m_padResize && m_sizeRatio > 0.0f)
                updateMinSize(m_sizeRatio * value);
            break;
        case 1: updateMinSize(value); break;
        case 2:
            updateMaxOpacity(value);
            if (m_padResize && m_opacityRatio > 0.0f)
                setMinimumOpacity(m_opacityRatio * value);
            break;
        case 3: setMinimumOpacity(value); break;
        case 4:
            m_working.squish = std::clamp(value, 0.01f, 1.0f);
            updateBrush();
            setRoundness(m_working.squish);
            break;
        case 5:
            m_working.angle = std::clamp(value, 0.0f, 360.0f);
            updateBrush();
            setSlant(m_working.angle);
            break;
        // An unknown index leaves at once, without the pen-pressure reset or the preview.
        default: return;
        }
    } else {
        const wchar_t* name = metaParameterName(index);
        MetaParameter* entry = editorMetaEntry(m_working, name);
        if (entry == nullptr)
            return;
        // std::clamp needs its lower bound not to exceed the upper. An entry with min 5 and max 0
        // would break that, so the upper bound becomes 5 and the value is 5.
        entry->value = std::clamp(value, entry->min, std::max(entry->min, entry->max));
        // Runs after the new value is stored, which it may read, and before updateBrush(), so that
        // what it changes in the preset reaches the library too. The entry is used again below and
        // must still exist afterwards.
        TpBrushPresetEngine::processMetaParameters(m_working, m_default, name);
        updateBrush();
        setMetaParameterValue(index, entry->value);
    }
    resetPenPressure();
    // Callers that send many values in a row can pass refresh as false to spare the preview; the
    // brush itself is written either way.
    if (refresh && isVisible())
        setPreview();
}

// --- Personalisation

void TpBrushEditorController::onEditButtonClicked()
{
    // The dialog belongs to this method. Its fields are filled before doModal() and read back
    // after it, so it must not be deleted until the end.
    TpBrushPersonalizationController* dialog = TpBrushPersonalizationController::create();
    if (dialog == nullptr)
        return;
    TpBrushPresets* registry = TpBrushPresets::theOne();
    dialog->name = registry->getBrushDisplayName(m_brushId);
    dialog->icon = m_working.personalizedIcon;
    TpBrushPresetIconManager::getBaseNameForMediaType(m_working, dialog->defaultIcon);
    dialog->textureName = m_working.textureName;
    dialog->useTextureIcon = m_working.useTextureIcon && !m_working.textureName.isEmpty();
    if (dialog->doModal(TpApplication::theOne()->windowController())) {
        const IString name = TpBrushPresets::getValidName(dialog->name);
        const IString& icon = dialog->icon;
        const bool useTextureIcon = dialog->useTextureIcon && !m_working.textureName.isEmpty();
        // Nothing is written when the dialog was accepted without a change. An emptied name does
        // not count as one, though a new icon or a changed texture choice does.
        if ((!name.isEmpty() && name.compare(m_working.personalizedName) != 0) ||
            icon.compare(m_working.personalizedIcon) != 0 || useTextureIcon != m_working.useTextureIcon) {
            // Tested again because the icon or texture choice alone can lead here; the old name
            // then stays.
            if (!name.isEmpty())
                m_working.personalizedName = name;
            m_working.personalizedIcon = icon;
            m_working.useTextureIcon = useTextureIcon;
            // The library is written first, so that the dialog, the pane and the marking menu,
            // told in that order, find the new name and icon.
            updateBrush();
            updateDialog(false);
            tellBrushPane(true);
            TpBrushPresets::CustomBrushMMData data;
            TpBrushPresets::setMMData(m_working, data);
            if (TpMarkingMenuRole* menus = TpToolLink::sTool<TpMarkingMenuRole>(1))
                menus->notifyCustomBrushChanged(data);
        }
    }
    // Reached after both accept and cancel, since no path returns once the dialog has been made.
    delete dialog;
}
