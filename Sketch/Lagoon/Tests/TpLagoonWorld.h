#pragma once
// A canvas without a window with its lagoon, as the application starts one: the lagoon pictures
// as resources, user data in a temporary folder, a memory canvas view and controller, a tool
// manager whose marking-menu tool logs the commands it is asked to carry out, the panel router
// with the lagoon's part, and createLagoon. No gtest here: the benchmarks use it too.

#include "TpLagoonPictureResources.h"
#include "TpMM.h"
#include "TpSketchLagoon.h"

#include "TpMemoryCanvasView.h"
#include "TpMemoryZazevaDeroController.h"
#include "TpPenEvent.h"

#include "awTestScopedEnv.h"
#include "awTestTempFolder.h"

#include <memory>
#include <vector>

// The marking-menu tool with OnMMCmd logged instead of carried out.
class TpLoggingLagoonMM final : public TpMM {
public:
    using TpMM::TpMM;
    void OnMMCmd(int command) override { commands.push_back(command); }
    std::vector<int> commands;
};

class TpLagoonWorld {
public:
    struct Options {
        int width = 800, height = 600;
        float viewScale = 1.0f;
        bool createLagoon = true;
    };
    TpLagoonWorld() : TpLagoonWorld(Options()) {}
    explicit TpLagoonWorld(const Options& options);
    ~TpLagoonWorld();

    // The lagoon of the controller (null before createLagoon).
    TpSketchLagoon* lagoon() const;
    TpLoggingLagoonMM* menus() const;
    // A pen sample at the view pixel (x, y) of the current view scale.
    TpPenEvent at(float x, float y) const;

    TpLagoonPictureResources resources;
    awTest::TempFolder tmp{"vqLagoon"};
    awTest::ScopedEnv dataHome{"XDG_DATA_HOME", tmp.path().c_str()};
    std::unique_ptr<TpMemoryCanvasView> view;
    std::unique_ptr<TpMemoryZazevaDeroController> controller;
};
