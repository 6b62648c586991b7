/*
 * Shows an alert request as a modal Qt dialog and returns the index of the button that answered
 * it. The backend first decides whether a dialog can be shown at all; if not, the headless backend
 * answers the request. Otherwise it builds the dialog, places it over the application and blocks
 * in runModal(). A button click or Escape goes through press(), which records the index before
 * ending the event loop that runModal() waits in.
 */
#include "awQtAlertDialog.h"

#include "awHelp.h"
#include "awQtScreen.h"
#include "awQtString.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

awQtAlertDialog::awQtAlertDialog(const awAlertBackend::Request& request, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_request(request)
{
    setModal(true);
    setWindowTitle(QGuiApplication::applicationDisplayName());

    QStyle::StandardPixmap iconKind = QStyle::SP_MessageBoxWarning;
    if (request.style == awAlertMessage::eInformational)
        iconKind = QStyle::SP_MessageBoxInformation;
    else if (request.style == awAlertMessage::eCritical)
        iconKind = QStyle::SP_MessageBoxCritical;
    auto* icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(iconKind, nullptr, this).pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop);

    auto* title = new QLabel(awQtString::fromIString(request.title), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setWordWrap(true);
    title->setMinimumWidth(320);  // room for a sentence before it wraps
    // Qt would otherwise guess the format, and text that looks like markup would be rendered
    // instead of shown as written.
    title->setTextFormat(Qt::PlainText);
    auto* message = new QLabel(awQtString::fromIString(request.message), this);
    message->setWordWrap(true);
    message->setTextFormat(Qt::PlainText);

    auto* texts = new QVBoxLayout;
    texts->addWidget(title);
    texts->addWidget(message);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addLayout(texts, 1);

    auto* row = new QHBoxLayout;
    if (request.helpAnchor.length()) {
        m_help = new QPushButton(QStringLiteral("?"), this);
        // Without this, a focused help button would take Enter from the default answer.
        m_help->setAutoDefault(false);
        const awString::IString anchor = request.helpAnchor;
        connect(m_help, &QPushButton::clicked, this, [anchor] {
            if (!awHelp::_theOne)
                awHelp::makeMeTheOne();
            awHelp::_theOne->showHelpTopic(anchor);
        });
        row->addWidget(m_help);
    }
    row->addStretch(1);
    // The first button is the default and sits rightmost; the others follow it to the left.
    const int count = request.count < 0 ? 0 : (request.count > 3 ? 3 : request.count);
    // The clamped count means 5 makes three buttons, while -1 makes none and leaves the OK button
    // below to answer.
    for (int i = 0; i < count; ++i) {
        m_buttons[i] = new QPushButton(awQtString::fromIString(request.titles[i]), this);
        m_buttons[i]->setAutoDefault(false);
        if (request.buttons[i] == awAlertMessage::eCancel)
            m_cancelIndex = i;
        // Only capital letters get a shortcut: 'C' is 2 past 'A', so Qt::Key_A + 2 gives Ctrl+C.
        if (request.keys[i] >= 'A' && request.keys[i] <= 'Z')
            m_buttons[i]->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_A + (request.keys[i] - 'A'))));
        connect(m_buttons[i], &QPushButton::clicked, this, [this, i] { press(i); });
    }
    // Added backwards after the stretch: three buttons go in as 2, 1, 0, which puts 0 at the right
    // edge.
    for (int i = count - 1; i >= 0; --i)
        row->addWidget(m_buttons[i]);
    if (count == 0) {
        // A box needs a way out; this button answers like the missing default.
        m_buttons[0] = new QPushButton(QStringLiteral("OK"), this);
        connect(m_buttons[0], &QPushButton::clicked, this, [this] { press(0); });
        row->addWidget(m_buttons[0]);
    }
    m_buttons[0]->setDefault(true);
    m_buttons[0]->setFocus();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(row);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void awQtAlertDialog::press(int index)
{
    m_pressed = index;
    done(QDialog::Accepted);
}

// Escape arrives here. It counts as pressing the cancel button; without one the dialog stays open
// until a button is chosen.
void awQtAlertDialog::reject()
{
    if (m_cancelIndex >= 0)
        press(m_cancelIndex);
}

int awQtAlertDialog::runModal()
{
    // Cleared so that a second run can't return the first one's answer; if the loop ends with no
    // press, the result is 0, the first button.
    m_pressed = -1;
    exec();
    return m_pressed < 0 ? 0 : m_pressed;
}

bool awQtAlertBackend::isHeadless() const
{
    // Widgets need a QApplication, so a missing or plainer application object counts as headless,
    // before the platform name is asked for.
    if (m_headless || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return true;
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

int awQtAlertBackend::run(const Request& request)
{
    if (isHeadless())
        return awAlertMessage::headlessBackend().run(request);
    // Over the main window and above every panel, whichever window is active.
    awQtAlertDialog dialog(request);
    awQtScreen::openOverApplication(&dialog);
    return dialog.runModal();
}

void awQtAlertBackend::beep()
{
    if (!isHeadless())
        QApplication::beep();
}
