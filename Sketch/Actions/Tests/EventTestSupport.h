#pragma once
// Helpers of the event tests: a dictionary released at the end of the scope, and a deep
// comparison of two property trees by their text.

#include "awDictionary.h"

#include <memory>
#include <string>

struct ReleaseDictionary {
    void operator()(awDictionary* d) const
    {
        if (d)
            d->release();
    }
};
using DictionaryPtr = std::unique_ptr<awDictionary, ReleaseDictionary>;

// The whole tree as text, one "path=value" line per leaf in key order; nested dictionaries
// appear as their paths, so two trees compare equal exactly when every key and value does.
inline std::string flatten(const awDictionary* d, const std::string& prefix = {})
{
    std::string out;
    awDictionary::Enumerator e = d->enumerator();
    awString::IString key;
    awValue* value = nullptr;
    while (e.next(key, value)) {
        const std::string path = prefix + key.asUTF8();
        if (auto* nested = dynamic_cast<awDictionary*>(value))
            out += path + "/\n" + flatten(nested, path + "/");
        else
            out += path + "=" + (value ? std::string(value->stringValue().asUTF8()) : "<null>") + "\n";
    }
    return out;
}
