#include "TpQtQuitWatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace {

class QuitWatchFilter final : public QObject {
public:
    using QObject::QObject;
    bool quitting = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
            quitting = true;
            QTimer::singleShot(0, this, [this]() { quitting = false; });
        }
        return QObject::eventFilter(watched, event);
    }
};

// Owned by the application it watches, so a later application gets a watch of its own.
QPointer<QuitWatchFilter>& quitWatchFilter()
{
    static QPointer<QuitWatchFilter> filter;
    return filter;
}

} // namespace

void TpQtQuitWatch::watch()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    if (!quitWatchFilter())
        quitWatchFilter() = new QuitWatchFilter(app);
    // The most recently installed filter hears an event first: put the watch ahead of any filter
    // that may close windows on the quit event.
    app->removeEventFilter(quitWatchFilter());
    app->installEventFilter(quitWatchFilter());
}

bool TpQtQuitWatch::quitting()
{
    return quitWatchFilter() && quitWatchFilter()->quitting;
}
