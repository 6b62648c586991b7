#pragma once
// A notification passed between toolkit entities, made on the sender's stack for one emission.
// A receiver that passes a message on wraps it (Entity::resendMessage): the wrapped-message
// links form a chain back to the first sender, and no entity may appear twice in it.

namespace awUI {

class Entity;

class Message {
public:
    // Any int; the values the toolkit itself sends:
    typedef int Type;
    static constexpr Type eTipChanged = 3;   // an item's tip text changed
    static constexpr Type eFrameChanged = 8; // an item's position, size or frame was set

    // NullError when sender is null.
    Message(Entity const* sender, Type type);
    // NullError when sender is null; CycleError when sender already sent wrapped or any
    // message reached from it through the wrapped-message links.
    Message(Entity const* sender, Message& wrapped, Type type);
    virtual ~Message();

    Entity const* sender() const { return m_sender; }
    Message* wrapped() const { return m_wrapped; }
    Type type() const { return m_type; }

private:
    Entity const* m_sender;
    Message* m_wrapped = nullptr;
    Type m_type;
};

} // namespace awUI
