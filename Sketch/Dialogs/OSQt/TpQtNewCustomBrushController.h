#pragma once
// The New Custom Brush dialog in Qt: the current brush or a media type as radio buttons, Create,
// Cancel and Import (a brush file, *.zip or *.xml, from the custom brush folder). A cancelled
// import leaves the dialog open; a chosen file ends it as confirmed. Main thread.

#include "TpNewCustomBrushController.h"

#include <QString>

#include <functional>
#include <memory>

class QButtonGroup;
class QDialog;
class QPushButton;

class TpQtNewCustomBrushController final : public TpNewCustomBrushController {
public:
    // The file chosen to import starting in folder; empty when cancelled. Tests replace it.
    using FileChooser = std::function<QString(const QString& folder)>;

    TpQtNewCustomBrushController();
    ~TpQtNewCustomBrushController() override;

    bool doModal(bool& currentBrush, int& tag, awString::IString& path) override;

    QDialog* dialog() const { return m_dialog.get(); }
    QButtonGroup* choices() const { return m_choices; }
    QPushButton* createButton() const { return m_create; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* importButton() const { return m_import; }

    static void sInstall();
    static void sSetFileChooser(FileChooser chooser);

private:
    std::unique_ptr<QDialog> m_dialog;
    QButtonGroup* m_choices = nullptr;
    QPushButton* m_create = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_import = nullptr;
    QString m_imported;
};
