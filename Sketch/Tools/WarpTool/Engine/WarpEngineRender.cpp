// The snapshot, the render pass through the grid's triangles, the layer write, commit and cancel.

#include "DrawCoordTrianglesTask.h"
#include "Layer.h"
#include "LayerStack.h"
#include "PaintManager.h"
#include "PaintOps.h"
#include "PntUndoStroke.h"
#include "PolygonShader.h"
#include "WarpEngine.h"
#include "ilAWTiledImage.h"
#include "ilPage.h"
#include "ilSmartImage.h"

#include "awOSStopWatch.h"
#include "awUtilThreadedTaskQueue.h"

#include "StrokeThreads.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Transparent: the fill of every render. A mask layer's one-channel content renders into a
// one-channel image, since the resampler draws only between images of one pixel size.
const ilPixel& warpTransparentPixel(int channels)
{
    static const ilPixel colour(ilUChar, 4);
    static const ilPixel mask(ilUChar, 1);
    return channels == 1 ? mask : colour;
}

Layer* warpCurrentLayer(LayerStack** stackOut = nullptr)
{
    LayerStack* stack = PaintCore.GetCurrentLayerStackPtr_Private_();
    if (stackOut)
        *stackOut = stack;
    return stack ? stack->GetCurrentLayerPtr() : nullptr;
}

// The layer's content tile in layer-stack pixels, its offset first moved into the pixels.
ilTile warpContentTile(Layer* layer)
{
    layer->NormalizeLayerOffset();
    layer->ShrinkBounds(false, false);
    ilTile tile = layer->getLayerBounds(false);
    int dx = 0, dy = 0;
    layer->GetOffset(dx, dy);
    tile.x += dx;
    tile.y += dy;
    return tile;
}

ilTile warpUnion(const ilTile& a, const ilTile& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    const std::int64_t x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const std::int64_t x1 = std::max(std::int64_t(a.x) + a.nx, std::int64_t(b.x) + b.nx);
    const std::int64_t y1 = std::max(std::int64_t(a.y) + a.ny, std::int64_t(b.y) + b.ny);
    return ilTile(int(x0), int(y0), 0, int(std::min<std::int64_t>(x1 - x0, INT32_MAX)),
                  int(std::min<std::int64_t>(y1 - y0, INT32_MAX)), 1);
}

// The parts of a outside b: up to four boxes (above, below, left and right of b).
std::vector<ilTile> warpOutside(const ilTile& a, const ilTile& b)
{
    const ilTile both(a, b);
    if (both.empty())
        return {a};
    std::vector<ilTile> parts;
    const auto add = [&](std::int64_t x, std::int64_t y, std::int64_t nx, std::int64_t ny) {
        if (nx > 0 && ny > 0)
            parts.emplace_back(int(x), int(y), 0, int(nx), int(ny), 1);
    };
    const std::int64_t aRight = std::int64_t(a.x) + a.nx, aBottom = std::int64_t(a.y) + a.ny;
    const std::int64_t bRight = std::int64_t(both.x) + both.nx, bBottom = std::int64_t(both.y) + both.ny;
    add(a.x, a.y, a.nx, both.y - std::int64_t(a.y));
    add(a.x, bBottom, a.nx, aBottom - bBottom);
    add(a.x, both.y, both.x - std::int64_t(a.x), both.ny);
    add(bRight, both.y, aRight - bRight, both.ny);
    return parts;
}

bool warpIsPaged(ilImage* image) { return image && image->getClassNum() == ilSmartImage::kClassNumber; }

// A drag's output is reserved this far around the render, so that the next steps fit in it.
constexpr int kWarpScratchMargin = 256;
constexpr int kWarpTileSide = 128;

// rect of a render's output back to transparent (zero bytes), keeping each tile's memory: the
// next pass finds the tiles ready and draws into them without making and filling them again.
// The tiles are made ready here, on this thread (the tile memory may page, which only this
// thread may do); their rows are then zeroed side by side on the stroke threads, each tile by
// one of them.
void warpClearKeepingTiles(ilAWTiledImage* image, const ilTile& rect, int pixelBytes)
{
    if (rect.empty())
        return;
    static_assert(kWarpTileSide == 1 << 7, "tiles of 128 pixels");
    const int tx0 = rect.x >> 7, ty0 = rect.y >> 7;
    const int tx1 = (rect.x + rect.nx - 1) >> 7, ty1 = (rect.y + rect.ny - 1) >> 7;
    struct Part {
        unsigned char* data; // the tile's first pixel of the part
        int rows;
        std::size_t rowBytes;
    };
    struct Clear {
        std::vector<ilLockRequest> requests;
        std::vector<Part> parts;
        std::size_t tileRowBytes = 0;
    } clear;
    clear.tileRowBytes = std::size_t(kWarpTileSide) * std::size_t(pixelBytes);
    clear.requests.reserve(std::size_t(ty1 - ty0 + 1) * std::size_t(tx1 - tx0 + 1));
    for (int ty = ty0; ty <= ty1; ++ty)
        for (int tx = tx0; tx <= tx1; ++tx) {
            clear.requests.emplace_back();
            ilLockRequest& request = clear.requests.back();
            request.x = tx * kWarpTileSide;
            request.y = ty * kWarpTileSide;
            if (image->lockPageSet(&request, 0, 1) != ilStatusOK || !request.page || !request.page->getData())
                continue;
            const ilTile part(rect, ilTile(request.x, request.y, 0, kWarpTileSide, kWarpTileSide, 1));
            auto* data = static_cast<unsigned char*>(request.page->getData());
            clear.parts.push_back({data + std::size_t(part.y - request.y) * clear.tileRowBytes +
                                       std::size_t(part.x - request.x) * std::size_t(pixelBytes),
                                   part.ny, std::size_t(part.nx) * std::size_t(pixelBytes)});
        }
    if (clear.parts.size() <= std::size_t(INT32_MAX))
        StrokeThreadsRun(
            int(clear.parts.size()),
            [](void* context, int index) {
                const Clear& c = *static_cast<const Clear*>(context);
                const Part& part = c.parts[std::size_t(index)];
                for (int y = 0; y < part.rows; ++y)
                    std::memset(part.data + std::size_t(y) * c.tileRowBytes, 0, part.rowBytes);
            },
            &clear);
    for (ilLockRequest& request : clear.requests)
        image->unlockPageSet(&request, 1);
}

} // namespace

bool WarpEngine::getInitWarpImageBounds(ilTile& tile)
{
    Layer* layer = warpCurrentLayer();
    if (!layer)
        return false;
    tile = warpContentTile(layer);
    return true;
}

void WarpEngine::beginLayerRecord()
{
    LayerStack* stack = nullptr;
    Layer* layer = warpCurrentLayer(&stack);
    if (m_layerRecord || !layer)
        return;
    // Held here, not yet in the undo history: a cancel puts its images back, a commit hands it on.
    m_layerRecord = new PntUndoStroke(&PaintCore, PaintCore.GetCurrentLayerStack(), stack->GetIndexFromLayer(layer),
                                      stack, layer, layer->GetImage(), layer->GetStencilImage(), "SidStroke");
}

bool WarpEngine::layerRecordShown() const
{
    Layer* layer = warpCurrentLayer();
    if (!m_layerRecord || !layer || m_layerRecord->GetLayer() != layer || !m_layerRecord->GetColorImage())
        return false;
    return layer->GetImage() == m_layerRecord->GetColorImage() &&
           (!m_layerRecord->GetStencilImage() || layer->GetStencilImage() == m_layerRecord->GetStencilImage());
}

aw::Reference<PntUndoStroke> WarpEngine::takeLayerRecord()
{
    aw::Reference<PntUndoStroke> record = m_layerRecord;
    m_layerRecord = nullptr;
    return record;
}

bool WarpEngine::beginWarp()
{
    beginLayerRecord();
    rebuildDirtyGrid();
    updateSampleImage();
    return true;
}

void WarpEngine::updateSampleImage()
{
    Layer* layer = warpCurrentLayer();
    if (!layer || m_sample)
        return;
    layer->NormalizeLayerOffset();
    layer->ShrinkBounds(false, false);
    ilImage* image = layer->GetImage();
    // Over the sample tile, which the render reads and a cancel writes back: a quad already
    // moved off the content when the warp begins would otherwise leave part of it out.
    if (warpIsPaged(image))
        m_sample = new ilAWTiledImage(image, m_sampleTile.empty() ? getBoundTile() : m_sampleTile);
    m_renderedInto = nullptr;
    m_outputDirty = true;
}

void WarpEngine::writeImageToLayer(const ilTile& destination, ilImage* image, const ilTile& clear)
{
    LayerStack* stack = nullptr;
    Layer* layer = warpCurrentLayer(&stack);
    if (!layer || !image)
        return;
    ilImage* target = layer->GetImage();
    if (!warpIsPaged(target) || target->getWidth() <= 0 || target->getHeight() <= 0)
        return;
    // The copy replaces every pixel of the destination, so only the rest of clear takes the fill
    // (filled first, the destination's pages would turn solid only to be made real again).
    const ilPixel fill = target->getFill();
    const auto fillTile = [&](const ilTile& t) {
        (void)target->fillTile3D(t.x, t.y, 0, t.nx, t.ny, 1, fill.getData());
    };
    if (!clear.empty())
        for (const ilTile& part : warpOutside(clear, destination))
            fillTile(part);
    if (!destination.empty() &&
        target->copyTile3D(destination.x, destination.y, 0, destination.nx, destination.ny, 1, image, destination.x,
                           destination.y, 0, nullptr, 1) != ilStatusOK) {
        const ilTile both(clear, destination);
        if (!clear.empty() && !both.empty())
            fillTile(both);
    }
    PaintCore.DamageRegion(destination, PaintManager::kCurrentSlot);
    PaintCore.DamageRegion(clear, PaintManager::kCurrentSlot);
    PaintCore.ForceUpdate();
}

bool WarpEngine::doWarp(ilTile& tile)
{
    const aw::Reference<ilSIDImage> sample = m_sample;
    if (!sample || m_sampleTile.empty())
        return false;
    if (!rebuildDirtyGrid() && !m_outputDirty)
        return false;
    // A drag's layer holds only the last render: that is all there is to clear. Otherwise the
    // layer's whole content (the snapshot's first, or whatever a write left) is cleared.
    Layer* layer = warpCurrentLayer();
    ilTile clear = m_sampleTile;
    if (layer && m_inInteraction && m_renderedInto && layer->GetImage() == m_renderedInto.get() &&
        m_output)
        clear = m_outputTile;
    else if (layer)
        clear = warpUnion(warpContentTile(layer), m_sampleTile);
    m_renderedInto = nullptr;
    m_outputDirty = false;
    tile = getBoundTile();
    if (tile.empty() || m_rows < 2 || m_columns < 2)
        return false;

    const aw::Reference<ResampleFilter> filter = _ensureCreateResampleFilter();
    const int channels = sample->getNumChans();
    const int pixelBytes = channels == 1 ? 1 : 4;
    aw::Reference<ilAWTiledImage> output;
    if (m_inInteraction && m_scratch && m_output.get() == m_scratch.get() && m_scratchChannels == channels &&
        m_scratchReserve.contains(tile)) {
        // The last step's render is cleared; every tile it drew keeps its memory.
        output = m_scratch;
        warpClearKeepingTiles(output.get(), m_outputTile, pixelBytes);
    } else if (m_inInteraction) {
        m_scratchReserve = ilTile(tile.x - kWarpScratchMargin, tile.y - kWarpScratchMargin, 0,
                                  tile.nx + 2 * kWarpScratchMargin, tile.ny + 2 * kWarpScratchMargin, 1);
        output = new ilAWTiledImage(m_scratchReserve, warpTransparentPixel(channels));
        m_scratch = output;
        m_scratchChannels = channels;
    } else {
        m_scratch = nullptr;
        output = new ilAWTiledImage(tile, warpTransparentPixel(channels));
    }
    PolygonShader shader;
    if (!shader.init(aw::Reference<ilImage>(sample.get()), m_sampleTile, aw::Reference<ilImage>(output.get()), tile))
        return false;
    if (shader.beginDraw(0, 0, true, filter) == ilStatusBadInput)
        return false;
    _doWarp(shader);
    shader.endDraw();

    writeImageToLayer(tile, output.get(), clear);
    if (!m_inInteraction)
        PaintCore.ForceUpdate();
    m_output = output;
    m_outputTile = tile;
    if (layer && layer == warpCurrentLayer())
        m_renderedInto = layer->GetImage();
    return true;
}

void WarpEngine::_doWarp(PolygonShader& shader)
{
    if (m_rows < 2 || m_columns < 2)
        return;
    awUtil::ThreadedTaskQueue& queue = awUtil::ThreadedTaskQueue::get();
    queue.beginBatch();
    shader.enableThreaded(false);
    awOS::StopWatch watch;
    watch.start();

    const int pixelBytes = m_sample && m_sample->getNumChans() == 1 ? 1 : 4;
    const std::size_t reserve = std::size_t(32) * std::size_t(m_columns);
    const auto at = [this](int r, int c) { return std::size_t(r) * std::size_t(m_columns) + std::size_t(c); };
    const auto vertex = [this](std::size_t k) {
        PolygonShader::Vertex v;
        v.x = m_points[k].x;
        v.y = m_points[k].y;
        v.w = 1.0;
        v.u = m_uv[k].x;
        v.v = m_uv[k].y;
        return v;
    };
    // A small pass (a drag's coarse grid) gathers its bands and draws them at once: one share-out
    // of the tiles over the threads instead of one per band, each pixel taking its triangles in
    // the same order. A large one (a commit's fine grid) draws band by band, so that no list of
    // all its triangles is ever held.
    const std::size_t cells = std::size_t(m_rows - 1) * std::size_t(m_columns - 1);
    std::vector<PolygonShader::CoordTriangle> gathered;
    const bool gather = 2 * cells <= m_gatherLimit;
    if (gather)
        gathered.reserve(2 * cells);
    std::unique_ptr<DrawCoordTrianglesTask> task;
    for (int r = 0; r + 1 < m_rows; ++r) {
        if (!task)
            task = std::make_unique<DrawCoordTrianglesTask>(&shader, pixelBytes, reserve, &m_bandObserver,
                                                            gather ? &gathered : nullptr);
        for (int c = 0; c + 1 < m_columns; ++c) {
            const PolygonShader::Vertex p00 = vertex(at(r, c)), p10 = vertex(at(r, c + 1)),
                                        p01 = vertex(at(r + 1, c)), p11 = vertex(at(r + 1, c + 1));
            task->add({{p00, p10, p11}});
            task->add({{p00, p11, p01}});
        }
        // Row 0 alone, then bands of kRowsPerBand rows: each task's triangle list stays small.
        if (r % kRowsPerBand == 0)
            queue.addTask(task.release());
    }
    if (task)
        queue.addTask(task.release());
    queue.endBatch();
    queue.reset();
    if (gather)
        DrawCoordTrianglesTask::sDraw(shader, pixelBytes, gathered.data(), gathered.size());
    std::printf("totally drawCoordTriangles <%d, %d> time_cost: %f \n", m_rows, m_columns, watch.stop());
}

bool WarpEngine::endWarp()
{
    PaintCore.ForceUpdate();
    return true;
}

bool WarpEngine::bakeWarp(bool commit)
{
    // The layer shows the last render where it was drawn: the grid may have moved since (a grip
    // dragged on without a render, or to where no grid can be built).
    const ilTile shown = m_output ? warpUnion(getBoundTile(), m_outputTile) : getBoundTile();
    m_renderedInto = nullptr;
    // Every write of the warp went into the record's images: the ones from before are whole.
    const bool recorded = layerRecordShown();
    if (!commit || !m_output) {
        if (recorded) {
            bool redraw = false;
            m_layerRecord->UndoOper(&redraw);
            PaintCore.DamageRegion(shown, PaintManager::kCurrentSlot);
            PaintCore.DamageRegion(m_sampleTile, PaintManager::kCurrentSlot);
            PaintCore.ForceUpdate();
        } else if (m_sample && m_output && !commit) {
            // Only over a render: with none, the layer holds nothing of the warp, and may hold
            // what an undo put there since the snapshot.
            writeImageToLayer(m_sampleTile, m_sample.get(), shown);
        }
        m_layerRecord = nullptr;
        m_sample = nullptr;
        m_output = nullptr;
        return true;
    }
    LayerStack* stack = nullptr;
    Layer* layer = warpCurrentLayer(&stack);
    if (recorded && layer) {
        // The layer's images are the record's own: they take the render in place, so that the
        // record's redo is the committed warp.
        const ilTile clear = warpUnion(warpUnion(warpContentTile(layer), m_sampleTile), shown);
        writeImageToLayer(m_outputTile, m_output.get(), clear);
        PaintCore.StartThumbnailUpdateTimer();
        stack->NotifyLayerChanged(layer);
        m_output = nullptr;
        m_sample = nullptr;
        return true;
    }
    m_layerRecord = nullptr;
    if (m_sample)
        writeImageToLayer(m_sampleTile, m_sample.get(), shown);
    if (layer) {
        const ilTile tile = m_outputTile;
        const ilPixel fill = m_output->getFill();
        const aw::Reference<ilSmartImage> image(new ilSmartImage(fill));
        if (!m_sampleTile.empty())
            (void)image->fillTile3D(m_sampleTile.x, m_sampleTile.y, 0, m_sampleTile.nx, m_sampleTile.ny, 1,
                                    fill.getData());
        (void)image->copyTile3D(tile.x, tile.y, 0, tile.nx, tile.ny, 1, m_output.get(), tile.x, tile.y, 0, nullptr, 1);
        float offsetX = 0.0f, offsetY = 0.0f;
        layer->GetOffset(offsetX, offsetY);
        // The stack's painter knows the old image only by address: it is taken while that image
        // is alive, and the image is held until the painter has moved to the new one.
        PaintOps* painter = stack->GetCurrentLayerPainter();
        const aw::Reference<ilImage> old(layer->GetImage());
        layer->SetImage(image.get());
        if (painter)
            painter->retarget(image.get(), true, true);
        layer->SetOffset(offsetX, offsetY);
        PaintCore.DamageRegion(shown, PaintManager::kCurrentSlot);
        PaintCore.DamageRegion(m_sampleTile, PaintManager::kCurrentSlot);
        PaintCore.ForceUpdate();
        PaintCore.StartThumbnailUpdateTimer();
        stack->NotifyLayerChanged(layer);
    }
    m_output = nullptr;
    m_sample = nullptr;
    return true;
}
