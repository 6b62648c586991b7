#pragma once
// The product descriptor: name, version and the folder of its user data below the user's data
// folder. One object for the process (currentVersion()), the product's own TpAppVersionPro.
// The providers of stock brush sets, lagoon menus, marker-colour layouts and features join this
// descriptor with the libraries that define them.

#include "awStringIString.h"

class TpAppVersion {
public:
    virtual ~TpAppVersion() = default;
    virtual awString::IString productName() const = 0;
    virtual awString::IString productVersion() const = 0;
    virtual awString::IString productNameForPrefPath() const = 0;
    // Company, product and version joined by the path separator: "Varnholt/Velloquine Pro/6.0".
    virtual awString::IString preferencePath() const = 0;

    // Made on the first call; the same object afterwards, until the process ends.
    static TpAppVersion* currentVersion();
};

class TpAppVersionPro : public TpAppVersion {
public:
    awString::IString productName() const override { return L"Velloquine Pro"; }
    awString::IString productVersion() const override { return L"6.0"; }
    awString::IString productNameForPrefPath() const override { return L"Velloquine Pro"; }
    awString::IString preferencePath() const override;
};
