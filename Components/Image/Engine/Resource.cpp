#include "Resource.h"

std::int32_t Resource::IDCounter_ = 0;

Resource::Resource() : m_id(++IDCounter_) {}

Resource::Resource(const Resource&) : m_id(++IDCounter_) {}

Resource::~Resource() = default;

const Resource* Resource::ref() const
{
    ++m_refCount;
    return this;
}

void Resource::unref() const
{
    if (m_dying) {
        // A holder from inside cleanup() or the destructor: the deletion is already under way.
        if (m_refCount > 0)
            --m_refCount;
        return;
    }
    if (m_refCount != 0 && --m_refCount != 0)
        return;
    m_dying = true;
    // cleanup() may release parts of the object, so it is called on a non-const object: the
    // counting calls are const only so that const holders can hold.
    Resource* self = const_cast<Resource*>(this);
    self->cleanup();
    delete self;
}

int Resource::getRefCount() const { return m_refCount; }

void Resource::unref_deferred() const { unref(); }

void Resource::cleanup() {}

const Resource* Resource::Reference() const { return ref(); }

void Resource::Unreference() const { unref(); }

std::int32_t Resource::ResourceID() const { return m_id; }

void Resource::ref(const Resource* r)
{
    if (r)
        r->ref();
}

void Resource::unref(const Resource* r)
{
    if (r)
        r->unref();
}
