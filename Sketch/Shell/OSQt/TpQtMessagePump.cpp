/*
 * Lets waiting events be handled while keeping the person's input from disturbing a playing
 * recording. The first pump installs an application-wide filter, which stays until destruction but
 * swallows input only during playback. Each pump then goes through the current canvas's view, or
 * through Qt directly when there is none.
 */
#include "TpQtMessagePump.h"

#include "TpQtZazevaDero.h"
#include "TpQtZazevaDeroController.h"
#include "TpZazevaDeroController.h"

#include "awPlaybackManager.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {
// A pop-up counts even when it is non-modal.
bool waits(Qt::WindowModality modality, Qt::WindowType type) { return modality != Qt::NonModal || type == Qt::Popup; }
} // namespace

TpQtMessagePump::TpQtMessagePump() = default;

TpQtMessagePump::~TpQtMessagePump()
{
    // The application object may already be gone by now.
    if (m_filtering && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool TpQtMessagePump::isUserInput(int eventType) { return TpQtZazevaDero::isUserInput(eventType); }

bool TpQtMessagePump::waitsForPerson(const QObject* target)
{
    if (auto* widget = qobject_cast<const QWidget*>(target)) {
        // Modality belongs to the top-level window, so a button in a dialog is judged by its
        // dialog.
        const QWidget* window = widget->window();
        return waits(window->windowModality(), window->windowType());
    }
    if (auto* window = qobject_cast<const QWindow*>(target)) {
        while (const QWindow* parent = window->parent())
            window = parent;
        return waits(window->modality(), window->type());
    }
    return false;
}

bool TpQtMessagePump::eventFilter(QObject* watched, QEvent* event)
{
    awPlaybackManager* playback = awPlaybackManager::sExisting();
    // Returning true ends delivery, so the watched object never sees the event.
    if (playback && playback->isPlaying() && isUserInput(event->type()) && !waitsForPerson(watched) &&
        !TpQtZazevaDero::isMenuBarMouse(watched, event))
        return true;
    return QObject::eventFilter(watched, event);
}

void TpQtMessagePump::pumpMessages()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // Without an application the flag stays false, so a later pump can still install the filter.
    if (!m_filtering) {
        app->installEventFilter(this);
        m_filtering = true;
    }
    // The drawing window drops what is queued for it; the filter above keeps input out of every
    // other window but those that wait for the person while a recording plays.
    auto* canvas = dynamic_cast<TpQtZazevaDeroController*>(TpZazevaDeroController::currentZazevaDeroController());
    if (canvas && canvas->canvasView()) {
        canvas->canvasView()->pumpMessages();
        return;
    }
    QCoreApplication::processEvents();
}
