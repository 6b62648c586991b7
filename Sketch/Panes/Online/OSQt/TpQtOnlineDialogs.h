#pragma once
// The Qt windows of the online services: the update check's progress dialog and notice, and the
// showing of the notice pane (TpNotificationPane in a Qt panel, its web view "WebBrowser" a Qt
// WebEngine view; without Qt WebEngine the pane is not offered). The language of the notice query comes from QLocale.

#include "TpAutoUpdateDialogs.h"
#include "TpNotification.h"
#include "TpNotificationDownload.h"

#include <QPointer>

#include <memory>

class QDialog;
class QProgressBar;
class QPushButton;
class QTimer;

class TpQtAutoUpdateProgressController final : public TpAutoUpdateProgressController {
public:
    TpQtAutoUpdateProgressController();
    ~TpQtAutoUpdateProgressController() override;
    bool doModal() override;
    void exitModal() override;
    void setProgress(float value) override;
    QDialog* dialog() const { return m_dialog.get(); }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    std::unique_ptr<QDialog> m_dialog;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
    QTimer* m_timer = nullptr;
};

class TpQtAutoUpdateNotifyController final : public TpAutoUpdateNotifyController {
public:
    explicit TpQtAutoUpdateNotifyController(const awString::IString& prompt);
    ~TpQtAutoUpdateNotifyController() override;
    bool doModal() override;
    void exitModal() override;
    QDialog* dialog() const { return m_dialog.get(); }

private:
    std::unique_ptr<QDialog> m_dialog;
};

// The platform's first preferred language (QLocale::system().uiLanguages()), mapped.
class TpQtLocaleLanguageManager final : public TpLocaleLanguageManager {
public:
    awString::IString getPreferredLanguageCode() const override;
};

namespace TpQtOnlineDialogs {
// The product icon, drawn (a rounded square with a "V").
QPixmap productIcon(int size);
// Installs the dialog factories and the language manager.
void install();
// The notice pane's modal showing (installing the web view's maker), or null without Qt
// WebEngine.
TpNotificationPaneController::Pane* notificationPane();
// The dialog shown while a test drives it (the progress dialog, the notice), or null.
QDialog* shownDialog();
void setShownDialog(QDialog* dialog);
} // namespace TpQtOnlineDialogs
