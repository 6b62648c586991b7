#pragma once
// Shows every modal message box of the system and sounds the alert beep. Callers localize the
// title and message first (awResourceManager); the button titles are localized here.
//
// The box itself comes from an awAlertBackend: the application installs the Qt one at start-up
// (awQtDesktop::install); until then, and whenever no display is available, the headless
// backend answers at once without blocking. Main thread only: the box runs a modal loop.

#include "awStringIString.h"

class awAlertBackend;

class awAlertMessage {
public:
    // The style of the box: 0 informational, 2 critical, any other value warning.
    enum Category : int { eInformational = 0, eWarning = 1, eCritical = 2 };

    enum ButtonCombination : int {
        eButtonsOK = 0,
        eButtonsOKCancel = 1,
        eButtonsYesNo = 2,
        eButtonsYesNoCancel = 3,
        eButtonsContinueTryAgainCancel = 4,
        eButtonsRetryCancel = 5,
    };

    enum Button : int { eOK = 0, eCancel = 1, eYes = 2, eNo = 3, eRetry = 4, eContinue = 5, eTryAgain = 6 };

    // Up to three buttons of one box, in the order they are laid out; the first is the one the
    // box presents as its default.
    struct Layout {
        int count = 0;
        Button buttons[3] = {eOK, eOK, eOK};
    };

    // Sounds the system alert once.
    static void beep();

    // Shows a modal box with the title (as the main text), the message (as the informative text),
    // the style of category and the buttons of the combination ordered for defaultButton (see
    // layout), plus a help button opening the help at helpAnchor when that is not empty.
    // Answers the button pressed; a combination without buttons answers defaultButton.
    static Button showMessageDialog(const awString::IString& title, const awString::IString& message, int category,
                                    int buttons, Button defaultButton, const awString::IString& helpAnchor);

    // The buttons of combination, ordered for defaultButton: the default button (when it belongs
    // to the combination) comes first. An unknown combination has no buttons.
    static Layout layout(int combination, Button defaultButton);
    // The button's title: the localized string of "OK", "Cancel", "Yes", "No", "Retry",
    // "Continue" or "Try Again".
    static awString::IString buttonTitle(Button button);
    // The style a category shows with: eInformational, eCritical, or eWarning for any other value.
    static Category style(int category);

    // Installs the backend (not owned; null returns to the headless one).
    static void setBackend(awAlertBackend* backend);
    static awAlertBackend& backend();
    // The backend that prints the title and message to standard output and answers the box's
    // default (first) button without waiting.
    static awAlertBackend& headlessBackend();
};

// What a message box needs from the window system.
class awAlertBackend {
public:
    struct Request {
        awString::IString title;
        awString::IString message;
        awAlertMessage::Category style = awAlertMessage::eWarning;
        int count = 0;  // 0 to 3 buttons
        awAlertMessage::Button buttons[3] = {awAlertMessage::eOK, awAlertMessage::eOK, awAlertMessage::eOK};
        awString::IString titles[3];  // localized titles of buttons[0 .. count - 1]
        awString::IString helpAnchor; // empty: no help button
        // A letter pressed with Ctrl (Command) presses the button: 'A' to 'Z'; 0 for none.
        char keys[3] = {0, 0, 0};
    };

    virtual ~awAlertBackend() = default;
    // Runs the box and answers the index (0 to count - 1) of the pressed button, buttons[0]
    // being the default. Any other answer counts as the first button.
    virtual int run(const Request& request) = 0;
    virtual void beep() = 0;
};
