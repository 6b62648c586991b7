#pragma once
// What the menus need of the services that live in libraries above or beside the shell: the
// dialogs (pen pressure, steady stroke, preferences, about box, loop parameters), the colour
// editor and marker-colour library, the pads, mail, the help viewer, web links and the update
// and notification checks. Each owner installs the link at start-up; a service the installed
// link does not offer (and every service while none is installed) answers false to canPerform,
// so its menu item is disabled rather than inert. Main thread only.

#include "awStringIString.h"

class TpServiceLink {
public:
    enum Service {
        ePenPressureDialog = 0,
        eSteadyStrokeDialog,
        ePreferencesDialog,
        eBrushCaptureWarning, // shown instead of the preferences while a brush capture runs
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
        eServiceCount
    };

    virtual ~TpServiceLink();

    // Whether the service can be performed now.
    virtual bool canPerform(Service service) = 0;
    // Performs it; argument as the service says (empty otherwise).
    virtual void perform(Service service, const awString::IString& argument) = 0;
    // Whether a toggled panel is shown, and whether a brush capture is in progress.
    virtual bool isShown(Service) { return false; }
    virtual bool isBrushCaptureRunning() { return false; }
    // The loop dialog edits both values in place; false when the user cancelled.
    virtual bool editLoopParameters(int&, float&) { return false; }

    // Not owned; null removes the link.
    static void sInstall(TpServiceLink* link);
    static TpServiceLink* sInstalled();
    // False without a link.
    static bool sCanPerform(Service service);
    // Performs the service when it can be performed; answers whether it was.
    static bool sPerform(Service service, const awString::IString& argument = awString::IString());
    static bool sIsShown(Service service);
};
