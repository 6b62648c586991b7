#pragma once
// The paged image: the storage of every layer's colour image, stencil and auxiliary image, of
// the selection mask and of the undo snapshots, and the target of every brush dab. Pixels are
// 8-bit unsigned, either four interleaved channels (premultiplied RGBA, one 32-bit word per
// pixel, red in the low byte) or one channel (masks), in pages of 128 by 128 on a grid anchored
// at 0, 0 (SmartImage). Page records are shared copy-on-write between images and kept as one
// value when uniform; a paged image made from another (its seed) starts out sharing the seed's
// records, so snapshots cost nothing until painted.
//
// The bounds are the area that may differ from the fill value: outside them every pixel reads
// as the fill value and no page is kept. Writes grow the bounds; shrinking trims them. The size
// is max(1, bounds end) on each axis, brought up to date at the next attribute read.
//
// Reference-counted like every image (aw::Reference or ref/sRelease); a paged image holds one
// count on its paged seed for as long as it is seeded from it, and the seed lists it among its
// dependents.
//
// Threads: each image may be used on its own thread alongside images on other threads (the
// page storage below them takes its lock, SmartImageCache::Lock, and pins the pages it hands
// out). One image may be read by several threads at once: getSubTile3D, copyTileCfg out of it,
// getBounds and GetPageGrid().GetPixel; its attribute reads are safe alongside them once the
// attributes have settled (read once after the last change). Writes to one image (every other
// operation) are one at a time and never alongside its readers.
//
// Failed consistency checks print a message and set the going-down flag; nothing is aborted.

#include "PageGeometry.h"
#include "ResampleTriangle.h"
#include "SmartImage.h"
#include "ilSIDImage.h"

#include "awReference.h"
#include "awVector.h"

#include <atomic>
#include <cstdint>
#include <vector>

class ResampleFilter;
class ilSPMemoryImg;

class ilSmartImage : public ilSIDImage {
public:
    static const ilClassList classList; // "ilSmartImage", parent "ilImage"
    static constexpr int kClassNumber = 100;
    static constexpr std::uint32_t kLiveSignature = kAliveSignature;
    static constexpr std::uint32_t kDeadSignature = ::kDeadSignature;
    static constexpr int kPageSide = 128;

    // Process-wide flags, shared with the page records and the page cache (SmartImageFlags).
    static int& GoingDown;                  // 1 after a failed check or at exit: checks stop
    static int& SP_Multi_Threaded;          // the thread mode; the lock hooks run only while set
    static int& UseNewImageID;              // 1: recognised by class number 100, 0: by name
    static int& SmartImageParanoidChecking_; // checking mode of the page cache
    static std::atomic<std::int32_t> SerialCount_; // source of the serial numbers

    // The state of scaled and rotated reads, made on first use and owned by the image.
    struct ScaleRotateInfo {
        float scaleX = 1.0f, scaleY = 1.0f;
        float pivotX = 0.0f, pivotY = 0.0f;
        float angle = 0.0f;          // degrees, 0 to 360
        std::int32_t minifyFilter = 1; // FilterMethod: 0 point, 1 bilinear, 2 bicubic
        std::int32_t magnifyFilter = 1;
    };

    // A paged image over seed (null: empty, fill NullPixel). The four integers are reserved
    // (callers pass 0, 0, 0, -1); a non-zero second or third sets the going-down flag. A paged
    // seed's records are shared; any other seed's pixels are copied in. A bit seed leaves ilStatusBadInput.
    ilSmartImage(ilImage* seed, int reserved0, int reserved1, int reserved2, int reserved3);
    // An empty paged image of fill's type and channel count (1 or 4) with that fill value.
    explicit ilSmartImage(const ilPixel& fill);
    // Breaks the dependents away onto this image's seed, releases the paged seed and every page.
    ~ilSmartImage() override;

    const ilClassList* getClassId() const override { return &classList; }
    const char* getDefaultDescription() const override; // "ilSmartImage"

    bool IsValid() const { return m_signature == kLiveSignature && m_grid.IsValid(); }
    // Prints "SID: ERROR: Invalid ilSmartImage" and sets the going-down flag when not valid.
    bool CheckValid() const;
    int GetSerial() const { return m_serialNumber; }

    // --- Seed and dependents
    ilImage* GetSeed();
    ilImage* GetSeedImage() override;
    // Replaces the seed (null: none). The old paged seed loses this dependent and one count.
    void SetSeedImage(ilImage* seed) override;
    // Writes the pages changed since construction into the seed: a paged seed shares them, any
    // other seed gets their pixels. 14 without a seed.
    ilStatus MergeChangesIntoSeed() override;
    ilStatus merge_into_seed();
    // Makes the pages of the bounds (within tile when given) independent of a non-paged seed,
    // and grows the bounds to tile.
    void ReferenceSeedPages(ilTile* tile);
    void AddDependency(ilSmartImage* image);
    void RemoveDependency(ilSmartImage* image);
    // Makes image (a dependent) independent of this image and moves it onto this image's seed.
    void BreakDependency(ilSmartImage* image);
    int GetDependentCount() const { return static_cast<int>(m_dependents.size()); }

    // --- Bounds
    ilTile getBounds() override;
    void SetBounds_(const ilTile& tile, int keepPages);
    void AddToBounds_(const ilTile& tile);
    // Grows the bounds by margin on every side, widened to whole pages.
    void ExpandBounds(int margin);
    // Whole-page shrink: drops pages that are Solid with the fill value from the bounds.
    void ShrinkBounds_();
    // Pixel-precise shrink. Masks filled with a non-zero value shrink only with force.
    void ForceShrinkAttempt(bool force);
    // 1 when the row (column) holds only the fill value within the bounds, compared exactly over
    // the whole stored range.
    int IsPixelRowSolid_(int y);
    int IsPixelColumnSolid_(int x);
    // The union of every tile written since construction.
    const ilTile& GetChangedRegion() const { return m_changed; }
    // Adds a written tile to the changed region (for writes that bypass the tile operations);
    // moves the content stamp.
    void NoteChanged(const ilTile& tile);
    int GetShrinkPending() const { return m_shrinkPending; }
    const ilTile& GetSeedTile() const { return m_seedTile; }

    // --- Content stamp
    // A number that moves whenever a pixel the image shows may have changed: every write, fill,
    // copy into it, page handed out for writing, pixel set through the page grid, fill-value
    // change, cut of the bounds, alpha repair and change of seed. Stamps come from one
    // process-wide clock, so no two images share one and a stamp once replaced never comes back.
    // Reads, paging, shrinking the bounds to the content and sharing pages leave it alone.
    std::uint64_t GetOwnContentStamp() const { return m_contentStamp.load(std::memory_order_relaxed); }
    // The largest stamp of this image and of the paged seeds it reads through (what the image
    // shows follows its seed where no page of its own was written). Equal stamps of one image
    // mean equal pixels.
    std::uint64_t GetContentStamp();
    // Moves the stamp (for writers that reach the pages directly), and with it the stamp of every
    // content group the image belongs to.
    void MarkContentChanged()
    {
        if (m_contentHeld)
            return;
        const std::uint64_t stamp = sm_contentClock.fetch_add(1, std::memory_order_relaxed) + 1;
        m_contentStamp.store(stamp, std::memory_order_relaxed);
        if (const std::uint64_t groups = m_contentGroups.load(std::memory_order_relaxed))
            sNoteGroupsChanged(groups, stamp);
    }

    // --- Content groups
    // A group stands for a set of images that one watcher (a layer stack) wants to know about as
    // a whole: a write into any member, or into a paged seed a member reads through, moves the
    // group's stamp, so one number tells the watcher that something in the set changed, however
    // many images the set holds. Membership is never left (a member that left its watcher only
    // moves the stamp needlessly) and is shared by groups: a number from sNewContentGroup may
    // also be handed to another watcher once kContentGroups are in use, which then sees the
    // other's changes too. Stamps come from the content clock, so a group's stamp never comes
    // back to a value once replaced.
    static constexpr int kContentGroups = 64;
    // A group number, 1 to kContentGroups, the least recently handed out.
    static int sNewContentGroup();
    // Makes this image and the paged seeds it reads through (now and after any later change of
    // seed) members of group (0: nothing).
    void JoinContentGroup(int group);
    // The stamp of the last change of any member of group, or of a sMarkGroupChanged of it.
    static std::uint64_t sGetGroupStamp(int group);
    // Moves group's stamp (for changes the group's watcher makes outside the images).
    static void sMarkGroupChanged(int group);

    // --- Attributes
    // Changes the fill value; the parts of the border pages outside the bounds take it too.
    ilStatus setFill(const ilPixel& fill) override;

    // --- Tile operations (see ilImage). Writes grow the bounds and the changed region. Only the
    // part of a request that its buffer box holds is transferred. A read (getSubTile3D, a copy
    // out of the image, a page-set lock) that meets a page lost from the swap file still
    // delivers every pixel, the marker pattern for that page, but answers ilStatusPageLost and
    // leaves it as the image's status until no page of the image is lost.
    [[nodiscard]] ilStatus getSubTile3D(int x, int y, int z, int nx, int ny, int nz, void* buf, int bx, int by, int bz, int bnx,
                          int bny, int bnz, const ilConfig* cfg = nullptr) override;
    [[nodiscard]] ilStatus setSubTile3D(int x, int y, int z, int nx, int ny, int nz, void* buf, int bx, int by, int bz, int bnx,
                          int bny, int bnz, const ilConfig* cfg = nullptr) override;
    // A page covered whole (no keep tile, plain channels) becomes one Solid value without memory.
    // A fill that may have cleared content leaves shrink pending.
    [[nodiscard]] ilStatus fillTile3D(int x, int y, int z, int nx, int ny, int nz, const void* value, const ilConfig* cfg = nullptr,
                        const ilTile* keep = nullptr) override;
    // Between paged images of one channel count, without cfg and with page-aligned offsets,
    // whole pages share records instead of copying pixels.
    [[nodiscard]] ilStatus copyTileCfg(int x, int y, int z, int nx, int ny, int nz, ilImage* other, int ox, int oy, int oz,
                         const ilConfig* cfg, int into) override;
    ilStatus seekTile3D(int x, int y, int z, int nx, int ny, int nz, const ilConfig* cfg, ilSemaphore* sem,
                        ilImage* other) override; // ilStatusNotAllowed
    int hasPages() override;                       // 0
    // Hands out each request's page memory itself (write with mode bit 0x200), retained and
    // locked until unlockPageSet. Always 0.
    ilStatus lockPageSet(ilLockRequest* requests, int mode, int count) override;
    void unlockPageSet(ilLockRequest* requests, int count) override;

    // --- Maintenance and queries
    // True when every page under tile is Solid (asIs false: uniform pages are collapsed first).
    bool IsTileSolid(const ilTile& tile, bool asIs);
    // Brings every swapped page of tile (null: the bounds) back into memory, in file order.
    void PageInAll(const ilTile* tile);
    // qsort comparison of two SmartImgPage* by swap-file offset (no swap copy counts 0).
    static int PageCompareFunction(const void* a, const void* b);
    // Repairs the premultiplication of an RGBA image's pages. Shared records are copied first,
    // so other images and snapshots that share them keep their pixels.
    void ForceAlphaValid();

    // True when a page of the image holds the marker pattern of a page that could not be read
    // back from its swap file (see ilStatusPageLost).
    bool HasLostPages() const;

    static void startMultiThreading(bool on) { SP_Multi_Threaded = on ? 1 : 0; }
    static bool startedMultiThreading() { return SP_Multi_Threaded == 1; }

    SmartImage& GetPageGrid() { return m_grid; }
    // The state of scaled reads, made on first use.
    ScaleRotateInfo& GetScaleRotateInfo();

    // --- Scaled, rotated and triangle-mapped reads (layer transforms, resizes, thumbnails). Only
    // four-channel images are read this way. These are defined by Image_Resample
    // (ilSmartImageScale.cpp): they draw through the triangle resampler, which sits above this
    // library, so this library never links upward. Each read makes and drops its own filter,
    // resampler and tiled images. The transform T of a source point scales about the origin and
    // turns about the scaled pivot (ilSmartImageScale.cpp says how, to the bit).
    void SetScaleFactors(float sx, float sy);
    // Filters of reads that shrink on both axes / enlarge on either (FilterMethod: 0 point, 1
    // bilinear, 2 bicubic); each returns mode.
    unsigned SetMinifyScaleMode(unsigned mode);
    unsigned SetMagnifyScaleMode(unsigned mode);
    // The angle (degrees) is brought into 0 to 360 by whole turns (360 stays; below 0.001: 0).
    void SetScaleAndRotation(float sx, float sy, float angle, float pivotX, float pivotY);
    ilXYstruct<float> transformPoint(const ilXYstruct<float>& p);
    // The box of the four transformed corners of (x, y, w, h): smallest corner and extent.
    void getTargetSizeAndOffset(int x, int y, int w, int h, float& outW, float& outH, float& outX, float& outY);
    // The same in whole pixels: origin truncated, extent to the truncated end.
    void getTargetSizeAndOffset(int x, int y, int w, int h, int& outW, int& outH, int& outX, int& outY);
    // Two triangles that map the source rectangle (widened by a pixel on its low sides) onto its
    // transformed place, moved so that the transformed box starts at (0, 0). The integers are
    // not used.
    aw::vector<ResampleTriangle> getTransformTriangles(float x, float y, float w, float h, int = 0, int = 0);
    // A clamp-to-edge filter: the magnify filter when a scale is above 1, else the minify one.
    aw::Reference<ResampleFilter> createResampleFilter();
    // Draws the triangles (x, y: target pixels; u, v: this image's pixels) from this image into
    // target, growing target's bounds. ilStatusNoMemory when tile memory ran out (those tiles are
    // not drawn), else 0.
    ilStatus resampleTriangles(const aw::vector<ResampleTriangle>& triangles, ilSmartImage* target);
    // The transformed rectangle into target, its box at (0, 0). ilStatusNoTarget for a null
    // target; 0 without drawing for w or h below 1. The integers are not used.
    ilStatus getScaleImage(float x, float y, float w, float h, ilSmartImage* target, int = 0, int = 0);
    // The transformed rectangle into an RGBA buffer of bufW by bufH words, its box at (0, 0).
    // ilStatusNoTarget for a null buffer; 0 without drawing for w or h below 1.
    ilStatus getScaleTile(float x, float y, float w, float h, unsigned char* buffer, int bufW, int bufH);
    // Fills an RGBA in-memory image with the whole image scaled to fit (one scale for both
    // directions, from the lower-left corner; the thumbnail's pixels beyond are left as they
    // were). A reduction of an RGBA image reads every pixel and keeps thin strokes in sight
    // (ilCoverageReduce.h), leaving this image's scales and filters alone; an enlargement is
    // the bilinear scaled read, which leaves them as it set them.
    void CalculateThumbnail(ilSPMemoryImg* thumbnail);

protected:
    void reset() override;

private:
    void commonInit(const ilPixel& fill, ilImage* seed);
    std::uint32_t fillWord() const;
    // IsPixelRowSolid_ and IsPixelColumnSolid_ over a row or column tile of the plane.
    int isPixelLineSolid(const ilTile& lineTile);
    void setSizeFromBounds();
    // Stores an operation's status as the image's; an ilStatusPageLost already there stays
    // while a page of the image is still lost.
    void keepStatus(ilStatus st);
    // A write over tile: the changed region grows and the content stamp moves.
    void noteWritten(const ilTile& tile);
    // resetCheck under the page-storage lock: the first of several readers after a change runs
    // the reset, the others wait for it.
    void lockedResetCheck();
    // The request and buffer box mapped from cfg's coordinate space into the image's.
    void mapIntoOwnSpace(const ilConfig* cfg, ilTile& request, ilTile* box);
    // getSubTile3D (write false) and setSubTile3D (write true): the request moves page by page
    // between the pages and buf, which holds box in cfg's layout.
    ilStatus transferTile(bool write, ilTile request, void* buf, ilTile box, const ilConfig* cfg);
    // copyTileCfg's steps; offset holds (ox - x, oy - y, oz - z), from this image's tile to
    // other's, and transferCfg other's side of the transfer (null: other's own layout).
    // Other's side: this image's layout with cfg's channel list or offset.
    ilConfig copyTransferConfig(const ilConfig* cfg) const;
    // other's pixels into the pages of request; with mayShare, whole pages of a paged image share
    // its records.
    ilStatus copyIntoPages(ilTile request, ilImage* other, const ilTile& offset, const ilConfig* transferCfg,
                           bool mayShare);
    // Fills other's part of request that lies outside the bounds with the fill value and cuts
    // request to the bounds; false when nothing of it remains.
    bool fillOutsideBounds(ilTile& request, ilImage* other, const ilTile& offset, const ilConfig* transferCfg);
    // This image's pages of request into other, solid pages as fills.
    ilStatus copyOutOfPages(ilTile request, ilImage* other, const ilTile& offset, const ilConfig* transferCfg);

    std::uint32_t m_signature = kLiveSignature;
    std::int32_t m_serialNumber = 0;
    SmartImage m_grid;
    ilTile m_bounds{0, 0, 0, 0, 0, 1};
    ilTile m_seedTile{0, 0, 0, 0, 0, 1};
    std::int32_t m_shrinkPending = 0;
    std::vector<ilSmartImage*> m_dependents; // a null entry is a free slot
    ilTile m_changed{0, 0, 0, 0, 0, 1};
    ScaleRotateInfo* m_scaleRotate = nullptr;
    // The groups' stamps take stamp.
    static void sNoteGroupsChanged(std::uint64_t groups, std::uint64_t stamp);
    // The paged seeds this image reads through become members of groups too.
    void passGroupsToSeeds(std::uint64_t groups);

    static std::atomic<std::uint64_t> sm_contentClock;
    // Atomic: the thumbnail watch reads it on the main thread while a worker may be writing.
    std::atomic<std::uint64_t> m_contentStamp{sm_contentClock.fetch_add(1, std::memory_order_relaxed) + 1};
    // Set by a write that changes no pixel (the same fill value again): the stamps stay.
    bool m_contentHeld = false;
    // Bit g - 1 for group g. Atomic: joined on the main thread while a worker may be writing.
    std::atomic<std::uint64_t> m_contentGroups{0};
    static std::atomic<std::uint64_t> sm_groupStamps[kContentGroups];
    static std::atomic<std::uint32_t> sm_groupCount;
};

// image when it is a paged image (class number 100, or with the old recognition the class name
// "ilSmartImage"), else null (also for null).
ilImage* isSmartImage(ilImage* image);
// image as a paged image when isSmartImage says it is one, else null.
ilSmartImage* smartAsPaged(ilImage* image);
