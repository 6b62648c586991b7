/*
 * Builds messages, refusing a missing sender or a repeated one.
 */
#include "awUIMessage.h"

#include "awUIError.h"

namespace awUI {

Message::Message(Entity const* sender, Type type) : m_sender(sender), m_type(type)
{
    if (!sender)
        throw NullError();
}

Message::Message(Entity const* sender, Message& wrapped, Type type) : m_sender(sender), m_wrapped(&wrapped), m_type(type)
{
    if (!sender)
        throw NullError();
    // If A sends, B wraps that and A wraps B's message, the walk passes B, meets A and throws.
    for (Message const* m = &wrapped; m; m = m->m_wrapped)
        if (m->m_sender == sender)
            throw CycleError();
}

Message::~Message() = default;

} // namespace awUI
