/*
 * Sends messages and the end-of-life notice through the entity's signals, and writes its
 * identifying dump line. The result of dump() tells a subclass whether to add its members, which
 * stops repeated entities from being expanded again.
 */
#include "awUIEntity.h"

#include "awOSAppOutput.h"
#include "awStringCString.h"
#include "awUIDumpFile.h"

#include <typeinfo>

namespace awUI {

Entity::Entity() = default;

Entity::~Entity()
{
    // Subclass destructors have already run, so receivers may use the pointer only as an Entity;
    // the signals themselves still exist.
    destroyedSignal(this);
}

void Entity::sendMessage(Message& m) const
{
    messageSignal(m);
}

void Entity::resendMessage(Message& m, Message::Type t) const
{
    // The wrapper lives only for this emission, so receivers must not keep its address. It is
    // emitted directly, bypassing any sendMessage override.
    Message passedOn(this, m, t);
    messageSignal(passedOn);
}

bool Entity::dump(DumpFile& file, int level, char const* name) const
{
    const int earlierLine = file.writtenEntity(this);
    awString::CString className;
    // typeid on the dereferenced object yields the dynamic class, so subclasses need not supply a
    // name.
    demangleCppTypeidName(className, typeid(*this).name());
    const void* address = this;
    if (earlierLine < 0) {
        if (name)
            file.printf(level, "entity %s \"%s\" (refs = %d, ptr = %p)\n", className.asChar(), name, getRefCount(),
                        address);
        else
            file.printf(level, "entity %s (refs = %d, ptr = %p)\n", className.asChar(), getRefCount(), address);
        return true;
    }
    if (name)
        file.printf(level, "entity %s \"%s\" (refs = %d, ptr = %p) written on line %d\n", className.asChar(), name,
                    getRefCount(), address, earlierLine);
    else
        file.printf(level, "entity %s (refs = %d, ptr = %p) written on line %d\n", className.asChar(), getRefCount(),
                    address, earlierLine);
    return false;
}

awOS::AppOutputStream& Entity::appout()
{
    return awOS::AppOutput::getInstance().stream(3);
}

} // namespace awUI
