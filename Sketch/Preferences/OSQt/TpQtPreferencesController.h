#pragma once
// The preferences dialog in Qt: four pages in a tab widget (general 0, brush 1, canvas 2,
// lagoon 3) filled from the live preferences, the new canvas size and the undo queue size
// checked when their page is left or OK is pressed (a refused entry shows its substitute, keeps
// the focus and is explained in an alert), the four resets, and the lagoon editor on page 3. OK
// and Cancel go to the controller, which ends the run. Main thread only.

#include "TpPreferencesController.h"

#include <QDialog>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TpQtLagoonEditorView;
class TpQtPreferencesController;

class TpQtPreferencesDialog final : public QDialog {
public:
    static constexpr int kNarrowWidth = 560;
    static constexpr int kLagoonWidth = 650;
    static constexpr int kHeight = 615;

    explicit TpQtPreferencesDialog(TpQtPreferencesController* controller);
    ~TpQtPreferencesDialog() override;

    // Runs the window until the controller ends the run.
    void doModal();
    void populate();
    void populateGeneral();
    void populateCanvas();
    void populateBrush();
    void populateLagoon();
    void extractPrefsFromWindow();
    void updateUI(awPersistentData::PrefResetType kind);
    void adjustWindowSize();
    bool validateNewCanvasSize();
    bool validateUndoQueueSize();
    void setNewCanvasSize();
    void getNewCanvasSize();

    void onOk();
    void reject() override; // Cancel, Escape and the close box
    void onNewCanvasSizeFromWindowChanged();
    void onNewCanvasSizeUnitChanged(bool width);
    void onNewCanvasResolutionUnitChanged();

    // Page identifier of the tab shown; -1 before the first.
    int currentPage() const { return m_currentPage; }

    QTabWidget* tabs() const { return m_tabs; }
    QLineEdit* undoQueueSizeField() const { return m_undoQueueSize; }
    QLineEdit* widthField() const { return m_width; }
    QLineEdit* heightField() const { return m_height; }
    QLineEdit* resolutionField() const { return m_resolution; }
    QComboBox* widthUnitMenu() const { return m_widthUnit; }
    QComboBox* heightUnitMenu() const { return m_heightUnit; }
    QComboBox* resolutionUnitMenu() const { return m_resolutionUnit; }
    QCheckBox* sizeFromWindowBox() const { return m_sizeFromWindow; }
    QCheckBox* scrollBarsBox() const { return m_scrollBars; }
    QCheckBox* transparentBackgroundBox() const { return m_transparentBackground; }
    QPushButton* lagoonResetButton() const { return m_resetButton; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QGroupBox* defaultLocationGroup() const { return m_defaultLocationGroup; }
    TpQtLagoonEditorView* lagoonEditorView() const { return m_lagoonEditor; }

private:
    QWidget* makeGeneralPage();
    QWidget* makeBrushPage();
    QWidget* makeCanvasPage();
    QWidget* makeLagoonPage();
    void onPageChanged(int index);
    bool mayLeave(int page);
    void alert(const wchar_t* title, const awString::IString& message);
    void setNewCanvasWidthAndHeightEnabled(bool enabled);
    void setFieldValue(QLineEdit* field, float value, bool resolution, int unit);

    TpQtPreferencesController* m_controller;
    TpPreferencesData* m_prefs;
    QTabWidget* m_tabs = nullptr;
    // General
    QButtonGroup* m_isPageUpPrevious = nullptr;
    QButtonGroup* m_isDefaultSaveFormatTiff = nullptr;
    QCheckBox* m_displayLayersIntro = nullptr;
    QCheckBox* m_addImageNewLayer = nullptr;
    QCheckBox* m_transparentBackground = nullptr;
    QCheckBox* m_symmetryStopAtCenter = nullptr;
    QCheckBox* m_enableRotateCanvas = nullptr;
    QLineEdit* m_undoQueueSize = nullptr;
    QGroupBox* m_defaultLocationGroup = nullptr;
    QCheckBox* m_isDefaultCloudLocation = nullptr;
    // Brush
    QButtonGroup* m_brushCursor = nullptr;
    QButtonGroup* m_brushPuck = nullptr;
    QButtonGroup* m_colorPuck = nullptr;
    QCheckBox* m_outlines[5] = {};
    QCheckBox* m_enableAutoCollapse = nullptr;
    QComboBox* m_brushPaletteWidth = nullptr;
    // Canvas
    QCheckBox* m_scrollBars = nullptr;
    QCheckBox* m_sizeFromWindow = nullptr;
    QLabel* m_widthLabel = nullptr;
    QLabel* m_heightLabel = nullptr;
    QLineEdit* m_width = nullptr;
    QLineEdit* m_height = nullptr;
    QLineEdit* m_resolution = nullptr;
    QComboBox* m_widthUnit = nullptr;
    QComboBox* m_heightUnit = nullptr;
    QComboBox* m_resolutionUnit = nullptr;
    // Lagoon
    TpQtLagoonEditorView* m_lagoonEditor = nullptr;
    QPushButton* m_resetButton = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;

    int m_resolutionUnitItem = 0;
    int m_currentPage = -1;
    bool m_switchingBack = false;
};

class TpQtPreferencesController final : public TpPreferencesController {
public:
    TpQtPreferencesController();
    ~TpQtPreferencesController() override;

    void doModal(TpSketchWindowController* window, PreferencePage page) override;
    void exitModal() override;
    void extractPrefsFromWindow() override;
    void OnToUpdateUI(awPersistentData::PrefResetType kind) override;

    TpQtPreferencesDialog* dialog() const { return m_dialog.get(); }

    // Installs this dialog as the preferences (TpPreferencesController::create and the menu).
    static void sInstall();

private:
    std::unique_ptr<TpQtPreferencesDialog> m_dialog;
};
