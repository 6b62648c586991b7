#pragma once
// A toolkit timer on a QTimer of the main thread. Each start makes a fresh QTimer (the previous
// one goes), single-shot unless the toolkit timer repeats; a one-shot timer stays until the next
// stop or start. The toolkit timer is told each tick through its sendSignal().

#include "awUIQtToolkitImpl.h"
#include "awUIToolkitImpl.h"

#include <memory>

class QTimer;

namespace awUI {

class Timer;

class QtTimer : public ToolkitTimerImpl, public QtToolkitImpl {
public:
    explicit QtTimer(Timer* timer);
    ~QtTimer() override;

    void startImpl() override;
    void stopImpl() override;
    // The QTimer of the last start, null after stop.
    QObject* qtObject() const override;

private:
    void elapsed();

    Timer* m_timer;
    QTimer* m_qtTimer = nullptr;
    bool m_inTick = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace awUI
