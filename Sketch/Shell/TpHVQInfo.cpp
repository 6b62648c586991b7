/*
 * Answers the error-report client's questions about the program and runs the client's session.
 * enableForThisProcess comes first, then startErrorReport, which hands the client one static info
 * object, and finally finishErrorReport. Two file-local flags carry the state between these calls,
 * so a repeated start or finish returns without touching the client.
 */
#include "TpHVQInfo.h"

#include "TpCommandLine.h"
#include "TpVersionManager.h"
#include "awHVQHVQClient.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

bool s_enabled = false;
bool s_started = false;

} // namespace

awString::IString TpHVQInfo::getProductName() const { return TpVersionManager::_theOne->productName(); }

awString::IString TpHVQInfo::getBinPath() const { return TpVersionManager::programFolder(); }

awString::IString TpHVQInfo::getConfigurePath() const
{
    const TpVersionManager* versions = TpVersionManager::_theOne;
    const awString::IString folder = versions->preferenceFullPath(versions->productPath());
    if (folder.length() == 0)
        return {};
    // Passing an error code makes create_directories report a failure here instead of throwing a
    // filesystem exception.
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(folder.asUTF8()), error);
    // A folder that cannot be made leaves the counters unwritten, which the client tolerates.
    return folder;
}

bool TpHVQInfo::ingoreSendReport() const { return std::getenv("QVX_TURN_OFF_HVQ") != nullptr; }

awString::IString TpHVQInfo::getBuildVersion() const
{
    const TpVersionManager* versions = TpVersionManager::_theOne;
    return versions->cutIdentifier() + L"-" + versions->buildId();
}

awString::IString TpHVQInfo::getRegistryVersion() const { return TpVersionManager::_theOne->productVersion(); }

void TpHVQInfo::enableForThisProcess() { s_enabled = true; }

void TpHVQInfo::startErrorReport()
{
    if (!s_enabled || s_started)
        return;
    static TpHVQInfo s_info; // the client keeps it until the process ends
    awHVQ::HVQClient::getHVQClient()->initialize(&s_info, &TpCommandLine::cleanup);
    s_started = true;
}

void TpHVQInfo::finishErrorReport()
{
    if (!s_started)
        return;
    awHVQ::HVQClient::getHVQClient()->finalize();
    // Cleared so that a second finish does nothing and a later start can initialise the client
    // again.
    s_started = false;
}
