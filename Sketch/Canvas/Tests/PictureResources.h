#pragma once
// A resource manager for tests and benchmarks that has pictures only: texts are empty, strings
// answer their keys and there are no paths. Subclasses say which pictures exist.

#include "awResourceManager.h"

class PictureResources : public awResourceManager {
public:
    awString::IString loadText(const awString::IString&) override { return {}; }
    awString::IString localizedString(const awString::IString& key) override { return key; }
    awString::IString localizedStringWithDefaultValue(const awString::IString& key, const awString::IString&) override
    {
        return key;
    }
    awString::IString localizedStringFromTable(const awString::IString& key, const awString::IString&) override
    {
        return key;
    }
    awString::IString localizedStringFromTableWithDefaultValue(const awString::IString& key, const awString::IString&,
                                                               const awString::IString&) override
    {
        return key;
    }
    awString::IString pathForResource(const awString::IString&, const awString::IString&,
                                      const awString::IString&) override
    {
        return {};
    }
};
