// The marker colour library picture: a full rebuild (what the window does after a pick, a tab, a
// group or a drag) at scale 1 and 2, a hover (roll-over change and recomposition), and swatch
// tinting in megapixels a second beside pixman's OVER_REVERSE of a solid through an a8 mask of
// the same size. The shipped catalogue and the generated pictures, in a folder of their own.

#include "TpFerloLibraryController.h"
#include "TpFerloLibraryImage.h"
#include "TpFerloPresets.h"
#include "TpMarkerPictures.h"

#include "TpBrushIconOverlay.h"
#include "TpBrushSet.h"
#include "awBenchAllocations.h"
#include "awFolderResourceManager.h"

#include <benchmark/benchmark.h>

#if VQ_HAVE_PIXMAN
#include <pixman.h>
#endif

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// The catalogue and the pictures in a temporary folder, the store built, a colour selected.
class LibraryBenchWorld {
public:
    LibraryBenchWorld()
    {
        m_folder = std::filesystem::temp_directory_path() / ("vq-marker-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        for (const char* name : {"FerloColors.xml", "FerloColorGroups_Pro.xml"})
            std::filesystem::copy_file(std::filesystem::path(VQ_RESOURCES_DIR) / name, m_folder / name,
                                       std::filesystem::copy_options::overwrite_existing);
        (void)TpMarkerPictures::writeAll(awString::IString(m_folder.c_str(), awString::eUTF8));
        m_resources = std::make_unique<awFolderResourceManager>(awString::IString(m_folder.c_str(), awString::eUTF8));
        awResourceManager::_theOne = m_resources.get();
        TpFerloPresets& store = TpFerloPresets::theOne();
        TpFerloGroup* tab = store.getCurrentTabGroup();
        if (TpFerloGroup* group = tab ? tab->getSelectedColorGroup() : nullptr)
            if (!group->GetPresets().empty())
                store.selectPreset(group->GetPresets()[2 % group->GetPresets().size()], false);
    }
    ~LibraryBenchWorld()
    {
        TpFerloLibraryController::sDestroy();
        TpFerloPresets::sDestroy();
        awResourceManager::_theOne = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

private:
    std::filesystem::path m_folder;
    std::unique_ptr<awFolderResourceManager> m_resources;
};

LibraryBenchWorld& world()
{
    static LibraryBenchWorld built;
    return built;
}

std::unique_ptr<TpFerloLibraryImage> builtLibrary(int scale, aw::Reference<ilSPMemoryImg>& target)
{
    world();
    auto image = std::make_unique<TpFerloLibraryImage>(TpFerloLibraryController::instance(), scale);
    image->InitFerloLibrary();
    target = TpBrushTablet::newImage(image->imageWidth(), image->visibleImageHeight());
    image->SetImage(target.get());
    image->refresh();
    image->ForceUpdate(scale);
    return image;
}

// What the window does for a rebuild: the parts refilled from the store and laid out, a new
// image of the new size, the composite drawn.
void BM_LibraryRebuild(benchmark::State& state)
{
    const int scale = static_cast<int>(state.range(0));
    aw::Reference<ilSPMemoryImg> target;
    std::unique_ptr<TpFerloLibraryImage> image = builtLibrary(scale, target);
    const long before = awBench::allocationCount();
    for (auto _ : state) {
        image->reset(false);
        target = TpBrushTablet::newImage(image->imageWidth(), image->visibleImageHeight());
        image->SetImage(target.get());
        image->refresh();
        image->ForceUpdate(scale);
        benchmark::DoNotOptimize(image->GetImage().get());
    }
    state.SetItemsProcessed(state.iterations());
    if (awBench::kCountsAllocations)
        state.counters["allocs/rebuild"] =
            static_cast<double>(awBench::allocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LibraryRebuild)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The store built from a catalogue of range(0) colour groups under one tab, each of two colours
// with complementary colours (a hostile catalogue: the shipped one has a few hundred groups).
// Building it was quadratic in the groups; it must grow about linearly.
static void BM_StoreFromManyGroups(benchmark::State& state)
{
    const int groups = static_cast<int>(state.range(0));
    std::wstring colors = L"<c>", list = L"<g>";
    for (int i = 0; i < groups; ++i) {
        const std::wstring a = L"A" + std::to_wstring(i), b = L"B" + std::to_wstring(i);
        colors += L"<Color Number=\"" + a + L"\" R=\"1\"><Complementary>" + b + L"</Complementary></Color>";
        colors += L"<Color Number=\"" + b + L"\" G=\"2\"><Complementary>" + a + L"</Complementary></Color>";
        list += L"<ColorGroup Name=\"G" + std::to_wstring(i) + L"\" Category=\"Illustration\"><Color>" + a +
                L"</Color><Color>" + b + L"</Color></ColorGroup>";
    }
    colors += L"</c>";
    list += L"</g>";
    const awString::IString colorsText(colors.c_str()), groupsText(list.c_str());
    for (auto _ : state) {
        TpFerloPresets& store = TpFerloPresets::sBuildFrom(colorsText, groupsText);
        benchmark::DoNotOptimize(&store);
        TpFerloPresets::sDestroy();
    }
    state.SetItemsProcessed(state.iterations() * groups);
}
BENCHMARK(BM_StoreFromManyGroups)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The pointer moving from one swatch to the next: the roll-over changes and the picture is
// composed again for the window.
void BM_HoverUpdate(benchmark::State& state)
{
    const int scale = static_cast<int>(state.range(0));
    aw::Reference<ilSPMemoryImg> target;
    std::unique_ptr<TpFerloLibraryImage> image = builtLibrary(scale, target);
    TpBrushSet* swatches = image->standardGroup()->brushSet();
    TpBrushIconOverlay* a = swatches->getBrushByIndex(0);
    TpBrushIconOverlay* b = swatches->getBrushByIndex(1);
    if (a == nullptr || b == nullptr) {
        state.SkipWithError("no swatches");
        return;
    }
    bool first = true;
    for (auto _ : state) {
        TpBrushIconOverlay* over = first ? a : b;
        first = !first;
        if (image->SetRollOverMenu(image->getHotSpot(over->x() + 16, over->y() + 16)))
            image->ForceUpdate(scale);
        benchmark::DoNotOptimize(image->GetImage().get());
    }
}
BENCHMARK(BM_HoverUpdate)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A 64 x 64 swatch (the "@2x" size): an opaque rounded mask, a picture clear inside its frame.
struct SwatchPair {
    aw::Reference<ilSPMemoryImg> mask, picture;
};

SwatchPair swatchPair()
{
    SwatchPair pair;
    pair.mask = TpBrushTablet::newImage(64, 64);
    pair.picture = TpBrushTablet::newImage(64, 64);
    auto* m = static_cast<std::uint32_t*>(pair.mask->getDataPtr());
    auto* p = static_cast<std::uint32_t*>(pair.picture->getDataPtr());
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= 4 && x < 60 && y >= 4 && y < 60;
            m[y * 64 + x] = inside ? 0xFFFFFFFFu : 0u;
            const bool frame = inside && (x < 6 || x >= 58 || y < 6 || y >= 58);
            p[y * 64 + x] = frame ? 0xFF969696u : 0u;
        }
    return pair;
}

void BM_BlendSolidColor64(benchmark::State& state)
{
    SwatchPair pair = swatchPair();
    TpFerloImageIconGenerator tinter(pair.mask.get(), pair.picture.get(), nullptr, nullptr, 2);
    aw::Reference<ilSPMemoryImg> work = TpBrushTablet::newImage(64, 64);
    for (auto _ : state) {
        std::memcpy(work->getDataPtr(), pair.picture->getDataPtr(), 64u * 64u * 4u);
        tinter.blendSolidColor(0xFF3366CCu, work.get());
        benchmark::DoNotOptimize(work->getDataPtr());
    }
    state.SetItemsProcessed(state.iterations() * 64 * 64);
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 64 * 64 / 1e6,
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlendSolidColor64);

#if VQ_HAVE_PIXMAN
// The same work in pixman: the colour laid under the picture through an a8 mask.
void BM_PixmanOverReverseSolidA8_64(benchmark::State& state)
{
    SwatchPair pair = swatchPair();
    std::vector<std::uint8_t> maskBytes(64 * 64);
    const auto* m = static_cast<const std::uint32_t*>(pair.mask->getDataPtr());
    for (int i = 0; i < 64 * 64; ++i)
        maskBytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(m[i] >> 24);
    std::vector<std::uint32_t> pixels(64 * 64);
    pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, 64, 64, reinterpret_cast<std::uint32_t*>(maskBytes.data()), 64);
    pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8b8g8r8, 64, 64, pixels.data(), 64 * 4);
    const pixman_color_t colour{0x3333, 0x6666, 0xCCCC, 0xFFFF};
    pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
    for (auto _ : state) {
        std::memcpy(pixels.data(), pair.picture->getDataPtr(), 64u * 64u * 4u);
        pixman_image_composite32(PIXMAN_OP_OVER_REVERSE, solid, mask, target, 0, 0, 0, 0, 0, 0, 64, 64);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * 64 * 64);
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 64 * 64 / 1e6,
                                                benchmark::Counter::kIsRate);
    pixman_image_unref(solid);
    pixman_image_unref(target);
    pixman_image_unref(mask);
}
BENCHMARK(BM_PixmanOverReverseSolidA8_64);
#endif

} // namespace
