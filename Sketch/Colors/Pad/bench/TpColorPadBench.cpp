// The colour pad's cost per pen step: a drag step on the puck (the split disc and the pad's
// composite of it) and a drag step in the palette's diamond (the palette's composite with its two
// marks), at view scales 1 and 2, with pictures of the shipped sizes (95 and 135 points). With
// the second argument 1 the viewer only marks the damaged area, as the window's canvas does (it
// draws at its next frame), so that the step is the pad's own work; 0 includes the memory
// viewer's synchronous repaint of the damaged area.

#include "TpColorPad.h"
#include "TpEngineTimers.h"
#include "TpHUD.h"
#include "TpHostCallbacks.h"
#include "TpLSVBase.h"
#include "TpMemoryCanvasView.h"
#include "TpMemoryZazevaDeroController.h"

#include "PaintManager.h"
#include "awResourceManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {
double s_benchNow = 0.0;
double benchNow() { return s_benchNow; }

// Every picture opaque, at its shipped size times the resolution's scale.
class BenchPictures final : public awResourceManager {
public:
    aw::Reference<ilSPMemoryImg> loadImage(const awString::IString& name) override
    {
        const std::string n = name.asUTF8();
        const int s = mode() == eHighResolution ? 2 : 1;
        int w = 95, h = 95;
        if (n.rfind("color_palette", 0) == 0)
            w = h = 135;
        if (n.find("picker") != std::string::npos)
            w = 20, h = 12;
        if (n.find("indicator.png") != std::string::npos)
            w = h = 8;
        aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(w * s, h * s, 1, 4), ilUChar, ilInterleaved));
        const std::uint32_t grey = 0xC0808080u;
        (void)image->fillTile3D_(0, 0, w * s, h * s, &grey);
        return image;
    }
    awString::IString loadText(const awString::IString&) override { return {}; }
    awString::IString localizedString(const awString::IString& key) override { return key; }
    awString::IString localizedStringWithDefaultValue(const awString::IString& key, const awString::IString&) override
    {
        return key;
    }
    awString::IString localizedStringFromTable(const awString::IString& key, const awString::IString&) override
    {
        return key;
    }
    awString::IString localizedStringFromTableWithDefaultValue(const awString::IString& key, const awString::IString&,
                                                               const awString::IString&) override
    {
        return key;
    }
    awString::IString pathForResource(const awString::IString&, const awString::IString&, const awString::IString&) override
    {
        return {};
    }
};

// A heads-up display that shows nothing (its own cost is the canvas's).
class QuietHUD final : public TpHUD {
public:
    void show(const awString::IString&) override {}
    void hide() override {}
};

// A memory canvas at the scale with the pad on it, shown.
struct PadBench {
    PadBench(float scale, bool marksOnly)
    {
        awResourceManager::installPlatformManager(&pictures);
        awResourceManager::makeMeTheOne();
        TpHUD::sInstall(&hud);
        PntCallBackInitialize();
        PaintCore.InitPaintManager();
        TpEngineTimers::sInstallTimeSource(&benchNow);
        view = std::make_unique<TpMemoryCanvasView>(800, 600, scale);
        ok = view->createCanvas();
        controller = std::make_unique<TpMemoryZazevaDeroController>();
        ok = ok && controller->init(view.get());
        view->setController(controller.get());
        view->setSize(800, 600);
        pad = TpColorPad::instance();
        pad->compressor().setCompress(false);
        pad->setColorPadListener(nullptr); // no recorded colour actions
        pad->init();
        if (!pad->visible())
            pad->toggle();
        pad->layout(TpView::Position(200, 200));
        if (marksOnly && ok)
            controller->getLayerStackViewer()->BlockRedraw(true);
        pad->setColor(PaintColor{0.6f, 0.3f, 0.2f, 1.0f});
    }
    ~PadBench()
    {
        TpColorPad::sDestroyInstance();
        controller.reset();
        view.reset();
        PaintCore.StopTimers();
        TpEngineTimers::sTable().clear();
        TpEngineTimers::sInstallTimeSource(nullptr);
        TpHUD::sInstall(nullptr);
        awResourceManager::installPlatformManager(nullptr);
        awResourceManager::_theOne = nullptr;
    }
    static TpPenEvent pen(int x, int y) { return TpPenEvent(float(x), float(y), 1.0f, 0, TpPenEvent::eDeviceTablet, 1.0f); }

    BenchPictures pictures;
    QuietHUD hud;
    std::unique_ptr<TpMemoryCanvasView> view;
    std::unique_ptr<TpMemoryZazevaDeroController> controller;
    TpColorPad* pad = nullptr;
    bool ok = false;
};

void BM_PuckDragStep(benchmark::State& state)
{
    PadBench bench(static_cast<float>(state.range(0)), state.range(1) != 0);
    if (!bench.ok) {
        state.SkipWithError("no canvas");
        return;
    }
    TpColorIndicator* puck = bench.pad->puck();
    const int x = puck->getPos().x + 47, y = puck->getPos().y + 47;
    (void)puck->OnPenDown(PadBench::pen(x, y));
    (void)puck->OnPenDrag(PadBench::pen(x, y + 40)); // past the slop: adjusting
    int step = 0;
    for (auto _ : state) {
        (void)puck->OnPenDrag(PadBench::pen(x, y + 40 + ((step++ & 1) ? 3 : -3)));
    }
    (void)puck->OnPenUp(PadBench::pen(x, y));
}
BENCHMARK(BM_PuckDragStep)->ArgsProduct({{1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);

void BM_DiamondDragStep(benchmark::State& state)
{
    PadBench bench(static_cast<float>(state.range(0)), state.range(1) != 0);
    if (!bench.ok) {
        state.SkipWithError("no canvas");
        return;
    }
    bench.pad->onClick(bench.pad->puck());
    TpColorPalette* palette = bench.pad->palette();
    const int cx = palette->getPos().x + palette->centre().x, cy = palette->getPos().y + palette->centre().y;
    (void)palette->OnPenDown(PadBench::pen(cx, cy));
    int step = 0;
    for (auto _ : state) {
        const int d = (step++ % 20) - 10;
        (void)palette->OnPenDrag(PadBench::pen(cx + d, cy - d / 2));
    }
    (void)palette->OnPenUp(PadBench::pen(cx, cy));
}
BENCHMARK(BM_DiamondDragStep)->ArgsProduct({{1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);
} // namespace
