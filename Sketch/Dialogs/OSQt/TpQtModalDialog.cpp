/*
 * Builds the shared frame and routes its buttons to three optional callbacks, which may be set
 * directly or through connectController. OK asks first and may refuse to close, while every way of
 * cancelling meets in reject().
 */
#include "TpQtModalDialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

TpQtModalDialog::TpQtModalDialog(const QString& title, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(title);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_body = new QVBoxLayout;
    layout->addLayout(m_body);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    m_help = buttons->button(QDialogButtonBox::Help);
    m_ok->setDefault(true);
    layout->addWidget(buttons);
    // With no onOK set, OK simply accepts.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (!onOK || onOK())
            accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_help, &QPushButton::clicked, this, [this] {
        if (onHelp)
            onHelp();
    });
}

void TpQtModalDialog::connectController(bool& checking, std::function<bool()> ok, std::function<void()> cancel,
                                        std::function<void()> help)
{
    // The flag is captured by reference, so it must outlive this callback; the controller's field
    // handlers read the same variable while ok() runs.
    onOK = [&checking, ok = std::move(ok)] {
        checking = true;
        const bool close = ok();
        checking = false;
        return close;
    };
    onCancel = std::move(cancel);
    onHelp = std::move(help);
}

// QDialog sends Escape and the close box here too, so onCancel runs for them as for the button,
// before exec() returns.
void TpQtModalDialog::reject()
{
    if (onCancel)
        onCancel();
    QDialog::reject();
}
