/*
 * Turns the callbacks of a tool into lines of text that a test can compare as one vector. The
 * tools hold a reference to a ToolCallLog owned by the test, so the log must outlive them, and
 * tools sharing one log show the order of calls between them. Queries answer from fields or
 * constants and leave no line, and neither do the undo and redo callbacks of the transform and
 * warp tools. A line keeps the spelling of its callback, onDown or OnDown, which differs between
 * the roles.
 */
#pragma once
// Tools that log every call they get ("onDown 10 20", "performScroll 1 2 0.5"), for the tests of
// the actions that drive them. Points are logged as received (screen coordinates).

#include "FakeToolLink.h"
#include "TpToolLink.h"

#include <cstdio>
#include <string>
#include <vector>

struct ToolCallLog {
    std::vector<std::string> calls;
    void add(const char* what) { calls.emplace_back(what); }
    // %g drops trailing zeros and keeps six significant digits: 10 and 20.5 give "onDown 10 20.5",
    // while 1234567 becomes 1.23457e+06, so expected texts must be written in that form. A text
    // longer than 95 characters is cut.
    void add(const char* what, float x, float y)
    {
        char text[96];
        std::snprintf(text, sizeof text, "%s %g %g", what, x, y);
        calls.emplace_back(text);
    }
};

// Clear, copy, deep copy and cut carry the tool id, as in "onClear by 2", so a test with two
// selection tools on one log can tell which of them acted. The other callbacks log no id.
class LoggingSelectionTool final : public NullSelectTool {
public:
    LoggingSelectionTool(int id, ToolCallLog& log, bool region = false)
        : NullSelectTool(id), regionSelected(region), m_log(log)
    {
    }
    bool isRegionSelected() override { return regionSelected; }
    void onClear() override { m_log.add(tagged("onClear").c_str()); }
    void onCopy() override { m_log.add(tagged("onCopy").c_str()); }
    void onDeepCopy() override { m_log.add(tagged("onDeepCopy").c_str()); }
    void onCut() override { m_log.add(tagged("onCut").c_str()); }
    void onPaste() override { m_log.add("onPaste"); }
    void onSelectAll() override { m_log.add("onSelectAll"); }
    void onCrop() override { m_log.add("onCrop"); }
    // A null image shows in the log as the line without the word image.
    void performPaste(ilSPMemoryImg* image) override { m_log.add(image ? "performPaste image" : "performPaste"); }
    void performSelectAll() override { m_log.add("performSelectAll"); }
    void performCrop() override { m_log.add("performCrop"); }
    void onStart() override { m_log.add("onStart"); }
    void onEnd() override { m_log.add("onEnd"); }
    void onDown(float x, float y) override { m_log.add("onDown", x, y); }
    void onDrag(float x, float y) override { m_log.add("onDrag", x, y); }
    void onUp(float x, float y) override { m_log.add("onUp", x, y); }
    // The name is appended to a std::string, so it must not be null.
    void newUndoOp(const char* name) override { m_log.add((std::string("newUndoOp ") + name).c_str()); }
    void finishUndoOp() override { m_log.add("finishUndoOp"); }
    bool isTransformMode() override { return transformMode; }
    void performBakeDown() override { m_log.add("performBakeDown"); }
    void performEndUpdation() override { m_log.add("performEndUpdation"); }

    bool regionSelected;
    bool transformMode = false;

private:
    std::string tagged(const char* what) const { return std::string(what) + " by " + std::to_string(getToolName()); }
    ToolCallLog& m_log;
};

class LoggingPanZoomTool final : public TpPanZoomRole {
public:
    explicit LoggingPanZoomTool(ToolCallLog& log) : m_log(log) {}
    int getToolName() const override { return eToolPanZoom; }
    void OnBegin(TpPanZoomAction*) override { m_log.add("OnBegin"); }
    void OnDown(float x, float y) override { m_log.add("OnDown", x, y); }
    void OnDrag(float x, float y) override { m_log.add("OnDrag", x, y); }
    void OnUp(float x, float y) override { m_log.add("OnUp", x, y); }
    void OnFinish() override { m_log.add("OnFinish"); }

private:
    ToolCallLog& m_log;
};

class LoggingTransformTool final : public TpTransformLayerRole {
public:
    explicit LoggingTransformTool(ToolCallLog& log) : m_log(log) {}
    int getToolName() const override { return eToolTransformLayer; }
    void onRedo(const TpTransformLayerCommand&) override {}
    void onUndo(const TpTransformLayerCommand&) override {}
    void updateTextLayerOffset(int) override {}
    void onStart(TpTransformLayerAction*) override { m_log.add("onStart"); }
    void onDown(float x, float y) override { m_log.add("onDown", x, y); }
    void onDrag(float x, float y) override { m_log.add("onDrag", x, y); }
    void onUp(float x, float y) override { m_log.add("onUp", x, y); }
    void onFinish() override { m_log.add("onFinish"); }

private:
    ToolCallLog& m_log;
};

class LoggingWarpTool final : public TpWarpRole {
public:
    explicit LoggingWarpTool(ToolCallLog& log) : m_log(log) {}
    int getToolName() const override { return eToolWarp; }
    void onRedo(const TpWarpCommand&) override {}
    void onUndo(const TpWarpCommand&) override {}
    void onStart(TpWarpAction*) override { m_log.add("onStart"); }
    void onDown(float x, float y) override { m_log.add("onDown", x, y); }
    void onDrag(float x, float y) override { m_log.add("onDrag", x, y); }
    void onUp(float x, float y) override { m_log.add("onUp", x, y); }
    void onFinish() override { m_log.add("onFinish"); }
    // Code driven with this tool gets no engine and has to cope with null.
    TpWarpEngineRole* getWarpEngine() override { return nullptr; }

private:
    ToolCallLog& m_log;
};

// OnStart carries a point here, so its line has coordinates where the start lines of the other
// tools have none.
class LoggingBrushResizeTool final : public TpBrushResizeRole {
public:
    explicit LoggingBrushResizeTool(ToolCallLog& log) : m_log(log) {}
    int getToolName() const override { return eToolBrushResize; }
    void OnStart(float x, float y) override { m_log.add("OnStart", x, y); }
    void OnDown(float x, float y) override { m_log.add("OnDown", x, y); }
    void OnDrag(float x, float y) override { m_log.add("OnDrag", x, y); }
    void OnUp(float x, float y) override { m_log.add("OnUp", x, y); }

private:
    ToolCallLog& m_log;
};

class LoggingScrollTool final : public TpScrollRole {
public:
    explicit LoggingScrollTool(ToolCallLog& log) : m_log(log) {}
    int getToolName() const override { return eToolScroll; }
    void performScroll(int orientation, int hitPart, float position) override
    {
        char text[96];
        std::snprintf(text, sizeof text, "performScroll %d %d %g", orientation, hitPart, position);
        // Appended directly because add formats two floats and nothing else. The line is in the
        // log before onScroll runs, so the hook finds its own call recorded.
        m_log.calls.emplace_back(text);
        if (onScroll)
            onScroll();
    }
    // A plain function pointer, so a lambda fits only if it captures nothing; the hook must reach
    // its state through statics or globals. Null means no hook.
    void (*onScroll)() = nullptr;

private:
    ToolCallLog& m_log;
};
