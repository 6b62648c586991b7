#pragma once
// aw::map<K, V, Less>: the ordered dictionary of the system (aw::rbtree with the index
// operator). Keys are unique and ordered by Less, a stateless functor (aw::less<K>, that is
// operator<, by default). Iterators give it->first (the key) and it->second (the value).

#include "awRBTree.h"

namespace aw {

template <class K, class V, class Less = aw::less<K>>
class map : public rbtree<K, V, Less> {
public:
    using rbtree<K, V, Less>::rbtree;

    // The value of key, inserting key with a default-constructed value when absent.
    V& operator[](K const& key)
        requires std::is_default_constructible_v<V>
    {
        return *static_cast<V*>(this->m_impl.getValuePtr(&key));
    }
    V* getValuePtr(K const& key)
        requires std::is_default_constructible_v<V>
    {
        return static_cast<V*>(this->m_impl.getValuePtr(&key));
    }
    // The value of key, or null when absent (never inserts).
    V* findValue(K const& key)
    {
        auto it = this->find(key);
        return it == this->end() ? nullptr : &it->second;
    }
    V const* findValue(K const& key) const
    {
        auto it = this->find(key);
        return it == this->end() ? nullptr : &it->second;
    }
};

} // namespace aw
