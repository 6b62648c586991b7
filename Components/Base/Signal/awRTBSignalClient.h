#pragma once

#include "awRTBSignalBase.h"

// The receiver end of signal connections. A receiving class derives from it or embeds one;
// destroying it removes every connection made to the receiver from every signal, so a signal
// never calls into a destroyed object. Same single-thread rule as SignalBase.
namespace awRTB {

class SignalClient {
public:
    SignalClient() = default;
    // A copy starts without connections: they were bound to the original object.
    SignalClient(const SignalClient&) {}
    SignalClient& operator=(const SignalClient&) { return *this; }
    ~SignalClient();

    // True when some signal is connected to this receiver.
    bool hasConnections() const { return m_head != nullptr; }
    // Removes every connection of this receiver, in every signal.
    void disconnectAll();

private:
    friend class SignalBase;

    SignalBase::connectionItem* m_head = nullptr;
};

} // namespace awRTB
