#pragma once
// Base of intrusively reference-counted objects, held through aw::Reference. The count is
// a plain integer: an object is used by one thread at a time.

#include <cstdint>

namespace aw {

class ReferenceCount {
public:
    ReferenceCount() noexcept = default;
    // A copy is another object: it starts with no holders of its own.
    ReferenceCount(ReferenceCount const&) noexcept : m_refCount(0) {}
    // Assignment copies the derived object's state, never its holders.
    ReferenceCount& operator=(ReferenceCount const&) noexcept { return *this; }
    virtual ~ReferenceCount();

    void ref() const noexcept { ++m_refCount; }
    // Lowers the count; true when it dropped from 1 to 0, and the caller must delete.
    bool unref() const noexcept { return --m_refCount == 0; }
    int getRefCount() const noexcept { return m_refCount; }

private:
    mutable std::int32_t m_refCount = 0;
};

} // namespace aw
