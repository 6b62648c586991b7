// The gallery picture: composing the visible part of a grid of 16 thumbnails at scales 1 and 2,
// the first time (every frame drawn and blended) and when nothing changed (the cached image);
// beside it, when the build has pixman, pixman's OVER of the same framed images onto a canvas of
// the same size as the yardstick. The frames are put together from the build-time border pieces.
// And building 50 thumbnails from PNG files.

#include "../Tests/TpLagoonPictureResources.h"

#include "TpGalleryController.h"
#include "TpGalleryIconGenerator.h"
#include "TpGalleryImage.h"
#include "awImageFileManager.h"
#include "awTestTempFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#ifdef VQ_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

// Fills in the controller's overrides with do-nothing answers, so a plain list of image URLs can
// feed a TpGalleryImage without any dialog or view.
class GalleryBenchListing final : public TpGalleryController {
public:
    GalleryBenchListing() : TpGalleryController(nullptr) {}

protected:
    bool doModal(const awString::IString&, bool, TpSaveOptionController*) override { return false; }
    void exitModal(bool) override {}
    bool deleteFromCloud(const awString::IString&) override { return false; }
    void updateView() override {}
    void updateDocumentName(const awString::IString&) override {}
    void enableOK(bool) override {}
    awString::IString generateCloudPath(const awString::IString&) override { return {}; }
    bool fileExistsAtPath(const awString::IString&) const override { return false; }
};

// Thumbnail files of 256 x 192 pixels, written once.
struct GalleryBenchFiles {
    awTest::TempFolder folder{"vqGalleryBench"};
    std::vector<std::string> paths;
    GalleryBenchFiles()
    {
        aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(256, 192, 1, 4), ilUChar, ilInterleaved));
        auto* pixels = static_cast<std::uint32_t*>(image->getDataPtr());
        // The product is unsigned and wraps at 32 bits; the mask keeps its low 24 bits under a
        // full top byte. Pixel 0 becomes 0xFF000000 and pixel 1 becomes 0xFF3779B1, so neighbours
        // differ and the files are not one flat colour.
        for (int i = 0; i < 256 * 192; ++i)
            pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u & 0x00FFFFFFu);
        for (int i = 0; i < 50; ++i) {
            const std::string path = folder / ("TNpng_" + std::to_string(i) + ".png");
            (void)awImageFileManager::makeMeTheOne()->saveFlattenedImageToFile(
                *image, awOS::Filename(awString::IString(path.c_str(), awString::eUTF8)), "PNG", nullptr);
            paths.push_back(path);
        }
    }
};

// The static is built at the first call, so the 50 files are written once per process, and only
// when a benchmark that lists images runs.
GalleryBenchFiles& galleryBenchFiles()
{
    static GalleryBenchFiles files;
    return files;
}

// count must not exceed 50: paths has that many entries and operator[] does not check. The same
// URL is passed for the image and for both strings beside it.
void galleryBenchList(GalleryBenchListing& controller, int count)
{
    for (int i = 0; i < count; ++i) {
        const std::string& path = galleryBenchFiles().paths[static_cast<std::size_t>(i)];
        const awString::IString url(path.c_str(), awString::eUTF8);
        controller.addImageURL(url, {url, url});
    }
}

// Member order matters here: the border pieces come before the picture and outlive it, and the
// controller must exist before the picture that is given its address.
struct GalleryBenchPicture {
    // The border pieces, unless a resource manager is already there.
    std::unique_ptr<TpLagoonPictureResources> resources;
    GalleryBenchListing controller;
    TpGalleryImage picture;
    aw::Reference<ilSPMemoryImg> canvas;
    explicit GalleryBenchPicture(float scale)
        : resources(awResourceManager::_theOne ? nullptr : new TpLagoonPictureResources), picture(&controller, scale)
    {
        // The picture was constructed before these images were listed, so its thumbnail list is
        // updated after the listing, and the canvas takes its size from the picture only after
        // that.
        galleryBenchList(controller, 16);
        picture.updateThumbnailInforList();
        picture.InitToolOverlays();
        // Four interleaved channels of one byte each make a pixel 32 bits wide, which is what lets
        // the code here read pixels as std::uint32_t.
        canvas = new ilSPMemoryImg(ilSize(picture.imageWidth(), picture.imageVisibleHeight(), 1, 4), ilUChar,
                                   ilInterleaved);
        picture.SetImage(canvas.get());
    }
};

// The composed picture shows thumbnails: some pixel is not clear.
bool galleryBenchShowsThumbnails(const aw::Reference<ilSPMemoryImg>& image)
{
    if (!image)
        return false;
    const auto* pixels = static_cast<const std::uint32_t*>(image->getDataPtr());
    // Both factors are widened before the multiplication, so the pixel count is not computed in
    // int.
    const std::size_t count = static_cast<std::size_t>(image->getWidth()) * static_cast<std::size_t>(image->getHeight());
    return std::any_of(pixels, pixels + count, [](std::uint32_t p) { return p != 0u; });
}

// The first composition: every frame made, then blended.
void BM_GalleryComposeFirst(benchmark::State& state)
{
    GalleryBenchPicture bench(static_cast<float>(state.range(0)));
    const ilTile visible(0, 0, 0, 800, 408, 1);
    // This untimed composition proves that there is something to measure. SkipWithError does not
    // leave the function by itself, hence the return.
    if (!galleryBenchShowsThumbnails(bench.picture.GenerateCompositedImg(visible))) {
        state.SkipWithError("the gallery composed no thumbnails");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Both resets sit in the paused stretch, so the time covers making the frames and blending
        // them but not dropping the old ones. MarkDirty is needed as well, so that the call does
        // not just hand back the cached image.
        bench.picture.InitToolOverlays(); // drops the framed images
        bench.picture.MarkDirty();
        state.ResumeTiming();
        benchmark::DoNotOptimize(bench.picture.GenerateCompositedImg(visible).get());
    }
}
BENCHMARK(BM_GalleryComposeFirst)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A redraw after a state change: the frames kept, everything blended again.
void BM_GalleryComposeRedraw(benchmark::State& state)
{
    GalleryBenchPicture bench(static_cast<float>(state.range(0)));
    const ilTile visible(0, 0, 0, 800, 408, 1);
    // Besides checking the result, this call makes the framed images, so the loop below finds them
    // ready and times the blending alone.
    if (!galleryBenchShowsThumbnails(bench.picture.GenerateCompositedImg(visible))) {
        state.SkipWithError("the gallery composed no thumbnails");
        return;
    }
    for (auto _ : state) {
        bench.picture.MarkDirty();
        benchmark::DoNotOptimize(bench.picture.GenerateCompositedImg(visible).get());
    }
}
BENCHMARK(BM_GalleryComposeRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Nothing marks the picture dirty between calls, so after the check has composed it once the loop
// measures only the return of the cached image.
void BM_GalleryComposeCached(benchmark::State& state)
{
    GalleryBenchPicture bench(static_cast<float>(state.range(0)));
    const ilTile visible(0, 0, 0, 800, 408, 1);
    if (!galleryBenchShowsThumbnails(bench.picture.GenerateCompositedImg(visible))) {
        state.SkipWithError("the gallery composed no thumbnails");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.picture.GenerateCompositedImg(visible).get());
}
BENCHMARK(BM_GalleryComposeCached)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

#ifdef VQ_HAVE_PIXMAN
// The same framed images, OVER onto a cleared canvas of the same size, by pixman.
void BM_GalleryPixmanOver(benchmark::State& state)
{
    GalleryBenchPicture bench(static_cast<float>(state.range(0)));
    const float scale = static_cast<float>(state.range(0));
    TpGalleryIconGenerator* frames = TpGalleryIconGenerator::getInstance();
    // The generator is a shared instance, so its scale is set here to match the picture's before
    // any frame is asked of it.
    frames->setScale(scale);
    std::vector<aw::Reference<ilSPMemoryImg>> framed;
    std::vector<pixman_image_t*> sources;
    std::vector<std::pair<int, int>> places;
    for (int i = 0; i < bench.picture.thumbnailCount(); ++i) {
        const ThumbnailInfo* info = bench.picture.getThumbnailInfoAt(i);
        aw::Reference<ilSPMemoryImg> image = frames->getNormalImage(info->image.get());
        const int b = frames->NormalBoundaryLength();
        // The frame reaches b pixels beyond the thumbnail, so the framed image starts that much
        // above the scaled tile. With scale 2, a tile at y 100 and b 6, it starts at 194; x is
        // shifted in the same way below.
        const int y = static_cast<int>(info->tile.y * scale) - b;
        // Images that start below the visible height are left out, since they would add nothing to
        // the canvas.
        if (y > bench.picture.imageVisibleHeight())
            continue;
        // Pixman uses these bits in place and does not copy them, so the reference pushed into
        // framed must keep the pixels alive for as long as the source is used. The last argument
        // is the row stride in bytes, four per pixel.
        sources.push_back(pixman_image_create_bits(PIXMAN_a8b8g8r8, image->getWidth(), image->getHeight(),
                                                   static_cast<uint32_t*>(image->getDataPtr()), image->getWidth() * 4));
        places.emplace_back(static_cast<int>(info->tile.x * scale) - b, y);
        framed.push_back(image);
    }
    const int w = bench.picture.imageWidth(), h = bench.picture.imageVisibleHeight();
    // The destination image points into this vector, so it must not be resized until that image is
    // released.
    std::vector<std::uint32_t> target(static_cast<std::size_t>(w) * h);
    pixman_image_t* destination = pixman_image_create_bits(PIXMAN_a8b8g8r8, w, h, target.data(), w * 4);
    for (auto _ : state) {
        // OVER blends with what is already there, so each round starts from a clear canvas; the
        // clearing is part of the measured time.
        std::fill(target.begin(), target.end(), 0u);
        for (std::size_t i = 0; i < sources.size(); ++i)
            pixman_image_composite32(PIXMAN_OP_OVER, sources[i], nullptr, destination, 0, 0, 0, 0, places[i].first,
                                     places[i].second, framed[i]->getWidth(), framed[i]->getHeight());
        benchmark::DoNotOptimize(target.data());
    }
    // Releasing the images frees pixman's own objects only; the pixels belong to framed and
    // target, which go when the function returns.
    for (pixman_image_t* source : sources)
        pixman_image_unref(source);
    pixman_image_unref(destination);
}
BENCHMARK(BM_GalleryPixmanOver)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
#endif

void BM_GalleryBuildFiftyThumbnails(benchmark::State& state)
{
    GalleryBenchListing controller;
    // Listing happens before the loop, so writing the PNG files at first use stays out of the
    // timing.
    galleryBenchList(controller, 50);
    for (auto _ : state) {
        // A new picture in each round starts with no thumbnails of its own; its construction and
        // destruction are timed too.
        TpGalleryImage picture(&controller, 1.0f);
        picture.updateThumbnailInforList();
        benchmark::DoNotOptimize(picture.thumbnailCount());
    }
}
BENCHMARK(BM_GalleryBuildFiftyThumbnails)->Unit(benchmark::kMillisecond);

} // namespace
