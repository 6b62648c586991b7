#pragma once
// A fake tool manager for the tests of the commands: tools are registered by id (not owned) and
// every call is counted. ScopedFakeToolLink installs one for a test and removes it after.

#include "TpToolLink.h"

#include <map>
#include <vector>

class FakeToolLink final : public TpToolLink {
public:
    void addTool(TpToolRole* tool) { m_tools[tool->getToolName()] = tool; }
    TpToolRole* getTool(int id) override
    {
        auto it = m_tools.find(id);
        return it != m_tools.end() ? it->second : nullptr;
    }
    void exitProblemModes(bool) override { ++exitProblemModesCalls; }
    void putDownForSave() override { ++putDownForSaveCalls; }
    void onUndo() override { ++undoCalls; }
    void onRedo() override { ++redoCalls; }
    void onCurrentLayerChanged() override { ++currentLayerChangedCalls; }
    int momentaryToolId() override { return momentaryTool; }
    bool isToolActive(int id) override { return id == activeTool; }
    bool lineShapeToolIsExecuting() override { return shapeExecuting; }
    void refreshToolCursor(int id) override { cursorRefreshes.push_back(id); }
    void makeToolCurrent(int id) override { madeCurrent.push_back(id); }

    int momentaryTool = -1; // the id of the tool a held key made current, -1 for none
    int activeTool = -1;    // the id of the current tool, -1 for none
    bool shapeExecuting = false;
    int exitProblemModesCalls = 0;
    int putDownForSaveCalls = 0;
    int undoCalls = 0;
    int redoCalls = 0;
    int currentLayerChangedCalls = 0;
    std::vector<int> cursorRefreshes; // the ids asked to show their cursor again
    std::vector<int> madeCurrent;     // the ids the menus made current

private:
    std::map<int, TpToolRole*> m_tools;
};

class FakeSymmetryTool final : public TpSymmetryRole {
public:
    int getToolName() const override { return eToolSymmetry; }
    bool init() override { return initialized = true; }
    bool isInitialized() const override { return initialized; }
    void updateSymmetry(bool) override { ++updates; }
    bool initialized = false;
    int updates = 0;
};

// A selection tool with the id that selects nothing and does nothing: the base of the tests'
// selection tools, which override only the calls they watch.
class NullSelectTool : public TpSelectRole {
public:
    explicit NullSelectTool(int id) : m_id(id) {}
    int getToolName() const override { return m_id; }
    bool isRegionSelected() override { return false; }
    void onClear() override {}
    void onCopy() override {}
    void onDeepCopy() override {}
    void onCut() override {}
    void onPaste() override {}
    void onSelectAll() override {}
    void onCrop() override {}
    void performPaste(ilSPMemoryImg*) override {}
    void performSelectAll() override {}
    void performCrop() override {}
    void setSelMaskImg(ilSmartImage*) override {}
    void setOrigLayerImg(ilSmartImage*) override {}
    TpSelectState* getSelectState() override { return nullptr; }
    void setSelectState(TpSelectState*) override {}
    void getXForm(TpXFormMatrix&, TpXFormMatrix&) override {}
    void setXForm(TpXFormMatrix&, TpXFormMatrix&) override {}
    void updateProxyImage(TpXFormMatrix&) override {}

private:
    int m_id;
};

class ScopedFakeToolLink {
public:
    ScopedFakeToolLink() { TpToolLink::sInstall(&link); }
    ~ScopedFakeToolLink() { TpToolLink::sInstall(nullptr); }
    ScopedFakeToolLink(const ScopedFakeToolLink&) = delete;
    ScopedFakeToolLink& operator=(const ScopedFakeToolLink&) = delete;
    FakeToolLink link;
};
