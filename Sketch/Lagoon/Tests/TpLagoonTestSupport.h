#pragma once
// Shared set-up of the command-table, menu and dispatch tests: a fresh command table over a
// scripted list of custom brushes, and a sandbox service that answers "available".

#include "TpMMControls.h"
#include "TpSandboxService.h"

#include <cstdint>
#include <map>

class SandboxedService final : public TpSandboxService {
public:
    bool isSandboxServiceSupported() override { return true; }
};

// Each test starts with unbuilt tables, no sandbox and no custom brushes; the brushes the test
// puts in customBrushes are what the brush library reports.
class CommandTableTestBase {
public:
    CommandTableTestBase();
    ~CommandTableTestBase();

    // Adds a custom brush with the id; its name is "Brush <id>", its icons "b<id>.png" and
    // "b<id>_over.png".
    void addCustomBrush(std::uint32_t id);
    void useSandbox();

    std::map<std::uint32_t, TpMMControls::CustomBrushMMData> customBrushes;
    SandboxedService sandbox;
};
