#pragma once
// The brush editor's logic: a working copy of the current brush that every edit writes straight
// back into the brush library (so the next stroke, the previews and the panes use it at once),
// the saved copy that Cancel goes back to and the factory copy that Reset takes; the clamps and
// couplings of each control; the meta parameters of the built-in media types, which the
// on-canvas tools read and change too; capturing a brush tip from the canvas, keeping the
// captured texture and its icons, the capture warnings, and exporting the brush to a file.
//
// One controller for the process, made on first use by the maker the window library installs
// (sSetMaker); without one the controller is the headless editor: every window operation below
// ("The window") does nothing and answers false or 0. Main thread only.

#include "awBrushPreset.h"
#include "awPreferenceResetEventHandler.h"
#include "awReference.h"
#include "awStringIString.h"

#include <cstdint>

class TpSketchWindowController;
class ilSPMemoryImg;
struct PaintColor;

class TpBrushEditorController : public awPreferenceResetEventHandler {
public:
    // What the user tried while capture mode forbade it (quitCaptureWarning).
    enum CaptureWarning {
        eChangeBrushWarning = 0,
        eCloseDialogWarning,
        eResetBrushWarning,
        eExportBrushWarning,
        eOtherCaptureWarning,
    };

    // The largest brush size a control or a resize reaches.
    static constexpr float kBrushSizeRangeMax = 255.0f;

    TpBrushEditorController();
    ~TpBrushEditorController() override;
    TpBrushEditorController(const TpBrushEditorController&) = delete;
    TpBrushEditorController& operator=(const TpBrushEditorController&) = delete;

    // --- The one controller
    using Maker = TpBrushEditorController* (*)();
    // The window library's maker (null: the headless controller again).
    static void sSetMaker(Maker maker);
    // A new controller from the installed maker, or a headless one.
    static TpBrushEditorController* create();
    // Made on first call (create, init with the application's window controller, setBrush,
    // updateDialog(false)).
    static TpBrushEditorController* instance();
    // The controller when made, else null.
    static TpBrushEditorController* existing();
    // Deletes the controller (the application's shutdown, and tests).
    static void sDestroy();
    // The editor's part of the panel link (its visibility, the textures, the brush and colour
    // notices and the capture outcomes), the capture warning service, the pen-pressure reset it
    // asks for, and the meta-parameter answer of the brush link. sUnregister withdraws them.
    static void sRegister();
    static void sUnregister();

    // --- Calls in from the rest of the system
    static void showDialog(TpSketchWindowController* window);
    static void hideDialog();
    static bool isDialogVisible();
    // The current brush changed elsewhere: capture ends and the editor shows the new brush.
    static void notifyBrushChanged();
    // The brush tool captured a new shape or texture.
    static void notifyCaptureChanged();
    static float brushSizeRangMax() { return kBrushSizeRangeMax; }

    // --- Texture files (TpBrushEditorCapture.cpp)
    // Keeps image under textureName in the user's textures and makes its icons (texture icons
    // when textureType is "texture" in any case, else shape icons in the brush tool's colour).
    // Nothing for a null image or an empty name.
    static void saveBrushTexture(ilSPMemoryImg* image, const awString::IString& textureName,
                                 const awString::IString& textureType);
    // Copies sourceFolder/sourceName into the user's textures under a new name, which it answers,
    // and makes the icons of the copy.
    static awString::IString copyBrushTexture(const awString::IString& sourceFolder, const awString::IString& sourceName,
                                              const awString::IString& textureType);
    // The brush tool kept a captured texture under textureName: its icons are made.
    static void textureKept(const awString::IString& textureName, const awString::IString& textureType);
    // The texture of that name; null for an empty name or a missing or unreadable file.
    static aw::Reference<ilSPMemoryImg> loadBrushTexture(const awString::IString& textureName);
    // A new unique texture file name: the text of a new identifier and ".tif".
    static void GenerateCustomBrushName(awString::IString& name);

    // --- Warnings, each a warning box with OK.
    static void quitCaptureWarning(int kind);
    static void beforeCaptureWarning();
    static void captureEmptyWarning();
    // The message of quitCaptureWarning for kind (English, before localisation).
    static awString::IString captureWarningText(int kind);

    // --- The editor's state
    std::uint32_t brushId() const { return m_brushId; }
    const awBrushPreset& workingPreset() const { return m_working; }
    const awBrushPreset& savedPreset() const { return m_saved; }
    const awBrushPreset& defaultPreset() const { return m_default; }

    // --- Media-type questions about the working preset
    virtual bool useColorlessBlenderForFerlo();
    virtual bool isFerloMarkerBrushWithColorlessBlender();
    virtual bool isSmudgeBrush();
    virtual bool isAcrylicBrush();
    virtual bool isColorlessBlenderBrush();
    virtual bool isMarkerBrush();
    virtual void notifyColorChanged(const PaintColor& colour, void* source);

    // --- Operations the window calls
    // Gives the window every control's range and the pop-up items, once.
    void prepareControls();
    // Loads the current brush: working and saved copies from the library, the factory copy.
    void setBrush();
    // Shows the working preset (only the meta-parameter names are refreshed while the window is
    // hidden, unless force).
    void updateDialog(bool force);
    // Writes the working preset into the library and makes it the brush in force.
    void updateBrush();
    void resetBrushToDefault();
    void revertBrush();
    void saveBrush();
    // The buttons: Close keeps the edits, Cancel puts the loaded brush back, both then hide;
    // Reset takes the factory brush; Export writes the brush to path. While a capture runs each
    // shows its capture warning instead (and Export answers false).
    void closeDialog();
    void cancelDialog();
    void resetDialog();
    bool exportDialog(const awString::IString& path);
    // Personalising the brush's name and icon through the personalisation dialog, when there is
    // one (TpBrushPersonalizationController).
    void onEditButtonClicked();

    // --- Capture (TpBrushEditorCapture.cpp)
    void onCaptureChanged();
    // 0 off, 1 shape, 2 shape and colours.
    void updateCaptureMode(int mode);
    void updateBrushTexture();

    // --- Export (TpBrushEditorCapture.cpp). False, after the warning "The brush could not be
    // exported.", when nothing or not all was written; true for an empty path (nothing asked).
    bool exportCustomBrushes(const awString::IString& path);
    virtual bool exportCustomBrushesProxy(const awString::IString& path);

    // --- The custom media type's controls: each clamps into its range, stores, writes the brush
    // back and shows the value kept; a value that is not a number changes nothing.
    void updateMaxSize(float value);
    void updateMinSize(float value);
    void updateMaxOpacity(float value);
    void updateMinOpacity(float value);
    void updateRoundness(float value);
    void updateSlant(float value);
    void updateStampSpacing(float value);
    void updateSpaceNoise(float value);
    void updateOpacityJitter(float value);
    void updateRadiusJitter(float value);
    void updateColorJitterH(float value);
    void updateColorJitterS(float value);
    void updateColorJitterL(float value);
    void updateRotationJitter(float value);
    void updateWetness(float value);
    void updateBrushEdgeType(int index);
    void updateBrushRotate(bool on);
    void updateColorlessBlenderMode(bool on);

    // --- Meta parameters, for the window's sliders and the on-canvas tools
    float getMetaParameter(int index);
    float getMetaParameterRange(int index);
    void updateMetaParameter(int index, float value, bool refresh);
    void beginPadResize();
    void endPadResize();
    // Shows a meta parameter's value and its text.
    void setMetaParameterValue(int index, float value);
    // The name of meta parameter 0 to 2 of the working preset's media type (null past the last).
    const wchar_t* metaParameterName(int index) const;

    // --- The window: each does nothing (false, 0) until the window class overrides it.
    virtual bool isCaptureMode() { return false; }
    virtual void init(TpSketchWindowController*) {}
    virtual void show() {}
    virtual void hide() {}
    virtual bool isVisible() { return false; }
    virtual void destroy() {}
    virtual void setBrushName(const awString::IString&) {}
    virtual bool setBrushIcon(const awString::IString&) { return false; }
    virtual void setBrushIsPersonalizable(bool) {}
    virtual void setPreview() {}
    virtual void setCapturePreview() {}
    virtual void showStandardMediaTypeView(int) {}
    virtual void showCustomMediaTypeView() {}
    virtual void setMetaParameterRange(int, float, float, float) {}
    virtual void setMetaParameterSliderValue(int, float) {}
    virtual void setMetaParameterText(int, const awString::IString&) {}
    virtual void setAdvParameterText(int, const awString::IString&) {}
    virtual void setMaxSize(float) {}
    virtual void setMinSize(float) {}
    virtual void setMaxOpacity(float) {}
    virtual void setMinOpacity(float) {}
    virtual void setRoundness(float) {}
    virtual void setSlant(float) {}
    virtual void setStampSpacing(float) {}
    virtual void setSpaceNoise(float) {}
    virtual void setOpacityJitter(float) {}
    virtual void setRadiusJitter(float) {}
    virtual void setColorJitterH(float) {}
    virtual void setColorJitterS(float) {}
    virtual void setColorJitterL(float) {}
    virtual void setRotationJitter(float) {}
    virtual void setUseMarkerBlend(bool) {}
    virtual void setWetness(float) {}
    virtual void setBrushEdgeType(int) {}
    virtual void setBrushRotate(bool) {}
    virtual void setCaptureType(const awString::IString&) {}
    virtual void setCaptureMode(bool) {}
    virtual void setColorlessBlenderMode(bool) {}
    virtual void setMaxSizeRange(float, float) {}
    virtual void setMinSizeRange(float, float) {}
    virtual void setMaxOpacityRange(float, float) {}
    virtual void setMinOpacityRange(float, float) {}
    virtual void setRoundnessRange(float, float) {}
    virtual void setSlantRange(float, float) {}
    virtual void setStampSpacingRange(float, float) {}
    virtual void setSpaceNoiseRange(float, float) {}
    virtual void setOpacityJitterRange(float, float) {}
    virtual void setRadiusJitterRange(float, float) {}
    virtual void setColorJitterHRange(float, float) {}
    virtual void setColorJitterSRange(float, float) {}
    virtual void setColorJitterLRange(float, float) {}
    virtual void setUseColorProperties(bool) {}
    virtual void setRotationJitterRange(float, float) {}
    virtual void setWetnessRange(float, float) {}
    virtual void addBrushEdgeType(const awString::IString&) {}
    virtual void addCaptureType(const awString::IString&) {}
    virtual void deleteCaptureType(const awString::IString&) {}
    // 0 "Shape", 1 "Shape + Colors": by default the kind the capture mode last asked for.
    virtual int getCaptureType() { return m_captureType; }

    // A preference reset: the data as the base puts it back; the window refreshes itself.
    void OnToUpdateUI(awPersistentData::PrefResetType) override {}

protected:
    // The brush's icon in the window: the personal icon, the texture's icons or the media type's.
    void showBrushIcon();
    // The marker-colour library's colourless mode, by the working preset.
    void updateMarkerColorlessMode();
    // Whether a capture runs; shows the warning of kind when it does.
    bool refuseDuringCapture(int kind);

    std::uint32_t m_brushId = 0;
    awBrushPreset m_working;
    awBrushPreset m_saved;
    awBrushPreset m_default;
    float m_sizeRatio = 0.0f;
    float m_opacityRatio = 0.0f;
    bool m_padResize = false;
    int m_captureType = 0;
    const wchar_t* m_metaNames[3] = {nullptr, nullptr, nullptr};
    awString::IString m_metaLabels[3];
};
