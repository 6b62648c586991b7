/*
 * Shows the about box as a modal Qt dialog whose widgets are built once and whose texts are
 * fetched again for each run. doModal fills the widgets from the base class and blocks in exec
 * until exitModal ends it. The OK button, the close box and Escape all go through the base's onOk,
 * so there is one way out. The controller owns the dialog, and the dialog owns its widgets, so the
 * raw widget pointers last as long as the dialog.
 */
#include "TpQtAboutBoxController.h"

#include "awQtResourceManager.h"
#include "awQtScreen.h"
#include "awQtString.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The close box and Escape end the box the way OK does.
class AboutDialog final : public QDialog {
public:
    AboutDialog(QWidget* parent, TpAboutBoxController& box) : QDialog(parent), m_box(box) {}
    // Does not call QDialog::reject, so the dialog closes only when exitModal is called. That uses
    // done, which does not come back through reject.
    void reject() override { m_box.onOk(); }

private:
    TpAboutBoxController& m_box;
};

TpAboutBoxController* makeQtAboutBox(TpSketchWindowController* window) { return new TpQtAboutBoxController(window); }

} // namespace

// The dialog gets *this while the controller is still being built, so its constructor may only
// keep the reference. It has no Qt parent, which leaves the unique_ptr as its sole owner.
TpQtAboutBoxController::TpQtAboutBoxController(TpSketchWindowController* window)
    : TpAboutBoxController(window), m_dialog(new AboutDialog(nullptr, *this))
{
    m_banner = new QLabel(m_dialog.get());
    m_banner->setAlignment(Qt::AlignCenter);
    m_productId = new QLabel(m_dialog.get());
    m_buildId = new QLabel(m_dialog.get());
    m_copyright = new QPlainTextEdit(m_dialog.get());
    m_copyright->setReadOnly(true);
    m_copyright->setMinimumSize(420, 120);
    m_ok = new QPushButton(QObject::tr("OK"), m_dialog.get());
    m_ok->setDefault(true);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(m_ok);
    auto* layout = new QVBoxLayout(m_dialog.get());
    layout->addWidget(m_banner);
    layout->addWidget(m_productId);
    layout->addWidget(m_buildId);
    layout->addWidget(m_copyright);
    layout->addLayout(buttons);
    QObject::connect(m_ok, &QPushButton::clicked, m_dialog.get(), [this] { onOk(); });
}

TpQtAboutBoxController::~TpQtAboutBoxController() = default;

void TpQtAboutBoxController::enableWindow(bool enable)
{
    if (!enable) {
        m_dialog->hide();
        return;
    }
    // show alone does not bring a window that is already visible to the front, hence raise and
    // activate.
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}

bool TpQtAboutBoxController::doModal()
{
    m_dialog->setWindowTitle(awQtString::fromIString(title()));
    // A missing banner (or a manager without Qt pictures) leaves the label empty.
    if (auto* resources = dynamic_cast<awQtResourceManager*>(awResourceManager::_theOne))
        m_banner->setPixmap(resources->loadPixmap(awString::IString(bannerName()) + L".png"));
    m_productId->setText(awQtString::fromIString(productId()));
    m_buildId->setText(awQtString::fromIString(buildId()));
    m_copyright->setPlainText(awQtString::fromIString(copyright()));
    awQtScreen::openOverApplication(m_dialog.get());
    return m_dialog->exec() != 0;
}

// exec returns the 1 given here, so doModal reports true.
void TpQtAboutBoxController::exitModal() { m_dialog->done(1); }

void TpQtAboutBoxController::sInstall() { TpAboutBoxController::sSetFactory(makeQtAboutBox); }
