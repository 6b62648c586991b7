#pragma once
// What the menus need of the services that live in libraries above or beside the shell: the
// dialogs (pen pressure, steady stroke, preferences, about box, loop parameters, canvas size, image
// size, image colours), the colour editor and marker-colour library, the pads, the canvas
// viewer's coordinates overlay and the lagoon's hot-spot markers, mail, the help viewer, web links
// and the update and notification checks. Each owner installs the link at start-up; a service the installed
// link does not offer (and every service while none is installed) answers false to canPerform,
// so its menu item is disabled rather than inert. Main thread only.

#include "awStringIString.h"

class TpServiceLink {
public:
    enum Service {
        ePenPressureDialog = 0,
        eSteadyStrokeDialog,
        ePreferencesDialog,
        eBrushCaptureWarning, // shown instead of the preferences while a brush capture runs;
                              // argument: the warning's kind ("0" a brush change, empty: none)
        eAboutBox,
        eLoopParametersDialog,
        eColorEditor,        // toggles
        eMarkerColorLibrary, // toggles
        eColorPad,           // toggles
        eBrushResizePad,     // toggles
        eSendMail,
        eHelpIndex,
        eHelpTopic, // argument: the topic
        eWebLink,   // argument: the link's key
        eCheckForUpdateNow,
        eCheckForUpdates,
        eRemoveMailFiles,
        eCanvasSizeDialog, // runCanvasSizeDialog
        eImageSizeDialog,  // runImageSizeDialog
        eImageColorDialog, // runImageColorDialog
        eCoordsOverlay,    // toggles
        eHotspotOverlay,   // toggles
        eResetPenPressure, // the pen-pressure settings start again for a newly chosen brush
        eNotificationPane, // the online notice's pane (the lagoon's notice spot)
        eServiceCount
    };

    virtual ~TpServiceLink();

    // Whether the service can be performed now.
    virtual bool canPerform(Service service) = 0;
    // Performs it; argument as the service says (empty otherwise).
    virtual void perform(Service service, const awString::IString& argument) = 0;
    // Whether a toggled panel is shown, and whether a brush capture is in progress (by default
    // the installed brush link's capture mode).
    virtual bool isShown(Service) { return false; }
    virtual bool isBrushCaptureRunning();
    // The loop dialog edits both values in place; false when the user cancelled.
    virtual bool editLoopParameters(int&, float&) { return false; }
    // The dialog offered on its own (TpServiceOffer) or else the installed link's.
    static bool sEditLoopParameters(int& loopCount, float& playbackSpeed);
    // The user's answer to the update prompt (0 to 2), reported by the update program: for the
    // update checks. Nothing until they are offered.
    virtual void updatePromptResult(int) {}

    // --- The image dialogs, run modally; each answers true when the user pressed OK (false for
    // Cancel and while the dialog is not offered). Sizes are pixels; units are the values of
    // TpUnits::ResolutionUnit (the dialog converts them to its own).
    struct CanvasSizeDialog {
        // In: the canvas and the document's resolution.
        int width = 0;
        int height = 0;
        float resolution = 0.0f;
        int resolutionUnit = 0;
        // Out: the size asked for and the side kept in place each way (negative the low edge, 0
        // the centre, positive the high edge).
        float newWidth = 0.0f;
        float newHeight = 0.0f;
        int anchorX = 0;
        int anchorY = 0;
    };
    virtual bool runCanvasSizeDialog(CanvasSizeDialog&) { return false; }
    // The dialog offered on its own (TpServiceOffer) or else the installed link's.
    static bool sRunCanvasSizeDialog(CanvasSizeDialog& dialog);
    struct ImageSizeDialog {
        // In: the canvas, the document's resolution and unit, and that resolution in pixels per
        // inch.
        int width = 0;
        int height = 0;
        float resolution = 0.0f;
        int resolutionUnit = 0;
        float pixelsPerInch = 0.0f;
        // Out: the size, resolution and unit asked for.
        float newWidth = 0.0f;
        float newHeight = 0.0f;
        float newResolution = 0.0f;
        int newResolutionUnit = 0;
    };
    virtual bool runImageSizeDialog(ImageSizeDialog&) { return false; }
    static bool sRunImageSizeDialog(ImageSizeDialog& dialog);
    // Kind 0 brightness and contrast (values 0 and 1), 1 hue, saturation and lightness, 2 colour
    // balance (three values and the flag).
    struct ImageColorDialog {
        int kind = 0;
        float values[3] = {0.0f, 0.0f, 0.0f};
        bool flag = false;
    };
    virtual bool runImageColorDialog(ImageColorDialog&) { return false; }
    // The dialog offered on its own (TpServiceOffer) or else the installed link's.
    static bool sRunImageColorDialog(ImageColorDialog& dialog);
    // The new-custom-brush dialog of the brush library. In: based on the current brush, the
    // choice's tag, a file path (normally empty). Out, on Create or a chosen import: the flag, the
    // media type and the chosen file (left as it was without one). False for Cancel and while no
    // library offers the dialog (TpServiceOffer); then New Brush is disabled.
    struct NewCustomBrushDialog {
        bool currentBrush = true;
        int mediaType = 0;
        awString::IString path;
    };
    static bool sRunNewCustomBrushDialog(NewCustomBrushDialog& dialog);
    static bool sCanRunNewCustomBrushDialog();

    // The coordinates overlay is the canvas viewer's own switch: the viewer's library installs
    // this answer, which serves eCoordsOverlay before (and without) any installed link.
    class CoordsOverlay {
    public:
        virtual ~CoordsOverlay();
        // Whether there is a viewer to switch.
        virtual bool available() = 0;
        virtual bool isShown() = 0;
        virtual void toggle() = 0;
    };
    // Not owned; null removes it.
    static void sInstallCoordsOverlay(CoordsOverlay* answer);
    // Any other switch a library serves itself the same way (the lagoon's hot-spot markers for
    // eHotspotOverlay): the answer serves its service before (and without) any installed link.
    // Not owned; null removes it.
    using Toggle = CoordsOverlay;
    static void sInstallToggle(Service service, Toggle* answer);

    // Not owned; null removes the link.
    static void sInstall(TpServiceLink* link);
    static TpServiceLink* sInstalled();
    // False without a link.
    static bool sCanPerform(Service service);
    // Performs the service when it can be performed; answers whether it was.
    static bool sPerform(Service service, const awString::IString& argument = awString::IString());
    static bool sIsShown(Service service);
    // The installed link's updatePromptResult; nothing without a link.
    static void sUpdatePromptResult(int answer);
};
