#pragma once
// What the pane tests share: a resource manager that logs every picture asked for (with the
// "@2x" name in high-resolution mode) and answers small solid pictures, a pane with a move grip
// and a list of items, a controller that logs its calls, and mouse events made short.

#include "TpPane.h"
#include "TpPaneController.h"
#include "awResourceManager.h"
#include "awUIEvent.h"
#include "awUIRecordingFactory.h"
#include "awUIWindowLayout.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class TpRecordingResources final : public awResourceManager {
public:
    // Installed as the resource manager until the end.
    TpRecordingResources();
    ~TpRecordingResources() override;

    // A picture of sizes[name] (4 x 4 unless said), every pixel pixelOf(name); null for the
    // names in missing.
    aw::Reference<ilSPMemoryImg> loadImage(const awString::IString& name) override;
    awString::IString loadText(const awString::IString&) override { return {}; }
    // "Close" has a translation, to tell it from the key.
    awString::IString localizedString(const awString::IString& key) override;
    awString::IString localizedStringWithDefaultValue(const awString::IString& key, const awString::IString&) override
    {
        return localizedString(key);
    }
    awString::IString localizedStringFromTable(const awString::IString& key, const awString::IString&) override
    {
        return localizedString(key);
    }
    awString::IString localizedStringFromTableWithDefaultValue(const awString::IString& key, const awString::IString&,
                                                               const awString::IString&) override
    {
        return localizedString(key);
    }
    awString::IString pathForResource(const awString::IString&, const awString::IString&, const awString::IString&) override
    {
        return {};
    }

    // The packed pixel (red low) the picture of name is filled with: opaque, from the name.
    static std::uint32_t pixelOf(const std::string& name);
    int timesLoaded(const std::string& name) const;

    std::vector<std::string> loaded;
    std::map<std::string, std::pair<int, int>> sizes;
    std::set<std::string> missing;
};

// A pane whose root is a column (top to bottom): a title row holding the move grip and the
// close button, then an empty body of 80 x 40 points, then what a test inserts at the front.
class TestPane : public TpPane {
public:
    TestPane();
    bool isMoveGrip(awUI::WindowLayoutItem* item) override { return item && item == grip; }
    int getDefaultDockPos() const override { return dockPos; }
    bool getDefaultPosition(awLinear::Point2& position) const override
    {
        position = defaultPosition;
        return true;
    }
    void onInit() override;
    bool handleMousePress(awUI::MouseEvent& event) override
    {
        ++presses;
        return TpPane::handleMousePress(event);
    }

    // Lays the root out again after items were added (positions from the bottom left).
    void layOut();

    awUI::WindowLayoutItem* grip = nullptr;
    awUI::WindowLayout* title = nullptr;
    int dockPos = 0;
    awLinear::Point2 defaultPosition{100, 200};
    int inits = 0;
    int positions = 0;
    int presses = 0;
    bool positionPane() override
    {
        ++positions;
        return TpPane::positionPane();
    }
};

class TestController final : public TpPaneController {
public:
    explicit TestController(TpPane* pane) : m_pane(pane) {}
    TpPane* pane() override { return m_pane; }
    void onClose() override { ++closes; }
    void storeFrameInfo() override
    {
        if (!m_pane->isPositioningPane())
            stored.push_back(m_pane->getFrame());
    }
    int closes = 0;
    std::vector<awUI::Rectangle> stored;

private:
    TpPane* m_pane;
};

// A document window of 1000 x 800 at the origin, standing for the fake main window, and a
// recording factory. Realized panes' implementations are deleted at the end.
struct PaneWorld {
    PaneWorld();
    ~PaneWorld();
    // Realizes pane and remembers its implementation.
    void realize(TpPane& pane);
    void keepImpl(awUI::Window& window);

    awUI::RecordingFactory factory;
    awUI::FakeMainWindow main;
    std::vector<awUI::ToolkitWindowImpl*> impls;
};

// Events at a pane point (local) with the screen point given.
awUI::MouseEvent press(awLinear::Point2 local, awLinear::Point2 screen, awUI::MouseEvent::Button button = awUI::MouseEvent::eLeft,
                       int clicks = 1);
awUI::MouseEvent drag(awLinear::Point2 local, awLinear::Point2 screen, int held = awUI::MouseEvent::eLeft);
awUI::MouseEvent release(awLinear::Point2 local, awLinear::Point2 screen, awUI::MouseEvent::Button button = awUI::MouseEvent::eLeft);
awUI::MouseEvent move(awLinear::Point2 local, awLinear::Point2 screen = {});
