#pragma once
// The event compressor of a tool that may be left from inside one of the compressor's own
// signals (the pen-down on a close tab, the pen-up that ends a momentary tool). The pen events
// reach it through penDown, penDrag and penUp; retired while one of them runs, it lives on until
// that call has returned, so that the compressor is never freed under its own feet. Main thread
// only.

#include "EventCompressHelper.h"

#include <memory>
#include <vector>

class TpToolCompressor {
public:
    TpToolCompressor() = default;
    TpToolCompressor(const TpToolCompressor&) = delete;
    TpToolCompressor& operator=(const TpToolCompressor&) = delete;

    // The compressor, or null between retire and make.
    EventCompressHelper* get() const { return m_current.get(); }
    explicit operator bool() const { return m_current != nullptr; }
    EventCompressHelper* operator->() const { return m_current.get(); }

    // Makes the compressor (100 drags a second at most) when there is none; answers whether it
    // made one.
    bool make();
    // Lets the compressor go: at once, or when the pen event it runs has returned.
    void retire();

    // Hand the event to the compressor when there is one.
    void penDown(const TpPenEvent& event);
    void penDrag(const TpPenEvent& event);
    void penUp(const TpPenEvent& event);

private:
    // Runs (compressor.*handle)(event) with the compressor kept until the call has returned.
    void dispatch(bool (EventCompressHelper::*handle)(const TpPenEvent&), const TpPenEvent& event);

    std::unique_ptr<EventCompressHelper> m_current;
    std::vector<std::unique_ptr<EventCompressHelper>> m_retired; // retired inside a signal
    int m_dispatching = 0;
};
