#pragma once
// The Canvas Size dialog's Qt view: the current size, the new width and height with their unit
// menus, the new size in bytes and the three-by-three anchor grid, laid out in code. Typing runs
// the Edited handlers; Return, leaving a field and OK the Changed handlers. A correction shows
// one alert and gives the field the focus back. Main thread.

#include "TpCanvasSizeController.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TpQtModalDialog;

class TpQtCanvasSizeController final : public TpCanvasSizeController {
public:
    TpQtCanvasSizeController();
    ~TpQtCanvasSizeController() override;

    bool doModal() override;

    void setCurrentSizeText(const awString::IString& width, const awString::IString& height,
                            const awString::IString& size) override;
    void setNewSize(float width, Unit widthUnit, float height, Unit heightUnit) override;
    void getNewSize(float& width, Unit& widthUnit, float& height, Unit& heightUnit) override;
    void setNewSizeText(const awString::IString& text) override;
    void setAnchorArrows(const Arrow arrows[9]) override;
    void showWidthCorrectionMessage(const awString::IString& title, const awString::IString& message) override;
    void showHeightCorrectionMessage(const awString::IString& title, const awString::IString& message) override;

    // The unit menus' items: percent, pixels, inches, centimetres, millimetres.
    static Unit sUnitForItem(int item);
    static int sItemForUnit(Unit unit);

    TpQtModalDialog* dialog() const { return m_dialog.get(); }
    QLineEdit* widthField() const { return m_width; }
    QLineEdit* heightField() const { return m_height; }
    QComboBox* widthUnitMenu() const { return m_widthUnit; }
    QLabel* newSizeLabel() const { return m_newSize; }
    QToolButton* anchorButton(int tag) const { return m_anchors[tag]; }

    // Installs this view as the canvas size dialog (TpCanvasSizeController::create).
    static void sInstall();

private:
    // A field's end of editing: its Changed handler, once, however the focus moves meanwhile.
    void finishField(bool width);

    std::unique_ptr<TpQtModalDialog> m_dialog;
    QLabel* m_currentWidth = nullptr;
    QLabel* m_currentHeight = nullptr;
    QLabel* m_currentSize = nullptr;
    QLineEdit* m_width = nullptr;
    QLineEdit* m_height = nullptr;
    QComboBox* m_widthUnit = nullptr;
    QComboBox* m_heightUnit = nullptr;
    QLabel* m_newSize = nullptr;
    QToolButton* m_anchors[9] = {};
    bool m_checking = false;
};
