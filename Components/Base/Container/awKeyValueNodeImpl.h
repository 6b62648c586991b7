#pragma once
// Construction of the key and value of a node of the ordered tree or the hash table, shared by
// their untyped cores. Implementation only.

#include <cassert>

namespace aw::KeyValueNodeImpl {

// Copy-constructs the key at keySlot from key, then the value at valueSlot from value, or
// default-constructs it when value is null. When a constructor throws, what was constructed is
// destroyed again before the exception goes on, so the caller only has the node memory to free.
// Descriptor is the core's TypeUtil (keyCopy, valueCopy, valueDefault, keyDestroy).
template <class Descriptor>
void construct(Descriptor const& typeUtil, void* keySlot, void* valueSlot, void const* key, void const* value)
{
    typeUtil.keyCopy(keySlot, key);
    try {
        if (value) {
            typeUtil.valueCopy(valueSlot, value);
        } else {
            assert(typeUtil.valueDefault && "value type has no default constructor");
            typeUtil.valueDefault(valueSlot);
        }
    } catch (...) {
        if (typeUtil.keyDestroy)
            typeUtil.keyDestroy(keySlot);
        throw;
    }
}

} // namespace aw::KeyValueNodeImpl
