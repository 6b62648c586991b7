// The image colour dialog and the colour editor in Qt, driven as a person would on the offscreen
// platform, over a real drawing.

#include "QtDialogTestSupport.h"
#include "WindowControllerTestSupport.h"

#include "TpChangeColorAction.h"
#include "TpImageColorAction.h"
#include "TpImageColorPreviewGenerator.h"
#include "TpModelessDialogManager.h"
#include "TpQtColorEditorController.h"
#include "TpQtImageColorController.h"

#include "awUndoGroup.h"
#include "awUndoManager.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <cstdlib>

using namespace WindowControllerTestSupport;

class TpQtImageColorTest : public WindowControllerFixture {
protected:
    void SetUp() override
    {
        WindowControllerFixture::SetUp();
        awActionFactory::instance()->registerAction(TpImageColorAction::sName(), &TpImageColorAction::createInstance);
        ASSERT_TRUE(controller.doFileNew(nullptr));
        TpQtImageColorController::sInstall();
    }
    void TearDown() override
    {
        TpImageColorController::sInstallMaker(nullptr);
        WindowControllerFixture::TearDown();
    }
    int adjustments()
    {
        awUndo::Manager* undo = controller.document()->undoManager();
        int n = 0;
        for (int i = 0; undo && i < undo->getNumGroups(false); ++i)
            n += std::string(undo->getGroup(i)->getName()) == "AdjustColor";
        return n;
    }
    // Runs the dialog of kind; person acts on it once it is up.
    bool runDialog(TpImageColorController::eColorAdjustType kind,
                   const std::function<void(TpQtImageColorController&)>& person)
    {
        TpQtImageColorController dialog(kind);
        bool acted = false;
        QTimer::singleShot(0, [&] {
            acted = true;
            person(dialog);
            if (dialog.dialog()->isVisible())
                dialog.cancelButton()->click();
        });
        const bool ok = dialog.doModal();
        EXPECT_TRUE(acted);
        return ok;
    }
};

TEST_F(TpQtImageColorTest, EachKindOpensWithItsTitleAndZeroedSliders)
{
    using C = TpImageColorController;
    const struct {
        C::eColorAdjustType kind;
        const char* title;
        std::vector<C::Item> items;
    } kinds[] = {{C::eBrightnessContrast, "Brightness/Contrast", {C::eBrightness, C::eContrast}},
                 {C::eHueSaturationLightness, "Hue/Saturation", {C::eHue, C::eSaturation, C::eLightness}},
                 {C::eColorBalance, "Color Balance", {C::eCyanRed, C::eMagentaGreen, C::eYellowBlue}}};
    for (const auto& k : kinds) {
        (void)runDialog(k.kind, [&](TpQtImageColorController& d) {
            EXPECT_EQ(d.dialog()->windowTitle().toStdString(), k.title);
            for (C::Item item : k.items) {
                ASSERT_NE(d.slider(item), nullptr) << item;
                EXPECT_EQ(d.slider(item)->value(), 0);
                EXPECT_EQ(d.field(item)->text(), QStringLiteral("0"));
            }
            EXPECT_EQ(d.hueToGrayBox()->isVisible(), k.kind == C::eColorBalance);
        });
    }
}

TEST_F(TpQtImageColorTest, ASliderDragChangesNothingUntilApplyOrOK)
{
    using C = TpImageColorController;
    const int before = adjustments();
    (void)runDialog(C::eBrightnessContrast, [&](TpQtImageColorController& d) {
        QSlider* contrast = d.slider(C::eContrast);
        // Dragged with the keyboard to the left end: the slider's -100 shows contrast -50.
        contrast->setFocus();
        QTest::keyClick(contrast, Qt::Key_Home);
        EXPECT_EQ(contrast->value(), -100);
        EXPECT_EQ(d.field(C::eContrast)->text(), QStringLiteral("-50"));
        EXPECT_FLOAT_EQ(d.getContrast(), -0.5f);
        // The preview refreshes at its tick; the drawing does not change.
        // (Waited for rather than slept: on a loaded machine the tick may come late.)
        const int refreshes = d.previewView()->refreshes();
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.previewView()->refreshes() > refreshes; }, 5000));
        EXPECT_EQ(adjustments(), before);

        qtdialogtest::typeInto(d.field(C::eBrightness), QStringLiteral("40"));
        QTest::keyClick(d.field(C::eBrightness), Qt::Key_Return);
        EXPECT_EQ(d.slider(C::eBrightness)->value(), 40);
        QTest::qWait(120);
        if (const char* folder = std::getenv("VQ_SCREENSHOT_DIR"))
            d.dialog()->grab().save(QString::fromUtf8(folder) + QStringLiteral("/image-color.png"));
        d.applyButton()->click();
        EXPECT_EQ(adjustments(), before + 1);
        EXPECT_EQ(d.slider(C::eBrightness)->value(), 0);
        d.cancelButton()->click();
    });
    EXPECT_EQ(adjustments(), before + 1);

    // Typed out of range: clamped; OK hands the values on.
    TpServiceLink::ImageColorDialog record;
    record.kind = C::eHueSaturationLightness;
    TpImageColorController::sInstallMaker([](C::eColorAdjustType kind) -> C* {
        auto* dialog = new TpQtImageColorController(kind);
        QTimer::singleShot(0, [dialog] {
            qtdialogtest::typeInto(dialog->field(C::eHue), QStringLiteral("500"));
            dialog->okButton()->click();
        });
        return dialog;
    });
    ASSERT_TRUE(TpServiceLink::sRunImageColorDialog(record));
    EXPECT_FLOAT_EQ(record.values[0], -180.0f);
}

class TpQtColorEditorTest : public WindowControllerFixture {
protected:
    void SetUp() override
    {
        WindowControllerFixture::SetUp();
        awActionFactory::instance()->registerAction(TpChangeColorAction::sName(), &TpChangeColorAction::createInstance);
        TpQtColorEditorController::sInstall();
    }
    void TearDown() override
    {
        TpColorEditorController::sInstallMaker(nullptr);
        WindowControllerFixture::TearDown();
    }
};

TEST_F(TpQtColorEditorTest, TheMenuShowsItAPickIsRecordedAndTheCloseBoxHidesIt)
{
    EXPECT_TRUE(TpServiceLink::sPerform(TpServiceLink::eColorEditor));
    auto* editor = dynamic_cast<TpQtColorEditorController*>(TpColorEditorController::sm_theOne);
    ASSERT_NE(editor, nullptr);
    QColorDialog* window = editor->window();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());

    awPlaybackManager* playback = awPlaybackManager::instance();
    playback->startRecording();
    window->setCurrentColor(QColor(255, 0, 0));
    // Shown from elsewhere: no action.
    editor->notifyColorChanged(PaintColor{0.0f, 0.0f, 1.0f, 1.0f}, nullptr);
    playback->stopRecording();
    ASSERT_EQ(playback->getActions().numItems(), 1);
    EXPECT_EQ(std::string(playback->getActions().at(0)->stringName().asChar()), "ChangeColor");
    EXPECT_EQ(window->currentColor(), QColor(0, 0, 255));

    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(TpModelessDialogManager::theOne().getColorEditorVisible());
    EXPECT_NE(TpColorEditorController::sm_theOne, nullptr);
}

// Qt closes every window when the application quits, and a refused close makes the quit fail:
// the editor lets the quit close it and keeps its stored visibility; afterwards its close box
// only hides it again.
TEST_F(TpQtColorEditorTest, TheApplicationsQuitClosesTheEditorAndKeepsItsVisibility)
{
    // Plays the application's part of a quit (closing the windows) and keeps the quit from the
    // test's application; installed before the editor, it hears the event after the quit watch.
    class QuitCloses final : public QObject {
    public:
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() != QEvent::Quit)
                return false;
            closed = window != nullptr && window->close();
            return true;
        }
        QWidget* window = nullptr;
        bool closed = false;
    } quitting;
    QCoreApplication::instance()->installEventFilter(&quitting);
    EXPECT_TRUE(TpServiceLink::sPerform(TpServiceLink::eColorEditor));
    auto* editor = dynamic_cast<TpQtColorEditorController*>(TpColorEditorController::sm_theOne);
    ASSERT_NE(editor, nullptr);
    quitting.window = editor->window();
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    QCoreApplication::instance()->removeEventFilter(&quitting);
    EXPECT_TRUE(quitting.closed) << "the close is not refused";
    EXPECT_TRUE(TpModelessDialogManager::theOne().getColorEditorVisible());

    QApplication::processEvents();
    editor->window()->show();
    EXPECT_FALSE(editor->window()->close()) << "the close box hides it";
    EXPECT_FALSE(TpModelessDialogManager::theOne().getColorEditorVisible());
}
