/*
 * Puts Qt windows behind the portable controllers of the update check: install() sets factories
 * that make one controller for each dialog, and each controller owns a QDialog that it runs with a
 * nested exec(). Buttons and the timer only forward to the base class's handlers (onCancel,
 * onTimer, onNotNow, onDownload); exitModal() is what closes the window from the controller's
 * side. While a dialog runs, s_onlineShown points to it, which lets a test find and drive it from
 * a timer.
 */
#include "TpQtOnlineDialogs.h"

#include "awQtScreen.h"
#include "awQtString.h"
#include "awResourceManager.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace {

constexpr int kOnlineTickMilliseconds = 100;
const char* const kOnlineWindowTitle = "Varnholt Velloquine Tenzic";
QPointer<QDialog> s_onlineShown;

// The English text is itself the lookup key, so changing a label here also changes which
// translation is found. The resource manager is made on first need.
QString onlineLocalized(const wchar_t* key)
{
    if (!awResourceManager::_theOne)
        awResourceManager::makeMeTheOne();
    return awQtString::fromIString(awResourceManager::_theOne->localizedString(awString::IString(key)));
}

// Escape (and a quit signal, which closes a waiting dialog through reject) is the Cancel button:
// the check is cancelled and the dialog ends once its thread has, without a failure message.
// The close box is hidden.
class OnlineProgressDialog final : public QDialog {
public:
    explicit OnlineProgressDialog(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    // QDialog::reject() is deliberately not called: Escape only asks for the cancel, and exec()
    // goes on until exitModal() calls done().
    void reject() override { m_cancel(); }

private:
    std::function<void()> m_cancel;
};

} // namespace

// The widgets and the timer are children of the dialog, so m_dialog frees them and the raw member
// pointers are valid just as long as it lives. The lambdas capture this, which is sound because
// the dialog dies with the controller.
TpQtAutoUpdateProgressController::TpQtAutoUpdateProgressController()
    : m_dialog(new OnlineProgressDialog([this] { onCancel(); }))
{
    m_dialog->setObjectName("AutoUpdateProgress");
    m_dialog->setWindowTitle(kOnlineWindowTitle);
    m_dialog->setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* label = new QLabel(onlineLocalized(L"Checking for updates..."), m_dialog.get());
    m_bar = new QProgressBar(m_dialog.get());
    // The bar counts in tenths so that it moves smoothly; setProgress() multiplies by the same 10,
    // and the two must change together.
    m_bar->setRange(0, kTimeOutSeconds * 10);
    m_bar->setTextVisible(false);
    m_bar->setMinimumWidth(360);
    m_cancel = new QPushButton(onlineLocalized(L"Cancel"), m_dialog.get());
    m_cancel->setObjectName("Cancel");
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(m_dialog.get());
    layout->addWidget(label);
    layout->addWidget(m_bar);
    layout->addLayout(buttons);
    QObject::connect(m_cancel, &QPushButton::clicked, m_dialog.get(), [this] { onCancel(); });
    m_timer = new QTimer(m_dialog.get());
    m_timer->setInterval(kOnlineTickMilliseconds);
    QObject::connect(m_timer, &QTimer::timeout, m_dialog.get(), [this] { onTimer(); });
}

TpQtAutoUpdateProgressController::~TpQtAutoUpdateProgressController() = default;

bool TpQtAutoUpdateProgressController::doModal()
{
    begin();
    // If begin() already ended the check there is nothing to wait for. A done() called before
    // exec() would not stop exec() from showing the dialog and blocking, so it must not be entered
    // here.
    if (ended())
        return false;
    // Started before exec(), which blocks; its event loop delivers the ticks that drive onTimer().
    m_timer->start();
    s_onlineShown = m_dialog.get();
    awQtScreen::openOverApplication(m_dialog.get());
    const int result = m_dialog->exec();
    s_onlineShown = nullptr;
    m_timer->stop();
    return result != 0;
}

void TpQtAutoUpdateProgressController::exitModal()
{
    m_timer->stop();
    m_dialog->done(QDialog::Rejected);
}

// The fraction is cut off. With the 40 second time-out, a progress of 20 (reached after 10
// seconds) gives 200 of 400, half the bar.
void TpQtAutoUpdateProgressController::setProgress(float value) { m_bar->setValue(static_cast<int>(value * 10.0f)); }

TpQtAutoUpdateNotifyController::TpQtAutoUpdateNotifyController(const awString::IString& prompt)
    : TpAutoUpdateNotifyController(prompt), m_dialog(new QDialog)
{
    m_dialog->setObjectName("AutoUpdateNotify");
    m_dialog->setWindowTitle(kOnlineWindowTitle);
    auto* icon = new QLabel(m_dialog.get());
    icon->setPixmap(TpQtOnlineDialogs::productIcon(64));
    auto* text = new QLabel(awQtString::fromIString(prompt), m_dialog.get());
    text->setObjectName("Prompt");
    text->setWordWrap(true);
    text->setMinimumWidth(320);
    auto* notNow = new QPushButton(onlineLocalized(L"Not Now"), m_dialog.get());
    notNow->setObjectName("NotNow");
    auto* download = new QPushButton(onlineLocalized(L"Download"), m_dialog.get());
    download->setObjectName("Download");
    // Return presses Download unless another button has the focus.
    download->setDefault(true);
    auto* top = new QHBoxLayout();
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(text, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(notNow);
    buttons->addWidget(download);
    auto* layout = new QVBoxLayout(m_dialog.get());
    layout->addLayout(top);
    layout->addLayout(buttons);
    QObject::connect(notNow, &QPushButton::clicked, m_dialog.get(), [this] { onNotNow(); });
    QObject::connect(download, &QPushButton::clicked, m_dialog.get(), [this] { onDownload(); });
}

TpQtAutoUpdateNotifyController::~TpQtAutoUpdateNotifyController() = default;

// Blocks until a button's handler leads to exitModal(), or until Qt itself rejects this plain
// QDialog, as Escape does. Rejected is 0, so both give false.
bool TpQtAutoUpdateNotifyController::doModal()
{
    s_onlineShown = m_dialog.get();
    awQtScreen::openOverApplication(m_dialog.get());
    const int result = m_dialog->exec();
    s_onlineShown = nullptr;
    return result != 0;
}

void TpQtAutoUpdateNotifyController::exitModal() { m_dialog->done(QDialog::Rejected); }

awString::IString TpQtLocaleLanguageManager::getPreferredLanguageCode() const
{
    const QStringList languages = QLocale::system().uiLanguages();
    // The list is in order of preference and only its first entry is used; an empty list gives an
    // empty code.
    if (languages.isEmpty())
        return awString::IString();
    return mapLanguage(awQtString::toIString(languages.first()));
}

namespace TpQtOnlineDialogs {

QPixmap productIcon(int size)
{
    QPixmap icon(size, size);
    // A new pixmap's contents are undefined, so the corners outside the rounded square must be
    // cleared first.
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(38, 110, 176));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 5.0, size / 5.0);
    painter.setPen(QPen(Qt::white, size / 10.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({QPointF(size * 0.28, size * 0.28), QPointF(size * 0.5, size * 0.74),
                                    QPointF(size * 0.72, size * 0.28)}));
    return icon;
}

// Has to run before a check is asked for: without a progress factory the on-demand check starts
// nothing.
void install()
{
    TpAutoUpdateProgressController::sSetFactory([] { return std::make_unique<TpQtAutoUpdateProgressController>(); });
    TpAutoUpdateNotifyController::sSetFactory(
        [](const awString::IString& prompt) { return std::make_unique<TpQtAutoUpdateNotifyController>(prompt); });
    TpLocaleLanguageManager::install(std::make_unique<TpQtLocaleLanguageManager>());
}

QDialog* shownDialog() { return s_onlineShown.data(); }

void setShownDialog(QDialog* dialog) { s_onlineShown = dialog; }

#ifndef VQ_ONLINE_WEB
// With VQ_ONLINE_WEB defined, the function comes from TpQtNotificationPane.cpp instead; two
// definitions would clash at link time.
TpNotificationPaneController::Pane* notificationPane() { return nullptr; }
#endif

} // namespace TpQtOnlineDialogs
