/*
 * Ends a receiver's connections, on destruction or on request, by draining its list.
 */
#include "awRTBSignalClient.h"

namespace awRTB {

SignalClient::~SignalClient()
{
    SignalBase::connectionItem::removeAll(&m_head);
}

void SignalClient::disconnectAll()
{
    SignalBase::connectionItem::removeAll(&m_head);
}

} // namespace awRTB
