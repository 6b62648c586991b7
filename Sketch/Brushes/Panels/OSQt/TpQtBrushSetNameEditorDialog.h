#pragma once
// The brush set's name dialog: a line edit ("brushSetName") with OK and Cancel, run modally with
// its top-left corner at a point of the screen (Qt's global coordinates, y down), or centred on
// the drawing window when no point is given.

#include "awStringIString.h"

#include <QDialog>

class QLineEdit;

class TpQtBrushSetNameEditorDialog final : public QDialog {
public:
    explicit TpQtBrushSetNameEditorDialog(QWidget* parent = nullptr);

    // Shows name, runs modally at (x, y) (TpBrushPaletteController::kNoCorner for either: centred
    // on the drawing window) and answers whether OK was pressed; name is then the typed text.
    bool doModal(int x, int y, awString::IString& name);
    // The rename dialog's runner (TpRenameBrushSetController).
    static bool sRun(awString::IString& name, int x, int y);

    QLineEdit* nameField() const { return m_name; }

private:
    QLineEdit* m_name;
};
