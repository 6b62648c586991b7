#pragma once
// The reference-counted base of the paint engine's objects (layers, layer stacks, painters,
// stamps, profiles, resample filters, ...). The count is a plain counter, 0 at construction; the
// unref that brings it to 0 (or the first unref of an object never referenced) runs cleanup()
// and deletes the object. Each object also gets a process-wide serial id. Not synchronised: an
// object is used by the main thread, or by the background worker while the main thread waits.
//
// Held through aw::Reference<T> (the policy below maps it onto ref and unref) or by explicit
// ref/unref pairs.

#include "awReference.h"

#include <concepts>
#include <cstdint>

class Resource {
public:
    // The id given to the last resource made; the first resource gets 1.
    static std::int32_t IDCounter_;

    Resource();
    virtual ~Resource();
    // A copy is a new object: no holders of its own and a new id.
    Resource(const Resource&);
    Resource& operator=(const Resource&) { return *this; }

    // Adds a holder; returns this object.
    virtual const Resource* ref() const;
    // Drops a holder. When the count reaches 0, or was 0 already, cleanup() runs and the object
    // is deleted: the caller must not touch it afterwards. Holders taken and dropped again while
    // cleanup() or the destructor runs (a reference handed out for a call) never delete it a
    // second time.
    virtual void unref() const;
    virtual int getRefCount() const;
    // The same as unref (nothing is deferred).
    virtual void unref_deferred() const;
    // Releases what must go before the destructor runs (while the object is still whole, with
    // its virtual operations intact). Nothing in the base.
    virtual void cleanup();
    // The virtual ref / unref.
    virtual const Resource* Reference() const;
    virtual void Unreference() const;
    virtual std::int32_t ResourceID() const;

    // The virtual ref or unref of r; nothing for null.
    static void ref(const Resource* r);
    static void unref(const Resource* r);

private:
    mutable std::int32_t m_refCount = 0;
    std::int32_t m_id;
    mutable bool m_dying = false; // set once the last unref has begun the deletion
};

namespace aw {

// aw::Reference over engine objects: their unref deletes by itself.
template <class T>
    requires std::derived_from<T, Resource>
struct ReferencePolicy<T> {
    static void ref(T* p) noexcept { p->ref(); }
    static void unref(T* p) { p->unref(); }
};

} // namespace aw
