#pragma once
// The text-layer dialog in Qt: a rich-text editor ("layerText") that edits its own copy of the
// text, a colour button ("textColor") showing the colour of the last character (of the selection
// or the typing when the text is empty) that sets the selection's colour, "Fonts..." ("textFonts"),
// which sets the selection's font, and OK and Cancel. Centred on the screen; afterwards it
// answers the text area's top-left corner on the screen (y up).

#include "TpEditTextLayerController.h"

#include <QColor>
#include <QDialog>
#include <QFont>

#include <functional>

class QPushButton;
class QTextEdit;

class TpQtEditTextDialog final : public QDialog, public TpEditTextLayerController::Dialog {
public:
    explicit TpQtEditTextDialog(QWidget* parent = nullptr);
    ~TpQtEditTextDialog() override;

    // The maker the Qt library installs.
    static TpEditTextLayerController::Dialog* sMake();

    bool doModal(const LayerTextObj* text) override;
    aw::Reference<LayerTextObj> getText() override;
    void getDialogPosition(float& x, float& y) override;

    QTextEdit* editor() const { return m_editor; }
    QPushButton* colorButton() const { return m_color; }
    QPushButton* fontsButton() const { return m_fonts; }
    // The colour and font choosers (tests answer them instead of the system's dialogs); false
    // keeps the text as it is.
    static std::function<bool(QColor&)>& sColorChooser();
    static std::function<bool(QFont&)>& sFontChooser();

private:
    void showColor(const QColor& colour);

    QTextEdit* m_editor;
    QPushButton* m_color;
    QPushButton* m_fonts;
    float m_dx = 0.0f;
    float m_dy = 0.0f;
};
