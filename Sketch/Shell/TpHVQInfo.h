#pragma once
// What the error-report client is told about the application: the product's name and version,
// the program's folder (the report sender lies beside it), the user data folder that holds the
// counter file, and whether reports are turned off ($QVX_TURN_OFF_HVQ set, to any value). Asked
// once, while the client is initialised on the main thread; needs the version manager installed.

#include "awHVQIHVQInfo.h"

class TpHVQInfo final : public awHVQ::IHVQInfo {
public:
    awString::IString getProductName() const override;
    awString::IString getBinPath() const override;
    // The product's folder in the user data folder, made when missing; empty when there is none.
    awString::IString getConfigurePath() const override;
    bool ingoreSendReport() const override;
    awString::IString getBuildVersion() const override;
    awString::IString getRegistryVersion() const override;
    awString::IString getRegistryPath() const override { return {}; }
    awString::IString getResourcePath() const override { return {}; }
    awString::IString getAppIconPath() const override { return {}; }
    int getAppIconID() const override { return 0; }
    int getLocaleID() const override { return 1033; }

    // Crash reporting belongs to the program alone: its main() turns it on before the application
    // object is made, so application objects of test processes neither count nor catch crashes.
    static void enableForThisProcess();
    // The application object's two hooks: initialise the client (before the paint engine is set
    // up) and close the session cleanly (after the shutdown). Both do nothing unless enabled.
    static void startErrorReport();
    static void finishErrorReport();
};
