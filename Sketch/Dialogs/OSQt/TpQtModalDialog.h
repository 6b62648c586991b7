#pragma once
// The frame every modal dialog of the application shares: its body above OK, Cancel and Help.
// OK closes the dialog only when onOK answers true (a correction was not needed); Cancel, Escape
// and the close box run onCancel and end the run; Help runs onHelp and stays. The owner fills
// body() and runs it with exec(). Main thread.

#include <QDialog>

#include <functional>

class QPushButton;
class QVBoxLayout;

class TpQtModalDialog final : public QDialog {
public:
    explicit TpQtModalDialog(const QString& title, QWidget* parent = nullptr);

    QVBoxLayout* body() const { return m_body; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* helpButton() const { return m_help; }

    std::function<bool()> onOK;
    std::function<void()> onCancel;
    std::function<void()> onHelp;

    void reject() override;

    // OK, Cancel and Help wired to a controller's handlers. checking is set while OK's checks
    // run, so that a field's own end of editing (the focus leaving for the button) checks nothing.
    void connectController(bool& checking, std::function<bool()> ok, std::function<void()> cancel,
                           std::function<void()> help);

private:
    QVBoxLayout* m_body = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;
};
