#include "TpQtMessagePump.h"

#include "awPlaybackManager.h"

#include <QCoreApplication>
#include <QEvent>

TpQtMessagePump::TpQtMessagePump() = default;

TpQtMessagePump::~TpQtMessagePump()
{
    if (m_filtering && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool TpQtMessagePump::isUserInput(int eventType)
{
    switch (static_cast<QEvent::Type>(eventType)) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return true;
    default:
        return false;
    }
}

bool TpQtMessagePump::eventFilter(QObject* watched, QEvent* event)
{
    awPlaybackManager* playback = awPlaybackManager::sExisting();
    if (playback && playback->isPlaying() && isUserInput(event->type()))
        return true;
    return QObject::eventFilter(watched, event);
}

void TpQtMessagePump::pumpMessages()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    if (!m_filtering) {
        app->installEventFilter(this);
        m_filtering = true;
    }
    QCoreApplication::processEvents();
}
