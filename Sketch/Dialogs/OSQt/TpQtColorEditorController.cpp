/*
 * Shows a colour chooser that stays open beside the drawing and passes each colour picked in it to
 * the base controller. Picks go out through currentColorChanged; colours set by the program come
 * in through setWindowColor() with signals blocked. The first show() places the window, and later
 * ones leave it where it is. Its moves are written to the dialog manager, where position() looks
 * for them again.
 */
#include "TpQtColorEditorController.h"

#include "TpModelessDialogManager.h"
#include "TpQtQuitWatch.h"
#include "TpZazevaDeroController.h"
#include "awQtScreen.h"

#include "awUserPreference.h"

#include <QColorDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

namespace {

// The window's close box, for the editor.
class ColorWindowWatcher final : public QObject {
public:
    ColorWindowWatcher(QObject* parent, TpQtColorEditorController* editor) : QObject(parent), m_editor(editor) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWidget*>(watched);
        if (!window)
            return false;
        // During a quit the close event passes through, because an ignored close would stop the
        // application from quitting.
        if (event->type() == QEvent::Close && !TpQtQuitWatch::quitting()) {
            // Hidden, not closed (unless the application's quit closes its windows).
            event->ignore();
            m_editor->onClose();
            return true;
        }
        return false;
    }

private:
    TpQtColorEditorController* m_editor;
};

} // namespace

TpQtColorEditorController::TpQtColorEditorController() : m_window(std::make_unique<QColorDialog>())
{
    // The Qt-drawn dialog is an ordinary widget window, which the event filter and the placing
    // below rely on.
    m_window->setOptions(QColorDialog::NoButtons | QColorDialog::ShowAlphaChannel | QColorDialog::DontUseNativeDialog);
    m_window->setWindowTitle(QObject::tr("Colors"));
    m_window->setModal(false);
    awQtScreen::floatOverDrawingWindow(m_window.get());
    // The watcher is a child of the window, and the window belongs to this controller, so its
    // plain pointer to the editor does not outlive the editor.
    m_window->installEventFilter(new ColorWindowWatcher(m_window.get(), this));
    m_place = new awQtScreen::KeptPlace(m_window.get(), [](const QPoint& frame) {
        TpModelessDialogManager::theOne().setColorEditorPosition(frame.x(), frame.y());
    });
    TpQtQuitWatch::watch();
    QObject::connect(m_window.get(), &QColorDialog::currentColorChanged, m_window.get(), [this](const QColor& c) {
        onColorEditorChangedColor(PaintColor{static_cast<float>(c.redF()), static_cast<float>(c.greenF()),
                                             static_cast<float>(c.blueF()), static_cast<float>(c.alphaF())});
    });
}

TpQtColorEditorController::~TpQtColorEditorController() = default;

bool TpQtColorEditorController::isVisible() const { return m_window->isVisible(); }

void TpQtColorEditorController::show()
{
    if (!m_wasPositioned) {
        position();
        m_wasPositioned = true;
    }
    m_window->show();
    m_window->raise();
}

void TpQtColorEditorController::hide() { m_window->hide(); }

void TpQtColorEditorController::setWindowColor(const PaintColor& colour)
{
    // The chooser reports what it is given; the block keeps that from counting as a pick.
    const QSignalBlocker block(m_window.get());
    m_window->setCurrentColor(QColor::fromRgbF(colour.r, colour.g, colour.b, colour.a));
}

// Moves the window at once, shown or not. It leaves m_wasPositioned alone, so a first show() after
// it positions the window again.
void TpQtColorEditorController::placeAgain() { position(); }

void TpQtColorEditorController::position()
{
    int x = 0, y = 0;
    TpModelessDialogManager::theOne().getColorEditorPosition(x, y);
    // The probe point stands for the title bar: a kept place of (1900, 5) is tested at (1940, 15),
    // which is off a single 1920 by 1080 screen, so the default is worked out instead.
    if (x == TpModelessDialogManager::kNeverPlaced || !QGuiApplication::screenAt(QPoint(x + 40, y + 10))) {
        float vx = 0, vy = 0;
        int vw = 0, vh = 0;
        if (TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController()) {
            canvas->topLeftCornerScreenCoords(vx, vy);
            vw = canvas->width();
            vh = canvas->height();
        }
        m_window->adjustSize();
        const QSize size = m_window->size();
        // The default needs the window's real size, hence adjustSize() before it; x and y are
        // replaced by the result. With no canvas its corner and size count as zero.
        sDefaultPosition(static_cast<int>(vx), static_cast<int>(vy), vw, vh, size.width(), size.height(),
                         *awTypedUserPreference<bool>::sGet(L"Left Handed"), x, y);
        // From there, where it hides nothing a person needs.
        const QPoint clear = awQtScreen::clearPlace(m_window.get(), QRect(QPoint(x, y), awQtScreen::framedSize(m_window.get())));
        x = clear.x();
        y = clear.y();
    }
    m_place->place(QPoint(x, y));
}

void TpQtColorEditorController::sInstall()
{
    TpColorEditorController::sInstallMaker([]() -> TpColorEditorController* { return new TpQtColorEditorController(); });
}
