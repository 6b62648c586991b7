/*
 * Lets pane tests run without real picture files or a real main window: pictures are made in
 * memory and logged, windows are realized through a recording factory, and mouse events are built
 * from a pane point and a screen point. The resource manager installs itself globally for its
 * lifetime, so it has to exist before code that loads pictures or reads the resolution mode. The
 * test pane builds its rows in the constructor, takes in the close button on init and then lays
 * itself out.
 */
#include "TpPaneTestSupport.h"

#include "awUIToolkitImpl.h"
#include "ilSPMemoryImg.h"

#include <algorithm>
#include <cstring>

TpRecordingResources::TpRecordingResources()
{
    awResourceManager::installPlatformManager(this);
    awResourceManager::makeMeTheOne();
}

TpRecordingResources::~TpRecordingResources()
{
    // Both global pointers are cleared, since either would otherwise still point at this destroyed
    // object.
    awResourceManager::installPlatformManager(nullptr);
    awResourceManager::_theOne = nullptr;
}

std::uint32_t TpRecordingResources::pixelOf(const std::string& name)
{
    // A 32-bit FNV-1a hash gives the same name the same colour in every run. The cast to unsigned
    // char keeps bytes above 127 from being sign-extended.
    std::uint32_t hash = 2166136261u;
    for (char c : name)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return (hash & 0x00FFFFFFu) | 0xFF000000u;
}

aw::Reference<ilSPMemoryImg> TpRecordingResources::loadImage(const awString::IString& name)
{
    awString::IString asked = name;
    updateImageName(mode(), asked);
    const std::string key = asked.asUTF8();
    // Logged before the missing check, so a failed request is counted too.
    loaded.push_back(key);
    if (missing.count(key))
        return {};
    auto size = sizes.count(key) ? sizes[key] : std::pair<int, int>(4, 4);
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(size.first, size.second, 1, 4), ilUChar, ilInterleaved));
    auto* px = static_cast<std::uint32_t*>(image->getDataPtr());
    std::fill(px, px + size.first * size.second, pixelOf(key));
    return image;
}

awString::IString TpRecordingResources::localizedString(const awString::IString& key)
{
    return key == awString::IString(L"Close") ? awString::IString(L"Schliessen") : key;
}

int TpRecordingResources::timesLoaded(const std::string& name) const
{
    return static_cast<int>(std::count(loaded.begin(), loaded.end(), name));
}

TestPane::TestPane()
{
    // Items go in a column built top-down; the title row is the top one.
    rootLayout()->setPlacementKind(awUI::WindowLayout::eVertical);
    title = static_cast<awUI::WindowLayout*>(
        rootLayout()->insertItemFront(new awUI::WindowLayout("Test.title", awUI::WindowLayout::eHorizontal)));
    grip = title->addItem(new awUI::WindowLayoutItem("Test.grip"));
    grip->setSize(60, 13);
    // Below the title: a body with nothing to point at.
    rootLayout()->insertItemFront(new awUI::WindowLayoutItem("Test.body"))->setSize(80, 40);
}

void TestPane::onInit()
{
    ++inits;
    TpPane::onInit();
    // With only the grip in the title the count is 1; a second init finds 2 and does not add the
    // button again.
    if (closeButton() && title->numItems() == 1)
        title->addItem(closeButton());
    layOut();
}

void TestPane::layOut()
{
    // Items keep their sizes and lose only their positions; the title row also forgets its size,
    // so it can grow around an added item.
    for (int i = 0; i < rootLayout()->numItems(); ++i)
        rootLayout()->itemAt(i)->setPosUninited();
    for (int i = 0; i < title->numItems(); ++i)
        title->itemAt(i)->setPosUninited();
    title->setSizeUninited();
    const awUI::Rectangle frame = getFrame();
    rootLayout()->calcAndUpdateLayoutRect();
    // The root keeps the window's screen origin.
    awUI::Rectangle laidOut = getFrame();
    rootLayout()->setFrame(awUI::Rectangle(frame.getOrigin(), laidOut.getSize()));
}

PaneWorld::PaneWorld()
{
    factory.setFakeMainWindowTarget(&main);
    main.setFrame(awUI::Rectangle(0, 0, 1000, 800));
}

PaneWorld::~PaneWorld()
{
    for (awUI::ToolkitWindowImpl* impl : impls)
        delete impl;
}

void PaneWorld::keepImpl(awUI::Window& window)
{
    // Nothing is kept before the window is realized, and a repeated implementation is skipped
    // because the destructor would delete it twice.
    if (window.getToolkitImpl() &&
        std::find(impls.begin(), impls.end(), window.getToolkitImpl()) == impls.end())
        impls.push_back(window.getToolkitImpl());
}

void PaneWorld::realize(TpPane& pane)
{
    pane.realizeWindow();
    keepImpl(pane);
}

awUI::MouseEvent press(awLinear::Point2 local, awLinear::Point2 screen, awUI::MouseEvent::Button button, int clicks)
{
    return awUI::MouseEvent(local, local, screen, button, button, clicks, 0);
}

awUI::MouseEvent drag(awLinear::Point2 local, awLinear::Point2 screen, int held)
{
    return awUI::MouseEvent(local, local, screen, awUI::MouseEvent::eNone, held, 0, 0);
}

awUI::MouseEvent release(awLinear::Point2 local, awLinear::Point2 screen, awUI::MouseEvent::Button button)
{
    return awUI::MouseEvent(local, local, screen, button, 0, 1, 0);
}

awUI::MouseEvent move(awLinear::Point2 local, awLinear::Point2 screen)
{
    return awUI::MouseEvent(local, local, screen, awUI::MouseEvent::eNone, 0, 0, 0);
}
