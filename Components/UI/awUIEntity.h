#pragma once
// The toolkit's base object: reference-counted (held through aw::Reference), it sends messages
// on its message signal and tells its end on its destroyed signal. Subclasses connect their own
// member operations to other objects' signals under the entity's signal client, so those
// connections end with the entity. Main thread only.

#include "awRTBSignal.h"
#include "awReferenceCount.h"
#include "awUIMessage.h"

namespace awOS {
class AppOutputStream;
}

namespace awUI {

class DumpFile;

class Entity : public aw::ReferenceCount {
public:
    Entity();
    // Emits the destroyed signal before anything is torn down.
    ~Entity() override;
    Entity(Entity const&) = delete;
    Entity& operator=(Entity const&) = delete;

    // Emits m on the message signal.
    virtual void sendMessage(Message& m) const;
    // Wraps m in a new message of type t from this entity and emits that. The wrapping
    // message's NullError and CycleError pass to the caller.
    virtual void resendMessage(Message& m, Message::Type t) const;
    // Writes the entity's line (class, name, references, address); true only the first time the
    // entity is written to this file, when subclasses add their members at level + 1.
    virtual bool dump(DumpFile& file, int level, char const* name) const;

    // The application output's stream on which the toolkit writes its level-3 diagnostics.
    static awOS::AppOutputStream& appout();

    awRTB::SignalClient& client() const { return m_client; }

    // Signals are emitted from const operations: emission does not change the entity.
    mutable awRTB::SignalArg<Entity*> destroyedSignal;
    mutable awRTB::SignalArg<Message&> messageSignal;

private:
    mutable awRTB::SignalClient m_client;
};

} // namespace awUI
