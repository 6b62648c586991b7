#pragma once
// The modal message box of the desktop: an icon for the style, the title in bold, the message
// under it, an optional help button on the left, and up to three buttons on the right laid out
// as given, the first (the default) rightmost. Escape and closing the window press the Cancel
// button when the box has one and do nothing otherwise. Main thread only.

#include "awAlertMessage.h"

#include <QDialog>

class QPushButton;

class awQtAlertDialog : public QDialog {
public:
    explicit awQtAlertDialog(const awAlertBackend::Request& request, QWidget* parent = nullptr);

    // Runs the box modally; answers the index of the pressed button (0 when the box has none).
    int runModal();
    // The index of the pressed button, -1 while none was pressed.
    int pressed() const { return m_pressed; }
    // The buttons in the request's order (buttons[0] is the default); null beyond the count.
    QPushButton* button(int index) const { return index >= 0 && index < 3 ? m_buttons[index] : nullptr; }
    QPushButton* helpButton() const { return m_help; }

    void reject() override;

private:
    void press(int index);

    awAlertBackend::Request m_request;
    QPushButton* m_buttons[3] = {nullptr, nullptr, nullptr};
    QPushButton* m_help = nullptr;
    int m_cancelIndex = -1;
    int m_pressed = -1;
};

// The alert backend the application installs: the dialog above, opened over the main window
// and above every panel (awQtScreen::openOverApplication), or the headless backend when
// there is no display (the offscreen and minimal platforms, no QApplication) or headless mode
// was asked for (test runs).
class awQtAlertBackend : public awAlertBackend {
public:
    int run(const Request& request) override;
    void beep() override;

    void setHeadless(bool headless) { m_headless = headless; }
    // True when a box would be answered without being shown.
    bool isHeadless() const;

private:
    bool m_headless = false;
};
