// The brush editor window on Qt's offscreen platform over the factory library and the real
// engine: where it opens, which view each kind of brush gets and how high, the sections of the
// custom view, the buttons while a capture runs, slider drags and nudges, Cancel, and the
// French value texts.

#include "BrushEditorTestSupport.h"
#include "CanvasTestSupport.h"

#include "TpFerloColorlessBlenderBox.h"
#include "TpQtBrushEditorController.h"
#include "TpQtBrushEditorDialog.h"
#include "TpQtBrushPreview.h"
#include "awSlider.h"

#include "TpBrush.h"
#include "TpBrushPresetEngine.h"
#include "TpBrushPresets.h"
#include "TpCustomBrushManager.h"
#include "TpModelessDialogManager.h"
#include "awTestImageCompare.h"
#include "awUserPreference.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using brusheditortest::narrow;

// A canvas whose top-left corner on the screen (y down) and width are given.
class EditorPlacedCanvas final : public TpMemoryZazevaDeroController {
public:
    // Placement is checked against this fixed width, not the 96 wide view that the controller is
    // initialised with.
    int width() override { return canvasWidth; }
    void topLeftCornerScreenCoords(float& x, float& y) override
    {
        x = static_cast<float>(left);
        y = static_cast<float>(top);
    }
    int left = 60, top = 40, canvasWidth = 700;
};

namespace {

// Counts the drag reports of a slider and passes them on to the editor.
class TrackingRecorder final : public awSliderDialog {
public:
    // The next dialog is not owned. A test must hand the slider back to the window before the
    // recorder goes out of scope.
    explicit TrackingRecorder(awSliderDialog* next) : m_next(next) {}
    void sliderStartedTracking() override
    {
        // The report is logged before it is passed on, so the log keeps the order in which the
        // slider sent its reports.
        events += "start ";
        m_next->sliderStartedTracking();
    }
    void sliderStoppedTracking() override
    {
        events += "stop ";
        m_next->sliderStoppedTracking();
    }
    // Each report adds a word and a space, so one whole drag reads "start stop "; a doubled start
    // or a lost stop changes the string.
    std::string events;

private:
    awSliderDialog* m_next;
};

constexpr std::uint32_t kEditorCustomId = 9001;

} // namespace

// Every test starts from a reset brush library with one custom brush added, a placed canvas and no
// section states applied. A test sets its preferences first and then calls open(), because the
// editor takes positions and section states when it is shown. The library, the dialog manager and
// the preferences are shared between tests, which is why SetUp puts them back to known values.
class TpQtBrushEditorTest : public CanvasFixture {
protected:
    void SetUp() override
    {
        PntCallBackInitialize();
        PaintCore.InitPaintManager();
        // The engine's timers read this manual clock instead of the real one, so the time a test
        // takes does not reach them.
        CanvasTestSupport::clockNow() = 100.0;
        TpEngineTimers::sInstallTimeSource(&CanvasTestSupport::manualClock);
        view = std::make_unique<TpMemoryCanvasView>(96, 64, 1.0f);
        ASSERT_TRUE(view->createCanvas());
        // The plain pointer is taken before ownership moves into controller, because placed is
        // empty afterwards and the tests still need left, top and canvasWidth.
        auto placed = std::make_unique<EditorPlacedCanvas>();
        canvas = placed.get();
        controller = std::move(placed);
        ASSERT_TRUE(controller->init(view.get()));
        // The reset comes before the custom brush is added, so that the brush joins the library
        // the test will use.
        TpBrushPresets::theOne()->reset();
        brusheditortest::addCustomBrush(kEditorCustomId);
        // With this position the editor opens beside the canvas. A place left by an earlier test
        // would otherwise decide where the window appears.
        TpModelessDialogManager::theOne().setBrushEditorPosition(32767, 32767);
        *awTypedUserPreference<bool>::sGet(L"Left Handed") = false;
        // The dialog applies the stored section states once and remembers that it did so; without
        // this reset a later test's preferences would be ignored.
        TpQtBrushEditorDialog::sResetSectionStates();
        TpQtBrushEditorController::sInstall();
    }
    void TearDown() override
    {
        // The editor goes first, while the library and the canvas it was opened on still exist;
        // the base class takes the canvas down last.
        TpBrushEditorController::sDestroy();
        TpQtBrushEditorController::sUninstall();
        TpBrushPresets::theOne()->clearLibrary();
        CanvasFixture::TearDown();
    }

    // The first brush of the library with that media type.
    static std::uint32_t brushOfType(awBrushPreset::eMediaType type)
    {
        // Groups and brushes are searched in library order and the first match wins. When there is
        // none, the failure is recorded without stopping the test, since a fatal assertion cannot
        // be used in a function that returns a value, and the id is 0.
        TpBrushPresets* registry = TpBrushPresets::theOne();
        for (int g = 0; g < registry->getGroupCount(); ++g)
            for (int i = 0; i < registry->getBrushCount(g); ++i)
                if (registry->getPreset(g, i).mediaType == type)
                    return registry->getId(g, i);
        ADD_FAILURE() << "no brush of media type " << static_cast<int>(type);
        return 0;
    }
    // The editor shown on brush id.
    TpQtBrushEditorDialog& open(std::uint32_t id)
    {
        // The brush is put in force and announced before the editor is shown, so the view that
        // opens is the one for this brush. The checks here are non-fatal because the function
        // returns a reference.
        EXPECT_TRUE(TpBrush::SetAndEnqueueBrush(id));
        TpBrushEditorController::notifyBrushChanged();
        TpBrushEditorController::showDialog(nullptr);
        auto* editor = dynamic_cast<TpQtBrushEditorController*>(TpBrushEditorController::existing());
        EXPECT_NE(editor, nullptr);
        // Pending show and layout events are handled here, so that the geometry the tests read
        // next is settled.
        QApplication::processEvents();
        return *editor->dialog();
    }
    // This writes straight into the stored preference. An editor that has already applied its
    // section states does not notice the change.
    static void setSection(const wchar_t* key, bool on) { *awTypedUserPreference<bool>::sGet(key) = on; }

    // Owned by controller; valid until the fixture is torn down.
    EditorPlacedCanvas* canvas = nullptr;
    brusheditortest::EditorFolders folders;
    brusheditortest::LoggedAlerts alerts;
};

// --- Placement

TEST_F(TpQtBrushEditorTest, UnstoredItOpensBesideTheCanvasAndAMoveIsKept)
{
    TpQtBrushEditorDialog& window = open(0);
    EXPECT_TRUE(window.isVisible());
    // With the canvas corner at (60, 40) the frame must start at (60 + 188, 40 + 16) = (248, 56).
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(canvas->left + 188, canvas->top + 16));

    window.move(120, 90);
    // The move has to be delivered as an event before the dialog manager is asked for the
    // position.
    QApplication::processEvents();
    int x = 0, y = 0;
    TpModelessDialogManager::theOne().getBrushEditorPosition(x, y);
    EXPECT_EQ(QPoint(x, y), window.frameGeometry().topLeft());
    EXPECT_EQ(QPoint(x, y), QPoint(120, 90));
    // Reopened in a new process, it comes back there.
    TpBrushEditorController::sDestroy();
    // The editor was destroyed above, so the new window has to take its place from the stored
    // position.
    EXPECT_EQ(open(0).frameGeometry().topLeft(), QPoint(120, 90));
}

TEST_F(TpQtBrushEditorTest, LeftHandedItsRightEdgeIsInsideTheCanvasAndAPlaceOffScreenIsIgnored)
{
    *awTypedUserPreference<bool>::sGet(L"Left Handed") = true;
    // An x of -4000 lies off the screen, so this stored place must be passed over in favour of the
    // default one.
    TpModelessDialogManager::theOne().setBrushEditorPosition(-4000, 30);
    TpQtBrushEditorDialog& window = open(0);
    const QRect frame = window.frameGeometry();
    // The edge is left plus width because QRect::right() is one less than the true edge. Here it
    // is 60 + 700 - 188 = 572.
    EXPECT_EQ(frame.left() + frame.width(), canvas->left + canvas->canvasWidth - 188);
    EXPECT_EQ(frame.top(), canvas->top + 16);
    *awTypedUserPreference<bool>::sGet(L"Left Handed") = false;
}

// --- Views

TEST_F(TpQtBrushEditorTest, EachKindOfBrushGetsItsViewAtItsHeight)
{
    TpQtBrushEditorDialog& window = open(brushOfType(awBrushPreset::ePencil));
    // Row height and gap are measured from the window, so the sums below hold for whatever font
    // and style are in use. Row 1 is hidden for a pencil, but its position is still set and gives
    // the gap.
    const int H = window.metaRow(0)->height();
    const int G = window.metaRow(1)->y() - (window.metaRow(0)->y() + H);
    // A gap of zero would let the height sums pass even if the gaps were left out.
    ASSERT_GT(G, 0);
    EXPECT_EQ(window.currentMediaView(), window.standardMediaView());
    EXPECT_EQ(window.standardMediaView()->height(), H) << "one parameter, no box: one row high";
    EXPECT_EQ(window.height(), TpQtBrushEditorDialog::kHeaderHeight + H);
    EXPECT_TRUE(window.exportButton()->isHidden()) << "no export in the standard view";
    EXPECT_TRUE(window.metaRow(1)->isHidden());

    // The editor is hidden and shown again, not destroyed, so window still refers to the same
    // dialog and the result of open() can be dropped.
    TpBrushEditorController::hideDialog();
    open(brushOfType(awBrushPreset::eFerloWide));
    ASSERT_NE(window.colorlessBlenderBox(), nullptr);
    EXPECT_FALSE(window.colorlessBlenderBox()->isHidden());
    const int box = window.colorlessBlenderBox()->height();
    EXPECT_EQ(box, TpFerloColorlessBlenderBox::suggestedSize().height());
    // The box and three rows are four items with three gaps between them, hence 3 * H + 3 * G +
    // box.
    EXPECT_EQ(window.standardMediaView()->height(), 3 * H + 3 * G + box);
    EXPECT_EQ(window.height(), TpQtBrushEditorDialog::kHeaderHeight + 3 * H + 3 * G + box);
    EXPECT_EQ(window.metaRow(0)->y(), box + G) << "the rows below the box";
    EXPECT_TRUE(window.exportButton()->isHidden());

    TpBrushEditorController::hideDialog();
    open(kEditorCustomId);
    EXPECT_EQ(window.currentMediaView(), window.customMediaView());
    EXPECT_TRUE(window.isCustomMediaView());
    EXPECT_FALSE(window.exportButton()->isHidden());
    // The height of the custom view depends on which sections are open, so it is taken from the
    // window and only the header is added.
    EXPECT_EQ(window.height(), TpQtBrushEditorDialog::kHeaderHeight + window.effectiveHeight(window.customMediaView()));
    EXPECT_EQ(window.brushNameText()->text().toStdString(),
              narrow(TpBrushPresets::theOne()->getBrushDisplayName(kEditorCustomId)));
    // Kept for a look.
    window.grab().save(QString::fromStdString(awTest::testOutputFolder() + "/brush-editor-custom.png"));
}

// With no meta parameter the standard view holds the colourless-blender box when it shows, else
// nothing: never a negative height.
TEST_F(TpQtBrushEditorTest, NoMetaParameterLeavesTheBoxAloneOrNothing)
{
    TpQtBrushEditorDialog& window = open(brushOfType(awBrushPreset::eFerloWide));
    // The argument is the number of meta parameters to show. With none, the gap below the box must
    // go as well as the rows.
    window.showStandardMediaView(0);
    EXPECT_EQ(window.standardMediaView()->height(), window.colorlessBlenderBox()->height());
    EXPECT_EQ(window.height(), TpQtBrushEditorDialog::kHeaderHeight + window.colorlessBlenderBox()->height());
    TpBrushEditorController::hideDialog();
    open(brushOfType(awBrushPreset::ePencil));
    window.showStandardMediaView(0);
    // Without the box, n rows have n - 1 gaps; applied to n = 0 that sum would be -G, so zero rows
    // need a height of exactly 0.
    EXPECT_EQ(window.standardMediaView()->height(), 0);
    EXPECT_EQ(window.height(), TpQtBrushEditorDialog::kHeaderHeight);
}

// Export asks for a ".zip" in the user's brushes folder under the brush's name, adds the suffix
// and starts the next export where this one went; a cancelled panel changes nothing.
TEST_F(TpQtBrushEditorTest, ExportProposesTheNameAndKeepsTheChosenFolder)
{
    // These are static so that the lambda can use them without capturing anything.
    static QString s_folder, s_name, s_answer;
    // Replacing the panel keeps a real file dialog from opening and waiting for a user. It records
    // what the editor proposes and returns the prepared answer, where an empty string means
    // cancelled.
    TpQtBrushEditorDialog::sSetSavePanel([](QWidget*, const QString& folder, const QString& name) {
        s_folder = folder;
        s_name = name;
        return s_answer;
    });
    TpQtBrushEditorDialog& window = open(kEditorCustomId);
    // Kept both to check that a cancelled export changes nothing and to put the folder back at the
    // end.
    const std::string before = TpCustomBrushManager::sInstance().userBrushesDirectory().asUTF8();
    s_answer.clear();
    QTest::mouseClick(window.exportButton(), Qt::LeftButton);
    EXPECT_EQ(s_folder.toStdString(), before);
    EXPECT_EQ(s_name, window.brushNameText()->text());
    EXPECT_EQ(TpCustomBrushManager::sInstance().userBrushesDirectory().asUTF8(), before) << "cancelled: nothing";

    const std::string elsewhere = folders.preferences + "/exported";
    std::filesystem::create_directories(elsewhere);
    // The answer has no suffix, so the file must become mine.zip, and only the folder part may be
    // kept for the next export.
    s_answer = QString::fromStdString(elsewhere + "/mine");
    QTest::mouseClick(window.exportButton(), Qt::LeftButton);
    EXPECT_EQ(TpCustomBrushManager::sInstance().userBrushesDirectory().asUTF8(), elsewhere);
    // Either outcome passes, a written file or an alert; what may not happen is a failure nobody
    // is told about.
    const bool written = std::filesystem::exists(elsewhere + "/mine.zip");
    EXPECT_TRUE(written || !alerts.titles.empty()) << "written as mine.zip, or the failure said";
    EXPECT_FALSE(std::filesystem::exists(elsewhere + "/mine")) << "the suffix is added";
    // The panel and the brushes folder are held outside the fixture, so both are put back here or
    // later tests would inherit them.
    TpQtBrushEditorDialog::sSetSavePanel(nullptr);
    TpCustomBrushManager::sInstance().setUserBrushesDirectory(awString::IString(before.c_str(), awString::eUTF8));
}

// --- Sections

TEST_F(TpQtBrushEditorTest, CollapsingTheColourSectionShrinksTheWindowByItsBoxAndLiftsTheSectionsBelow)
{
    // The preferences are set before open(), because the first custom view is when they are read.
    setSection(L"Brush Radius Opacity", true);
    setSection(L"Brush Color", true);
    setSection(L"Brush Advance", false);
    setSection(L"Brush Texture", false);
    TpQtBrushEditorDialog& window = open(kEditorCustomId);
    using D = TpQtBrushEditorDialog;
    // The rest of the test needs the colour section present and open; otherwise there would be no
    // box height to subtract.
    ASSERT_FALSE(window.sectionButton(D::eColorSection)->isHidden()) << "the custom brush has colour properties";
    ASSERT_FALSE(window.sectionBox(D::eColorSection)->isHidden());
    EXPECT_TRUE(window.sectionBox(D::eAdvanceSection)->isHidden()) << "the stored state applied";

    // All positions are taken before the click, so the checks compare differences and need no
    // fixed pixel values.
    const int height = window.height();
    const int colour = window.sectionBox(D::eColorSection)->height();
    const int advanceY = window.sectionButton(D::eAdvanceSection)->y();
    const int textureY = window.sectionText(D::eTextureSection)->y();
    QTest::mouseClick(window.sectionButton(D::eColorSection), Qt::LeftButton);
    EXPECT_TRUE(window.sectionBox(D::eColorSection)->isHidden());
    // The header button stays and only the box goes, so the window loses exactly the box height
    // and the sections below move up by the same amount.
    EXPECT_EQ(window.height(), height - colour);
    EXPECT_EQ(window.sectionButton(D::eAdvanceSection)->y(), advanceY - colour);
    EXPECT_EQ(window.sectionText(D::eTextureSection)->y(), textureY - colour);
    EXPECT_FALSE(*awTypedUserPreference<bool>::sGet(L"Brush Color"));

    QTest::mouseClick(window.sectionButton(D::eColorSection), Qt::LeftButton);
    // Opening again must give the first numbers exactly; a rounding or gap error would add up with
    // every click.
    EXPECT_EQ(window.height(), height);
    EXPECT_EQ(window.sectionButton(D::eAdvanceSection)->y(), advanceY);
    EXPECT_EQ(window.sectionText(D::eTextureSection)->y(), textureY);
    EXPECT_TRUE(*awTypedUserPreference<bool>::sGet(L"Brush Color"));

    // The stored states apply once: a stored change is not taken at the next custom view.
    setSection(L"Brush Advance", true);
    TpBrushEditorController::hideDialog();
    // The pencil brush forces the standard view in between, so the custom view is really entered a
    // second time.
    open(brushOfType(awBrushPreset::ePencil));
    TpBrushEditorController::hideDialog();
    open(kEditorCustomId);
    EXPECT_TRUE(window.sectionBox(D::eAdvanceSection)->isHidden());
    EXPECT_EQ(window.height(), height) << "back from the standard view at the same height";
}

TEST_F(TpQtBrushEditorTest, TheWindowIsAsHighAsTheShownSectionsWhateverTheStoredStates)
{
    using D = TpQtBrushEditorDialog;
    // The columns follow the order of the Section enum, because s[i] is compared with section i
    // below. The rows include all open and all closed.
    const bool states[][4] = {{true, false, false, false}, {false, true, true, false}, {true, true, true, true},
                              {false, false, false, false}};
    for (const auto& s : states) {
        // Both steps are needed: a new window has to be built, and the once-only section states
        // have to be read again.
        TpBrushEditorController::sDestroy();
        TpQtBrushEditorDialog::sResetSectionStates();
        setSection(L"Brush Radius Opacity", s[0]);
        setSection(L"Brush Color", s[1]);
        setSection(L"Brush Advance", s[2]);
        setSection(L"Brush Texture", s[3]);
        TpQtBrushEditorDialog& window = open(kEditorCustomId);
        // The bottom of the last shown item is the window's bottom (a collapsed header keeps its
        // gap of 5 below it).
        int bottom = 0;
        // The value is overwritten, not compared for a maximum: the sections lie from top to
        // bottom in enum order, so the last one decides.
        for (int i = 0; i < D::eSectionCount; ++i) {
            const auto section = static_cast<D::Section>(i);
            EXPECT_EQ(window.sectionBox(section)->isHidden(), !s[i]) << i;
            // QRect::bottom() is one less than the true edge. A header at y 100 and 20 high has
            // bottom() 119, so its edge is 120, or 125 with the gap below it.
            bottom = window.sectionButton(section)->geometry().bottom() + 1 + 5;
            if (!window.sectionBox(section)->isHidden())
                bottom = window.sectionBox(section)->geometry().bottom() + 1;
        }
        EXPECT_EQ(window.height(), TpQtBrushEditorDialog::kHeaderHeight + bottom);
    }
}

// --- Capture mode

TEST_F(TpQtBrushEditorTest, WhileCapturingEachButtonWarnsAndTheWindowAndBrushStay)
{
    TpQtBrushEditorDialog& window = open(kEditorCustomId);
    window.captureButton()->setChecked(true);
    const float before = TpBrushPresets::theOne()->getPresetById(kEditorCustomId).maxRadius;
    // The warning number is passed to captureWarningText: 1 for every way of closing, 2 for Reset
    // and 3 for Export.
    struct Case {
        const char* what;
        std::function<void()> press;
        int warning;
    };
    const Case cases[] = {
        {"Close", [&] { QTest::mouseClick(window.closeButton(), Qt::LeftButton); }, 1},
        {"Cancel", [&] { QTest::mouseClick(window.cancelButton(), Qt::LeftButton); }, 1},
        {"close box", [&] { window.close(); }, 1},
        {"Reset", [&] { QTest::mouseClick(window.resetButton(), Qt::LeftButton); }, 2},
        {"Export", [&] { QTest::mouseClick(window.exportButton(), Qt::LeftButton); }, 3},
    };
    for (const Case& c : cases) {
        // Emptied before each press, so that exactly one title afterwards means exactly one
        // warning from this button.
        alerts.titles.clear();
        c.press();
        ASSERT_EQ(alerts.titles.size(), 1u) << c.what;
        EXPECT_EQ(alerts.titles[0], narrow(TpBrushEditorController::captureWarningText(c.warning))) << c.what;
        // The widget and the controller each keep their own answer about visibility, and both must
        // still say shown.
        EXPECT_TRUE(window.isVisible()) << c.what;
        EXPECT_TRUE(TpBrushEditorController::isDialogVisible()) << c.what;
        EXPECT_EQ(TpBrushPresets::theOne()->getPresetById(kEditorCustomId).maxRadius, before) << c.what;
    }
    // Export is the last case, so its title is still in the log. The literal text ties down the
    // wording, which the loop only compares with the editor's own function.
    EXPECT_EQ(alerts.titles[0], "Please quit the capture mode before you export the current brush.");
}

// Quitting closes every window: the editor lets it, without a warning and without changing its
// stored visibility.
TEST_F(TpQtBrushEditorTest, TheApplicationsQuitClosesTheEditorAndKeepsItsVisibility)
{
    // Plays the application's part of a quit (closing the windows) and keeps the quit from the
    // test's application itself; installed first, it hears the event after the editor.
    class QuitCloses final : public QObject {
    public:
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() != QEvent::Quit)
                return false;
            // close() returns false when the window refuses to close, so closed records whether
            // the editor let it happen.
            closed = window != nullptr && window->close();
            return true;
        }
        QWidget* window = nullptr;
        bool closed = false;
    } quitting;
    // Qt calls the filter installed last first. The editor is destroyed and made again after this
    // line, so its own filter is newer and hears the quit before this one closes the window.
    QCoreApplication::instance()->installEventFilter(&quitting);
    TpBrushEditorController::sDestroy();
    TpQtBrushEditorDialog& window = open(kEditorCustomId);
    quitting.window = &window;
    ASSERT_TRUE(TpModelessDialogManager::theOne().getBrushEditorVisible());
    QEvent quit(QEvent::Quit);
    // sendEvent returns after the event has been handled, so the results can be checked right
    // away.
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    QCoreApplication::instance()->removeEventFilter(&quitting);
    EXPECT_TRUE(quitting.closed) << "the close is not refused";
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(alerts.titles.empty());
    // A quit leaves the stored visibility on, whereas Cancel turns it off.
    EXPECT_TRUE(TpModelessDialogManager::theOne().getBrushEditorVisible());
    // The editor drops its quitting state only once the pending events have run.
    QApplication::processEvents();
    EXPECT_FALSE(window.isApplicationQuitting()) << "afterwards a close is the user's again";
}

// --- Sliders, nudges, Cancel

TEST_F(TpQtBrushEditorTest, OneDragIsOneStartAndOneStopAndChangesTheBrush)
{
    TpQtBrushEditorDialog& window = open(brushOfType(awBrushPreset::ePencil));
    awSlider* slider = window.metaSlider(0);
    TrackingRecorder recorder(&window);
    // The recorder sits between the slider and the window, so the brush still changes while the
    // reports are counted.
    slider->setDialog(&recorder);
    const float before = TpBrushEditorController::existing()->getMetaParameter(0);
    {
        // With signals blocked the handle moves without the editor taking it as an edit. Starting
        // at the minimum leaves the drag room to the right.
        const QSignalBlocker blocker(slider);
        slider->setValue(slider->minimum());
    }
    const QPoint handle = slider->handleCenter();
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, handle);
    EXPECT_EQ(recorder.events, "start ");
    // Six moves from 10 to 60 pixels must add no report of their own; only the press and the
    // release do.
    for (int dx = 10; dx <= 60; dx += 10)
        QTest::mouseMove(slider, handle + QPoint(dx, 0));
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, handle + QPoint(60, 0));
    EXPECT_EQ(recorder.events, "start stop ");
    EXPECT_NE(TpBrushEditorController::existing()->getMetaParameter(0), before);
    // The recorder is local to this test while the slider lives on, so the slider must not keep
    // pointing to it.
    slider->setDialog(&window);
}

TEST_F(TpQtBrushEditorTest, NudgesStepByTheRowsStepAndRepeatWhileHeld)
{
    TpQtBrushEditorDialog& window = open(brushOfType(awBrushPreset::ePencil));
    QPushButton* up = window.nudgeUp(0);
    EXPECT_TRUE(up->autoRepeat());
    EXPECT_EQ(up->autoRepeatDelay(), 500);
    EXPECT_EQ(up->autoRepeatInterval(), 100);
    TpBrushEditorController* editor = TpBrushEditorController::existing();
    editor->updateMetaParameter(0, 5.0f, true);
    // The value is read back, not assumed to be 5, because an update is clamped into the
    // parameter's range.
    const float before = editor->getMetaParameter(0);
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_NEAR(editor->getMetaParameter(0), before + window.metaStep(0), 1e-3);
    QTest::mouseClick(window.nudgeDown(0), Qt::LeftButton);
    EXPECT_NEAR(editor->getMetaParameter(0), before, 1e-3);
}

TEST_F(TpQtBrushEditorTest, CancelPutsTheOpenedBrushBackAndCloses)
{
    TpQtBrushEditorDialog& window = open(kEditorCustomId);
    const float before = TpBrushPresets::theOne()->getPresetById(kEditorCustomId).maxRadius;
    // The slider holds whole numbers, the property times kSliderScale. Its signals are not
    // blocked, so setting it counts as an edit.
    window.propertySlider(TpQtBrushEditorDialog::eMaxSize)->setValue(
        static_cast<int>((before + 10.0f) * TpQtBrushEditorDialog::kSliderScale));
    EXPECT_NEAR(TpBrushPresets::theOne()->getPresetById(kEditorCustomId).maxRadius, before + 10.0f, 1e-3)
        << "an edit reaches the brush at once";
    EXPECT_NE(window.propertyText(TpQtBrushEditorDialog::eMaxSize)->text(), QString());
    QTest::mouseClick(window.cancelButton(), Qt::LeftButton);
    // The edit had already reached the library, so Cancel has to restore the stored preset as well
    // as close the window.
    EXPECT_FLOAT_EQ(TpBrushPresets::theOne()->getPresetById(kEditorCustomId).maxRadius, before);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(TpModelessDialogManager::theOne().getBrushEditorVisible());
}

// --- Texts

TEST(TpQtBrushEditorText, FrenchPutsOneSpaceBeforeTheLastPercentSign)
{
    struct Case {
        const char* text;
        const char* language;
        const char* shown;
    };
    // Only the last percent sign counts, so "50% of 80%" changes at the 80 alone, and a lone "%"
    // still gets its space.
    const Case cases[] = {
        {"Size: 80%", "fr", "Size: 80 %"},
        {"Size: 80%", "en", "Size: 80%"},
        {"Size: 12.5", "fr", "Size: 12.5"},
        {"50% of 80%", "fr", "50% of 80 %"},
        {"%", "fr", " %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TpQtBrushEditorDialog::localizedValueText(QString::fromUtf8(c.text), QString::fromUtf8(c.language))
                      .toStdString(),
                  c.shown)
            << c.text << " " << c.language;
}

TEST(TpFerloColorlessBlenderBoxTest, ThePictureSitsLeftAndCentredAndTheBoxFillsTheRest)
{
    const QSize size = TpFerloColorlessBlenderBox::suggestedSize();
    EXPECT_EQ(size, QSize(273, 74));
    TpFerloColorlessBlenderBox box(QRect(QPoint(0, 0), size));
    const QRect content = box.contentsRect();
    // 23 is half of the 46 pixel picture: in a content height of 74 its top would lie at 37 - 23 =
    // 14.
    EXPECT_EQ(box.imageView()->geometry(), QRect(content.x(), content.y() + content.height() / 2 - 23, 46, 46));
    EXPECT_EQ(box.checkBox()->geometry().right() + 1, content.width() - 3);
    int toggles = 0;
    box.connect([&toggles]() { ++toggles; });
    QTest::mouseClick(box.checkBox(), Qt::LeftButton);
    EXPECT_EQ(toggles, 1);
    EXPECT_TRUE(box.checked());
    // The mixed state is neither on nor off, so checked() has to compare with Qt::Checked and not
    // merely with unchecked.
    box.checkBox()->setCheckState(Qt::PartiallyChecked);
    EXPECT_FALSE(box.checked()) << "a mixed state is not checked";
    box.setChecked(false);
    EXPECT_FALSE(box.checked());
}

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt picks its platform when the application is constructed, so the variable is set before
    // this. The 0 passed to setenv keeps a value already present in the environment.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
