/*
 * Declares the controller that stands between the toolkit-neutral brush editor and its Qt window.
 * The base class calls the overrides, and those that do any work hand the call to the window.
 * Ownership runs one way: the controller holds the window in a unique_ptr, and the window keeps
 * only a raw pointer back, so the window never outlives the controller through this ownership.
 */
#pragma once
// The brush editor controller of the Qt application: every display operation of the brush editor
// is one call on its window (TpQtBrushEditorDialog), which it owns. sInstall() makes the brush
// editor's maker build this one (and the personalisation dialog's maker the Qt dialog); the
// program installs both when it has a display. Main thread only.

#include "TpBrushEditorController.h"

#include <memory>

// A forward declaration is enough here because the constructor and destructor are defined in the
// source file; an inline destructor would need the complete type to delete the window.
class TpQtBrushEditorDialog;

class TpQtBrushEditorController final : public TpBrushEditorController {
public:
    // The makers of the editor window and the personalisation dialog; sUninstall withdraws them.
    static void sInstall();
    static void sUninstall();

    // Builds the window at once but does not show it; show() does that.
    TpQtBrushEditorController();
    ~TpQtBrushEditorController() override;

    // A borrowed pointer, valid as long as this controller lives; callers must not delete it.
    TpQtBrushEditorDialog* dialog() const { return m_dialog.get(); }

    void OnToUpdateUI(awPersistentData::PrefResetType type) override;
    bool isCaptureMode() override;
    // Does nothing, because the constructor has already built and connected the window.
    void init(TpSketchWindowController*) override {}
    void show() override;
    void hide() override;
    bool isVisible() override;
    // Also empty: the window lasts until the destructor, so it can be shown again after this call.
    void destroy() override {}
    void setBrushName(const awString::IString& name) override;
    bool setBrushIcon(const awString::IString& name) override;
    void setBrushIsPersonalizable(bool on) override;
    void setPreview() override;
    void setCapturePreview() override;
    void showStandardMediaTypeView(int count) override;
    void showCustomMediaTypeView() override;
    void setMetaParameterRange(int index, float min, float max, float step) override;
    void setMetaParameterSliderValue(int index, float value) override;
    void setMetaParameterText(int index, const awString::IString& text) override;
    void setAdvParameterText(int index, const awString::IString& text) override;
    void setMaxSize(float v) override;
    void setMinSize(float v) override;
    void setMaxOpacity(float v) override;
    void setMinOpacity(float v) override;
    void setRoundness(float v) override;
    void setSlant(float v) override;
    void setStampSpacing(float v) override;
    void setSpaceNoise(float v) override;
    void setOpacityJitter(float v) override;
    void setRadiusJitter(float v) override;
    void setColorJitterH(float v) override;
    void setColorJitterS(float v) override;
    void setColorJitterL(float v) override;
    void setRotationJitter(float v) override;
    void setUseMarkerBlend(bool on) override;
    void setWetness(float v) override;
    void setBrushEdgeType(int index) override;
    void setBrushRotate(bool on) override;
    void setCaptureType(const awString::IString& type) override;
    void setCaptureMode(bool on) override;
    void setColorlessBlenderMode(bool on) override;
    void setMaxSizeRange(float a, float b) override;
    void setMinSizeRange(float a, float b) override;
    void setMaxOpacityRange(float a, float b) override;
    void setMinOpacityRange(float a, float b) override;
    void setRoundnessRange(float a, float b) override;
    void setSlantRange(float a, float b) override;
    void setStampSpacingRange(float a, float b) override;
    void setSpaceNoiseRange(float a, float b) override;
    void setOpacityJitterRange(float a, float b) override;
    void setRadiusJitterRange(float a, float b) override;
    void setColorJitterHRange(float a, float b) override;
    void setColorJitterSRange(float a, float b) override;
    void setColorJitterLRange(float a, float b) override;
    void setUseColorProperties(bool on) override;
    void setRotationJitterRange(float a, float b) override;
    void setWetnessRange(float a, float b) override;
    void addBrushEdgeType(const awString::IString& title) override;
    void addCaptureType(const awString::IString& title) override;
    void deleteCaptureType(const awString::IString& title) override;
    int getCaptureType() override;

private:
    // Set from construction until the destructor resets it.
    std::unique_ptr<TpQtBrushEditorDialog> m_dialog;
};
