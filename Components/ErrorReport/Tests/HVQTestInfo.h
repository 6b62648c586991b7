#pragma once
// The information source of the tests' crash reports: the product as the application names it,
// the sender looked for in binFolder, the counter file in dataFolder, reports turned off by
// $QVX_TURN_OFF_HVQ as the application reads it. Keeps copies of both paths.

#include "awHVQIHVQInfo.h"

#include <cstdlib>
#include <string>
#include <utility>

class HVQTestInfo final : public awHVQ::IHVQInfo {
public:
    HVQTestInfo(std::string binFolder, std::string dataFolder) : m_bin(std::move(binFolder)), m_data(std::move(dataFolder)) {}
    awString::IString getProductName() const override { return L"Velloquine Pro"; }
    awString::IString getBinPath() const override { return awString::IString(m_bin.c_str(), awString::eUTF8); }
    awString::IString getConfigurePath() const override { return awString::IString(m_data.c_str(), awString::eUTF8); }
    bool ingoreSendReport() const override { return std::getenv("QVX_TURN_OFF_HVQ") != nullptr; }
    awString::IString getBuildVersion() const override { return L"A101-431101"; }
    awString::IString getRegistryVersion() const override { return L"6.0"; }
    awString::IString getRegistryPath() const override { return {}; }
    awString::IString getResourcePath() const override { return {}; }
    awString::IString getAppIconPath() const override { return {}; }
    int getAppIconID() const override { return 0; }
    int getLocaleID() const override { return 1033; }

private:
    std::string m_bin;
    std::string m_data;
};
