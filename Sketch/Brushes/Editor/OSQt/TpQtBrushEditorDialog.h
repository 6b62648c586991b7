#pragma once
// The brush editor window in Qt: a floating tool window over the drawing window with the brush's
// name and icon (Edit opens the personalisation dialog, Export writes the brush to a ".zip"),
// Reset, Cancel and Close, two live previews (m_brushPreview: the sample stroke; m_strokePreview:
// the stroke until the custom view is first shown, a single dab from then on) and one of two media
// views below them, attached to the header's bottom edge:
//
// - the standard view, for the stock media types: one to three rows of a slider, a value text and
//   two nudge buttons (holding one keeps stepping), with the colourless-blender box above them for
//   a marker-colour marker that has one;
// - the custom view, for a custom brush: every property as a slider, a value text and a stepper,
//   in four sections (radius and opacity, colour, advanced, texture), each collapsed or expanded
//   by its arrow button; the states are kept as the preferences "Brush Radius Opacity",
//   "Brush Color", "Brush Advance" and "Brush Texture" and applied once per process, the first
//   time the custom view comes in.
//
// The window's height follows the view in it (its top edge stays). Its top-left corner is kept in
// "Brush Editor Position" on every move; it opens there when its title bar would be on the
// drawing window's screen, else at the clear place nearest to 188 right of the canvas's left edge
// and 16 below its top (188 inside its right edge when left-handed), hiding nothing a person
// needs (awQtScreen::clearPlace). It hides while the application is inactive or the
// drawing window is minimised, without touching "Brush Editor Visible". While the brush editor
// captures, Close, Cancel, the close box, Reset and Export show their warning instead. Main thread.

#include "awSlider.h"

#include "awStringIString.h"

#include <QString>
#include <QWidget>

#include <memory>

namespace awQtScreen {
class KeptPlace;
}
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TpBrushEditorController;
class TpFerloColorlessBlenderBox;
class TpQtBrushPreview;
class TpQtPanelFollower;

class TpQtBrushEditorDialog : public QWidget, public awSliderDialog {
public:
    // The custom view's properties, in the order of its rows.
    enum Property {
        eMaxSize, eMinSize, eMaxOpacity, eMinOpacity, eColorJitterH, eColorJitterS, eColorJitterL, eRoundness,
        eSlant, eStampSpacing, eSpaceNoise, eOpacityJitter, eRadiusJitter, eRotationJitter, eWetness, ePropertyCount
    };
    // The custom view's sections, top to bottom.
    enum Section { eRadiusOpacitySection, eColorSection, eAdvanceSection, eTextureSection, eSectionCount };

    // Sliders move in steps of 1 / kSliderScale.
    static constexpr int kSliderScale = 1000;
    static constexpr int kWindowWidth = 330;
    static constexpr int kHeaderHeight = 216;

    TpQtBrushEditorDialog();
    ~TpQtBrushEditorDialog() override;

    // Stores the controller and lets it give every control its range (prepareControls).
    void setController(TpBrushEditorController* controller);
    TpBrushEditorController* controller() const { return m_controller; }

    // --- What the controller shows
    bool showWindow();
    bool hideWindow();
    bool isEditorVisible() const { return isVisible(); }
    bool isCaptureMode() const;
    void positionDialog();
    void updateUI() { positionDialog(); }
    void setBrushName(const awString::IString& name);
    // False, with the icon view emptied, when the picture does not load.
    bool setBrushImage(const awString::IString& name);
    void setBrushIsPersonalizable(bool on);
    void setPreview();
    void setCapturePreview();
    void showStandardMediaView(int count);
    void showCustomMediaView();
    void setMetaParamRange(int index, float min, float max, float step);
    void setMetaParamValue(int index, float value);
    void setMetaParamText(int index, const awString::IString& text);
    void setAdvParamText(int index, const awString::IString& text);
    // The property's slider, text and stepper show the value (not the wetness label).
    void setPropertyValue(Property property, float value);
    void setPropertyRange(Property property, float min, float max);
    void setUseMarkerBlend(bool on);
    void setBrushEdgeType(int index);
    void setBrushRotate(bool on);
    void setCaptureType(const awString::IString& type);
    void setCaptureMode(bool on);
    void setColorlessBlenderMode(bool on);
    void setUseColorBox(bool on) { m_bUseColorBox = on; }
    void addBrushEdgeType(const awString::IString& title);
    void addBrushCaptureType(const awString::IString& title);
    void deleteBrushCaptureType(const awString::IString& title);
    int getBrushCaptureType() const;
    int viewScale() const;

    // --- The user's actions (public for the tests, which press them as a person would)
    void onCancel();
    void onClose();
    void onReset();
    void onEdit();
    void onExport();
    void onSectionButton(Section section);

    // --- awSliderDialog: the document's blur and sharpen are off during a drag.
    void sliderStartedTracking() override;
    void sliderStoppedTracking() override;

    // The text as shown for the user's first language: "fr" puts one space before the last "%".
    static QString localizedValueText(const QString& text, const QString& language);
    // The language part of the user's first preferred language ("fr" of "fr-CA").
    static QString preferredLanguage();
    // The section states are applied again at the next custom view (tests; a new process).
    static void sResetSectionStates();
    // The save panel of Export: answers the chosen file, empty when cancelled (tests replace it).
    using SavePanel = QString (*)(QWidget* parent, const QString& folder, const QString& name);
    static void sSetSavePanel(SavePanel panel);

    // --- Parts, for the tests and the window driver
    QWidget* standardMediaView() const { return m_standardMediaView; }
    QWidget* customMediaView() const { return m_customMediaView; }
    QWidget* currentMediaView() const { return m_currentMediaView; }
    bool isCustomMediaView() const { return m_isCustomMediaView; }
    awSlider* metaSlider(int index) const { return index >= 0 && index < 3 ? m_metaRows[index].slider : nullptr; }
    QLabel* metaText(int index) const { return index >= 0 && index < 3 ? m_metaRows[index].text : nullptr; }
    QWidget* metaRow(int index) const { return index >= 0 && index < 3 ? m_metaRows[index].box : nullptr; }
    QPushButton* nudgeDown(int index) const { return index >= 0 && index < 3 ? m_metaRows[index].down : nullptr; }
    QPushButton* nudgeUp(int index) const { return index >= 0 && index < 3 ? m_metaRows[index].up : nullptr; }
    awSlider* propertySlider(Property p) const { return m_props[p].slider; }
    QLineEdit* propertyText(Property p) const { return m_props[p].text; }
    QDoubleSpinBox* propertyStepper(Property p) const { return m_props[p].stepper; }
    QLabel* wetnessLabel() const { return m_wetnessTextField; }
    QWidget* sectionBox(Section s) const { return m_sections[s].box; }
    QToolButton* sectionButton(Section s) const { return m_sections[s].button; }
    QLabel* sectionText(Section s) const { return m_sections[s].text; }
    QWidget* opacityBox() const { return m_brushOpacityBox; }
    TpFerloColorlessBlenderBox* colorlessBlenderBox() const { return m_ferloColorlessBlenderBox; }
    QLabel* brushNameText() const { return m_brushNameText; }
    QLabel* mediaTypeImage() const { return m_mediaTypeImage; }
    QPushButton* editButton() const { return m_editButton; }
    QPushButton* exportButton() const { return m_exportButton; }
    QPushButton* resetButton() const { return m_resetButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* closeButton() const { return m_closeButton; }
    QPushButton* captureButton() const { return m_captureButton; }
    QComboBox* edgeTypes() const { return m_brushEdgesComboBox; }
    QComboBox* captureTypes() const { return m_brushCaptureTypeComboBox; }
    QCheckBox* rotateButton() const { return m_rotateStokeButton; }
    TpQtBrushPreview* brushPreview() const { return m_brushPreview; }
    TpQtBrushPreview* strokePreview() const { return m_strokePreview; }
    // The window's height as laid out (header and the current view's shown height).
    int windowHeight() const { return m_windowHeight; }
    float metaStep(int index) const { return index >= 0 && index < 3 ? m_metaParamStepValue[index] : 0.0f; }
    // The view's height without its collapsed sections (and the wetness row when hidden).
    int effectiveHeight(const QWidget* view) const;

    // The application is quitting (its Quit event is being delivered): a close is let through.
    bool isApplicationQuitting() const;

protected:
    // The close box: the warning during a capture, else hideDialog; never closes by itself.
    // When the application quits it closes its windows: the editor lets that through (hidden,
    // "Brush Editor Visible" untouched) so the quit is not refused.
    void closeEvent(QCloseEvent* event) override;

private:
    struct MetaRow {
        QWidget* box = nullptr;
        awSlider* slider = nullptr;
        QLabel* text = nullptr;
        QPushButton* down = nullptr;
        QPushButton* up = nullptr;
    };
    struct PropertyRow {
        QLabel* label = nullptr;
        awSlider* slider = nullptr;
        QLineEdit* text = nullptr;
        QDoubleSpinBox* stepper = nullptr;
    };
    struct SectionParts {
        QLabel* text = nullptr;
        QToolButton* button = nullptr;
        QWidget* box = nullptr;
    };

    void buildHeader();
    void buildStandardView();
    void buildCustomView();
    QWidget* makeSection(Section section, const char* title, int& y, int boxHeight);
    void addPropertyRow(Property property, QWidget* box, const char* title, int y);
    void onMetaParamValueChanged(int index);
    void onMetaParamNudged(int index, bool up);
    void onPropertyChanged(Property property, float value);
    void onBrushEdgeTypeChanged();
    void onBrushCaptureTypeChanged();
    void onCapture();
    void onBrushRotateChanged();
    void onColorlessBlenderModeChanged();
    bool switchToMediaView(QWidget* view);
    void resizeWindow(int d);
    void adjustColorBox();
    void adjustAdvanceBox();
    // Moves the items (box, label, button) of the sections from first on by dy (y down).
    void moveSections(Section first, int dy);
    void applyStoredSectionStates();
    // The section's box (both boxes for radius and opacity) height.
    int sectionHeight(Section section) const;
    bool sectionExpanded(Section section) const;
    void setSectionShown(Section section, bool shown);
    int wetnessRowHeight() const;

    TpBrushEditorController* m_controller = nullptr;
    float m_metaParamStepValue[3] = {0.0f, 0.0f, 0.0f};
    bool m_wasPositioned = false;
    bool m_isCustomMediaView = false;
    bool m_bUseColorBox = true;
    bool m_bLastStatusWetnessPropIsHidden = false;
    awQtScreen::KeptPlace* m_place = nullptr; // its place from one run to the next; owned by this window
    int m_windowHeight = 0;

    QLabel* m_mediaTypeImage = nullptr;
    QLabel* m_brushNameText = nullptr;
    QPushButton* m_editButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    QPushButton* m_resetButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    TpQtBrushPreview* m_brushPreview = nullptr;
    TpQtBrushPreview* m_strokePreview = nullptr;

    QWidget* m_standardMediaView = nullptr;
    QWidget* m_customMediaView = nullptr;
    QWidget* m_currentMediaView = nullptr;
    MetaRow m_metaRows[3];
    TpFerloColorlessBlenderBox* m_ferloColorlessBlenderBox = nullptr;

    PropertyRow m_props[ePropertyCount];
    SectionParts m_sections[eSectionCount];
    QWidget* m_brushOpacityBox = nullptr;
    QLabel* m_wetnessTextField = nullptr;
    QComboBox* m_brushEdgesComboBox = nullptr;
    QComboBox* m_brushCaptureTypeComboBox = nullptr;
    QCheckBox* m_rotateStokeButton = nullptr;
    QPushButton* m_captureButton = nullptr;

    std::unique_ptr<TpQtPanelFollower> m_follower;
};
