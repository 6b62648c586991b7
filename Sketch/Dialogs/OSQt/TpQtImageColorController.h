#pragma once
// The image colour dialog in Qt: the kind's panel of sliders with their fields (brightness and
// contrast; hue, saturation and lightness; the three colour balances), Preview, Apply hue to
// gray (colour balance only) and Show all layers, Reset, Apply, OK and Cancel, and the live
// preview beside them (on the right for a left-handed user). A slider or field change refreshes
// the preview at the next 50 ms tick, during drags and inside the modal run alike; nothing
// reaches the drawing before Apply or OK. The dialog keeps its place and size. Main thread.

#include "TpImageColorController.h"

#include <QDialog>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QTimer;
class TpImageColorPreviewGenerator;

// The preview: the generator's picture, refreshed at most once a tick.
class TpQtImageColorPreview final : public QWidget {
public:
    explicit TpQtImageColorPreview(const TpImageColorController* controller, QWidget* parent = nullptr);
    ~TpQtImageColorPreview() override;

    void updatePreview() { m_needUpdate = true; }
    void updateCurrentLayer();
    void setUpdatesEnabled(bool enabled);
    // Performs a pending refresh now (the timer's tick).
    void onUpdateTimer();
    TpImageColorPreviewGenerator* generator() const { return m_generator.get(); }
    int refreshes() const { return m_refreshes; }
    QSize sizeHint() const override { return {320, 320}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const TpImageColorController* m_controller;
    std::unique_ptr<TpImageColorPreviewGenerator> m_generator;
    QTimer* m_timer = nullptr;
    bool m_needUpdate = true;
    int m_refreshes = 0;
};

// The dialog's window: the kind's panel, the check boxes, the buttons and the preview, laid out
// by its controller.
class TpQtImageColorDialog final : public QDialog {
public:
    using QDialog::QDialog;
};

class TpQtImageColorController final : public TpImageColorController {
public:
    explicit TpQtImageColorController(eColorAdjustType kind);
    ~TpQtImageColorController() override;

    bool doModal() override;
    void setRange(Item item, int minimum, int maximum) override;
    void setValue(Item item, int shown) override;
    int shownValue(Item item) const override;
    bool inPreview() const override;
    bool applyHueToGray() const override;
    bool showAllLayers() const override;
    void updateCurrentLayer() override;

    // "Brightness/Contrast", "Hue/Saturation" or "Color Balance", localised.
    static QString sTitle(eColorAdjustType kind);
    // Installs this dialog as the image colour dialog (TpImageColorController::create).
    static void sInstall();

    TpQtImageColorDialog* dialog() const { return m_dialog.get(); }
    QSlider* slider(Item item) const { return m_sliders[item]; }
    QLineEdit* field(Item item) const { return m_fields[item]; }
    QCheckBox* previewBox() const { return m_preview; }
    QCheckBox* hueToGrayBox() const { return m_hueToGray; }
    QCheckBox* allLayersBox() const { return m_allLayers; }
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* resetButton() const { return m_reset; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    TpQtImageColorPreview* previewView() const { return m_previewView; }

private:
    void build();
    void place();
    void keepPlace();

    std::unique_ptr<TpQtImageColorDialog> m_dialog;
    QSlider* m_sliders[eItemCount] = {};
    QLineEdit* m_fields[eItemCount] = {};
    QCheckBox* m_preview = nullptr;
    QCheckBox* m_hueToGray = nullptr;
    QCheckBox* m_allLayers = nullptr;
    QPushButton* m_reset = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    TpQtImageColorPreview* m_previewView = nullptr;
    bool m_accepted = false;
};
