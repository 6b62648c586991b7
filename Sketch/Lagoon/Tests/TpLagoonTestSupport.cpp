/*
 * Puts the process-wide command table, brush source and sandbox service into a known state before
 * a test and back again after it.
 */
#include "TpLagoonTestSupport.h"

#include <string>

CommandTableTestBase::CommandTableTestBase()
{
    TpSandboxService::install(nullptr);
    TpMMControls::sResetForTest();
    // Captures this, so the destructor has to withdraw it. The map is copied at each request, so
    // brushes added later are seen too.
    TpMMControls::sSetCustomBrushSource([this](std::map<std::uint32_t, TpMMControls::CustomBrushMMData>& out) {
        out = customBrushes;
    });
}

CommandTableTestBase::~CommandTableTestBase()
{
    TpMMControls::sSetCustomBrushSource(nullptr);
    TpMMControls::sResetForTest();
    TpSandboxService::install(nullptr);
}

void CommandTableTestBase::addCustomBrush(std::uint32_t id)
{
    const std::wstring number = std::to_wstring(id);
    TpMMControls::CustomBrushMMData data;
    data.cmdId = id;
    data.name = awString::IString((L"Brush " + number).c_str());
    data.icon = awString::IString((L"b" + number + L".png").c_str());
    data.rolloverIcon = awString::IString((L"b" + number + L"_over.png").c_str());
    customBrushes[id] = data;
}

void CommandTableTestBase::useSandbox() { TpSandboxService::install(&sandbox); }
