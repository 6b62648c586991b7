#pragma once
// What the error-report client asks of the application: names, version, folders and whether a
// report may be sent. The application implements it; the client reads every value once, in
// HVQClient::initialize on the main thread, and never calls it from the crash handler.

#include "awStringIString.h"

namespace awHVQ {

class IHVQInfo {
public:
    virtual ~IHVQInfo() = default;

    // The product's display name.
    virtual awString::IString getProductName() const = 0;
    // The folder holding the application's executable; the report sender lies beside it.
    virtual awString::IString getBinPath() const = 0;
    // The user data folder that holds the counter file; empty when there is none.
    virtual awString::IString getConfigurePath() const = 0;
    virtual awString::IString getBuildID() const { return {}; }
    // True: a crash is counted but no report is sent.
    virtual bool ingoreSendReport() const = 0;
    virtual awString::IString getBuildVersion() const = 0;
    // The product version (the report's build_version).
    virtual awString::IString getRegistryVersion() const = 0;
    virtual awString::IString getRegistryPath() const = 0;
    virtual awString::IString getResourcePath() const = 0;
    virtual awString::IString getAppIconPath() const = 0;
    virtual int getAppIconID() const = 0;
    virtual int getLocaleID() const = 0;
};

} // namespace awHVQ
