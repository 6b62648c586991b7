#pragma once
// The layer name dialog in Qt: the text field ("layerTextName"), the button that shows or hides
// the text name ("showTextName", its picture "TextNameShow.png" or "TextNameHide.png"), the
// drawing surface ("nameSurface") that shows the handwriting or the layer's thumbnail on 218
// grey, the "Show thumbnail" check box ("showThumbnail"), "Clear" ("clearName"), OK and Cancel.
// The pen on the surface goes to the controller, which draws; the tablet's eraser end erases.

#include "TpRenameLayerController.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TpQtNameSurface;

class TpQtRenameLayerDialog final : public QDialog, public TpRenameLayerController {
public:
    explicit TpQtRenameLayerDialog(QWidget* parent = nullptr);
    ~TpQtRenameLayerDialog() override;

    // The maker the Qt library installs.
    static TpRenameLayerController* sMake();

    QLineEdit* nameField() const { return m_name; }
    QPushButton* textNameButton() const { return m_showName; }
    QCheckBox* thumbnailBox() const { return m_thumbnail; }
    QPushButton* clearButton() const { return m_clear; }
    QWidget* surface() const;

protected:
    bool runModal(int x, int y) override;
    void updateControls() override;
    void drawingChanged() override;

private:
    QLineEdit* m_name;
    QPushButton* m_showName;
    QCheckBox* m_thumbnail;
    QPushButton* m_clear;
    TpQtNameSurface* m_surface;
};
