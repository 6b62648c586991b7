#pragma once
// The personalisation dialog of the Qt application: a modal dialog with the brush's name, the
// list of icons, the three image wells of the chosen icon (normal, hovered, pressed; a tool tip
// says why a picture is missing or invalid), the texture check box, Help, OK and Cancel. The
// controller drives it through the portable logic; the dialog exists only inside doModal.
// Main thread only.

#include "TpBrushPersonalizationController.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TpQtBrushPersonalizationController;

class TpQtBrushPersonalizationDialog : public QDialog {
public:
    TpQtBrushPersonalizationDialog(TpQtBrushPersonalizationController* controller, QWidget* parent);

    // The name of the selected row; empty for "Default" and for no selection.
    QString brushIcon() const;
    // Selects the row of name ("Default" when it is not listed).
    void setBrushIcon(const QString& name);
    int viewScale() const;

    QLineEdit* nameField() const { return m_name; }
    QListWidget* iconList() const { return m_icons; }
    QLabel* normalWell() const { return m_normal; }
    QLabel* rolledOverWell() const { return m_rolledOver; }
    QLabel* pressedWell() const { return m_pressed; }
    QCheckBox* textureIcon() const { return m_useTexture; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* helpButton() const { return m_help; }

private:
    TpQtBrushPersonalizationController* m_controller;
    QLineEdit* m_name;
    QListWidget* m_icons;
    QLabel* m_normal;
    QLabel* m_rolledOver;
    QLabel* m_pressed;
    QCheckBox* m_useTexture;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_help;
};

class TpQtBrushPersonalizationController final : public TpBrushPersonalizationController {
public:
    // The personalisation dialog's maker becomes this one.
    static void sInstall();
    // Called with the dialog when it is shown, before it runs (tests press its controls).
    using ShownHook = std::function<void(TpQtBrushPersonalizationDialog&)>;
    static void sSetShownHook(ShownHook hook);

    TpQtBrushPersonalizationController() = default;

    bool doModal(TpSketchWindowController* window) override;
    // The dialog while doModal runs, else null.
    TpQtBrushPersonalizationDialog* dialog() const { return m_dialog; }
    // Runs the logic over a dialog made by the caller (tests).
    void attach(TpQtBrushPersonalizationDialog* dialog) { m_dialog = dialog; }

    void setNameText(const awString::IString& text) override;
    void getNameText(awString::IString& text) override;
    void addIconToList(const awString::IString& name) override;
    void getSelectedIconInList(awString::IString& icon) override;
    void selectIconInList(const awString::IString& icon) override;
    void clearSelectionInList() override;
    bool setNormalIcon(const awString::IString& name, const awString::IString& toolTip) override;
    bool setRolledOverIcon(const awString::IString& name, const awString::IString& toolTip) override;
    bool setPressedIcon(const awString::IString& name, const awString::IString& toolTip) override;
    void setOKButtonEnabled(bool on) override;
    void setIconListEnabled(bool on) override;
    void setTextureIconEnabled(bool on) override;
    void setTextureIconChecked(bool on) override;

private:
    bool showIn(QLabel* well, const awString::IString& name, const awString::IString& toolTip);

    TpQtBrushPersonalizationDialog* m_dialog = nullptr;
};
