#include "ilSmartImage.h"

#include "NullPixel.h"
#include "PageData.h"
#include "PageFunctions.h"
#include "SmartImageCache.h"
#include "SmartImageFlags.h"
#include "SmartImgPage.h"
#include "SwapFile.h"
#include "ilTileUnion.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

const ilClassList ilSmartImage::classList = {"ilSmartImage", &ilImage::classList};

int& ilSmartImage::GoingDown = SmartImageFlags::GoingDown;
int& ilSmartImage::SP_Multi_Threaded = SmartImageFlags::SP_Multi_Threaded;
int& ilSmartImage::UseNewImageID = SmartImageFlags::UseNewImageID;
int& ilSmartImage::SmartImageParanoidChecking_ = SmartImageFlags::SmartImageParanoidChecking_;
std::atomic<std::int32_t> ilSmartImage::SerialCount_{0};
std::atomic<std::uint64_t> ilSmartImage::sm_contentClock{0};
std::atomic<std::uint64_t> ilSmartImage::sm_groupStamps[ilSmartImage::kContentGroups] = {};
std::atomic<std::uint32_t> ilSmartImage::sm_groupCount{0};

namespace {

// How a page slot seeded from a paged image finds the record of the seed's page at the same
// origin: looked up without creating, so outside the seed's bounds it is the seed's fill record.
PageData* smartSeedPageFinder(ilImage* image, int ox, int oy)
{
    auto* seed = dynamic_cast<ilSmartImage*>(image);
    if (!seed)
        return nullptr;
    SmartImage::Lock();
    PageData* record = seed->GetPageGrid().FindPageFromOrigin(ox, oy, 0)->GetPageData();
    SmartImage::UnLock();
    return record;
}

// The empty bounds: no extent, depth 1.
constexpr ilTile kSmartEmptyBounds(0, 0, 0, 0, 0, 1);

bool smartTileEmpty(const ilTile& t) { return t.nx <= 0 || t.ny <= 0; }

} // namespace

ilSmartImage* smartAsPaged(ilImage* image)
{
    return isSmartImage(image) ? dynamic_cast<ilSmartImage*>(image) : nullptr;
}

ilImage* isSmartImage(ilImage* image)
{
    if (!image)
        return nullptr;
    if (SmartImageFlags::UseNewImageID)
        return image->getClassNum() == ilSmartImage::kClassNumber ? image : nullptr;
    const char* name = image->getClassName(0);
    return name && std::strcmp(name, "ilSmartImage") == 0 ? image : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Construction

ilSmartImage::ilSmartImage(ilImage* seed, int, int reserved1, int reserved2, int)
{
    if (reserved1 != 0 || reserved2 != 0)
        SmartImageFlags::sSetGoingDown();
    commonInit(seed ? seed->getFill() : NullPixel, seed);
}

ilSmartImage::ilSmartImage(const ilPixel& fill) { commonInit(fill, nullptr); }

void ilSmartImage::commonInit(const ilPixel& fillIn, ilImage* seed)
{
    // Installed once, so that images made on several threads do not race to write it.
    static const bool finderInstalled = (SmartImgPage::sm_seedPageFinder = &smartSeedPageFinder, true);
    (void)finderInstalled;
    (void)SmartImageCache::GetInstance();
    m_signature = kLiveSignature;
    m_serialNumber = ++SerialCount_;
    m_status = ilStatusOK;
    m_grid.CommonInit(4, this);
    m_bounds = kSmartEmptyBounds;
    m_seedTile = kSmartEmptyBounds;
    m_changed = kSmartEmptyBounds;

    int channels = seed ? seed->getNumChans() : fillIn.getNumChans();
    if (channels != 1 && channels != 4) {
        // Pages hold one byte or one word per pixel; any other count cannot be stored.
        SmartImageFlags::sSetGoingDown();
        channels = channels < 1 ? 4 : channels == 1 ? 1 : 4;
    }
    if (seed) {
        m_maxInputs = 1;
        (void)setInput(seed, 0);
        if (seed->getDataType() == ilBit)
            m_status = ilStatusBadInput;
    } else {
        m_maxInputs = 0;
    }

    m_size = ilSize(0, 0, 1, channels);
    m_order = ilInterleaved;
    m_coordSpace = ilLowerLeftOrigin;
    // Pages hold 8-bit unsigned pixels whatever the fill's type: the fill is converted by value.
    m_dataType = ilUChar;
    initMinMax(1);
    m_classNum = kClassNumber;
    m_pageSize = ilSize(kPageSide, kPageSide, 1, channels);
    m_pageBytes = std::int64_t(kPagePixels) * channels;
    m_grid.SetChannels(channels);

    ilPixel fill;
    fill.convert(fillIn, ilUChar, channels);
    if (fill.isEmpty())
        fill.set(ilUChar, channels);

    if (!seed) {
        initColorModel(0);
    } else {
        m_size.x = seed->getXsize();
        m_size.y = seed->getYsize();
        m_size.z = seed->getZsize();
        if (seed->getNumChans() == channels)
            m_colorModel = seed->getColorModel();
        else
            initColorModel(0);
        m_grid.SetSeed(seed);
        if (ilSmartImage* paged = smartAsPaged(seed)) {
            paged->ref();
            m_bounds = paged->getBounds();
            paged->AddDependency(this);
        } else {
            m_bounds = ilTile(0, 0, 0, m_size.x, m_size.y, m_size.z);
        }
        m_bounds.z = 0;
        m_bounds.nz = 1;
        m_seedTile = m_bounds;
    }

    (void)ConformTile(m_bounds.x, m_bounds.y, m_bounds.nx, m_bounds.ny);
    m_grid.SetBounds(m_bounds.x, m_bounds.y, m_bounds.nx, m_bounds.ny, 1);
    setSizeFromBounds();
    (void)ilImage::setFill(fill);
    m_grid.SetFillWord(fillWord());
    m_shrinkPending = 0;

    if (seed && smartAsPaged(seed)) {
        // Every page of the bounds takes its slot now, sharing the seed's record of the moment.
        // Slots made later would share whatever the seed holds then, so a snapshot would show
        // the strokes painted into its seed after it was taken. No pixel is copied.
        PageIterator pages(&m_grid, m_bounds.x, m_bounds.y, m_bounds.nx, m_bounds.ny, 1, 0);
        int x = 0, y = 0;
        while (pages.GetNext(x, y)) {
        }
    } else if (seed) {
        // Any other seed is copied in now; its pages become independent of it.
        (void)copyTile3D(0, 0, 0, m_bounds.nx, m_bounds.ny, 1, seed, 0, 0, 0, nullptr, 1);
    }
}

ilSmartImage::~ilSmartImage()
{
    (void)CheckValid();
    // Dependents hold counts on this image; breaking each away releases one. The extra count
    // taken here keeps those releases from destroying this image a second time.
    for (int i = static_cast<int>(m_dependents.size()) - 1; i >= 0; --i) {
        if (i >= static_cast<int>(m_dependents.size()))
            continue;
        if (ilSmartImage* dependent = m_dependents[i]) {
            ref();
            BreakDependency(dependent);
        }
    }
    m_dependents.clear();
    m_dependents.shrink_to_fit();

    if (ilImage* seed = GetSeed()) {
        ilSmartImage* paged = smartAsPaged(seed);
        (void)removeParent(seed);
        m_maxInputs = 0;
        if (paged) {
            paged->RemoveDependency(this);
            sRelease(paged);
        }
    }
    delete m_scaleRotate;
    m_scaleRotate = nullptr;
    m_signature = kDeadSignature;
    // The page grid (a member) releases every page after this body.
}

const char* ilSmartImage::getDefaultDescription() const { return "ilSmartImage"; }

bool ilSmartImage::CheckValid() const
{
    if (SmartImageFlags::GoingDown)
        return true;
    if (m_signature == kLiveSignature && m_grid.IsValid())
        return true;
    std::printf("SID: ERROR: Invalid ilSmartImage");
    std::fflush(stdout);
    SmartImageFlags::sSetGoingDown();
    return false;
}

std::uint32_t ilSmartImage::fillWord() const
{
    std::uint32_t word = 0;
    if (m_size.c == 1)
        word = *static_cast<const std::uint8_t*>(m_fill.getData());
    else
        std::memcpy(&word, m_fill.getData(), 4);
    return word;
}

void ilSmartImage::setSizeFromBounds()
{
    m_size.x = std::max(1, m_bounds.x + m_bounds.nx);
    m_size.y = std::max(1, m_bounds.y + m_bounds.ny);
    m_size.z = std::max(1, m_bounds.z + m_bounds.nz);
}

ilSmartImage::ScaleRotateInfo& ilSmartImage::GetScaleRotateInfo()
{
    if (!m_scaleRotate)
        m_scaleRotate = new ScaleRotateInfo;
    return *m_scaleRotate;
}

// ---------------------------------------------------------------------------------------------
// Seed and dependents

ilImage* ilSmartImage::GetSeed()
{
    if (m_maxInputs != 1)
        return nullptr;
    return static_cast<ilImage*>(getParent(0));
}

ilImage* ilSmartImage::GetSeedImage() { return GetSeed(); }

void ilSmartImage::SetSeedImage(ilImage* seed)
{
    ilImage* old = GetSeed();
    if (seed == old)
        return;
    // The new seed is held before the old one is let go: the old seed may be the new one's
    // last holder.
    ilSmartImage* newPaged = smartAsPaged(seed);
    if (newPaged) {
        newPaged->ref();
        newPaged->AddDependency(this);
    }
    ilSmartImage* oldPaged = smartAsPaged(old);
    if (oldPaged)
        oldPaged->RemoveDependency(this);
    if (old)
        (void)removeParent(old);
    if (seed) {
        m_maxInputs = 1;
        (void)setInput(seed, 0);
    } else {
        m_maxInputs = 0;
    }
    if (oldPaged)
        sRelease(oldPaged);
    // What this image shows follows the new seed where no page of its own was written: the
    // seed's writes concern this image's groups.
    passGroupsToSeeds(m_contentGroups.load(std::memory_order_relaxed));
    // Pages not written here read through the new seed from now on.
    MarkContentChanged();
}

void ilSmartImage::AddDependency(ilSmartImage* image)
{
    for (ilSmartImage*& entry : m_dependents) {
        if (!entry) {
            entry = image;
            return;
        }
    }
    m_dependents.push_back(image);
}

void ilSmartImage::RemoveDependency(ilSmartImage* image)
{
    for (ilSmartImage*& entry : m_dependents)
        if (entry == image)
            entry = nullptr;
}

void ilSmartImage::BreakDependency(ilSmartImage* image)
{
    if (!image)
        return;
    {
        // Every page the dependent still takes from this image gets its slot now, sharing this
        // image's record, so that nothing is looked up here any more.
        const ilTile b = image->m_bounds;
        PageIterator pages(&image->m_grid, b.x, b.y, b.nx, b.ny, 1, 0);
        int x = 0, y = 0;
        while (pages.GetNext(x, y)) {
        }
    }
    image->SetSeedImage(GetSeedImage());
    RemoveDependency(image);
}

ilStatus ilSmartImage::MergeChangesIntoSeed() { return merge_into_seed(); }

ilStatus ilSmartImage::merge_into_seed()
{
    ilImage* seed = GetSeed();
    if (!seed)
        return ilStatusNoSeed;
    (void)CheckValid();
    const SmartImageCache::Lock lock; // the records' clean flags are read as the pages go
    PageIterator pages(&m_grid, m_changed.x, m_changed.y, m_changed.nx, m_changed.ny, 0, 0);
    int x = 0, y = 0;
    if (ilSmartImage* paged = smartAsPaged(seed)) {
        (void)paged->setFill(m_fill);
        const ilTile seedBounds = paged->getBounds();
        const ilTile bounds = getBounds();
        if (!(seedBounds == bounds))
            (void)paged->fillTile3D(seedBounds.x, seedBounds.y, seedBounds.z, seedBounds.nx, seedBounds.ny,
                                    seedBounds.nz, m_fill.getData(), nullptr, &bounds);
        while (SmartImgPage* page = pages.GetNext(x, y)) {
            PageData* record = page->GetPageData();
            if (!record || record->m_clean)
                continue;
            ilTile tile(x, y, 0, kPageSide, kPageSide, 1);
            paged->m_grid.AddToBounds_(tile);
            SmartImgPage* target = paged->m_grid.FindPageFromOrigin(x, y, 1);
            target->Reference(record);
            paged->m_grid.ExpandBounds(x, y, kPageSide, kPageSide);
            // The seed's own merge into its seed (CollapseSeed) must carry these pages on.
            paged->NoteChanged(tile);
        }
        (void)paged->setAltered(ilAttrContents);
    } else {
        const ilConfig config(m_dataType, m_order, m_size.c, nullptr, 0, m_coordSpace);
        while (SmartImgPage* page = pages.GetNext(x, y)) {
            PageData* record = page->GetPageData();
            if (!record || record->m_clean)
                continue;
            (void)page->CopyToSeed(seed, x, y, &config); // a seed that refuses pixels keeps its own
        }
    }
    return ilStatusOK;
}

void ilSmartImage::ReferenceSeedPages(ilTile* tile)
{
    ilTile t = m_bounds;
    if (tile)
        t = ilTile(m_bounds, *tile);
    if (!smartTileEmpty(t)) {
        PageIterator pages(&m_grid, t.x, t.y, t.nx, t.ny, 0, 0);
        int x = 0, y = 0;
        while (SmartImgPage* page = pages.GetNext(x, y))
            page->Realize(SmartImgPage::eRead);
    }
    const ilTile f = tile ? *tile : t;
    const ilTile keep = smartTileEmpty(t) ? kSmartEmptyBounds : t;
    (void)fillTile3D(f.x, f.y, f.z, f.nx, f.ny, f.nz, m_fill.getData(), nullptr, &keep);
}

void ilSmartImage::NoteChanged(const ilTile& tile)
{
    if (!m_changed.contains(tile))
        ilTile_union(m_changed, m_changed, tile);
    MarkContentChanged();
}

void ilSmartImage::noteWritten(const ilTile& tile)
{
    ilTile_union(m_changed, m_changed, tile);
    MarkContentChanged();
}

std::uint64_t ilSmartImage::GetContentStamp()
{
    std::uint64_t stamp = GetOwnContentStamp();
    for (ilSmartImage* seed = smartAsPaged(GetSeed()); seed; seed = smartAsPaged(seed->GetSeed()))
        stamp = std::max(stamp, seed->GetOwnContentStamp());
    return stamp;
}

int ilSmartImage::sNewContentGroup()
{
    return static_cast<int>(sm_groupCount.fetch_add(1, std::memory_order_relaxed) % kContentGroups) + 1;
}

void ilSmartImage::JoinContentGroup(int group)
{
    if (group < 1 || group > kContentGroups)
        return;
    const std::uint64_t bit = std::uint64_t{1} << (group - 1);
    m_contentGroups.fetch_or(bit, std::memory_order_relaxed);
    passGroupsToSeeds(bit);
}

void ilSmartImage::passGroupsToSeeds(std::uint64_t groups)
{
    if (!groups)
        return;
    // A seed that already has them passed them on when it got them (or when it got its seed).
    for (ilSmartImage* seed = smartAsPaged(GetSeed()); seed; seed = smartAsPaged(seed->GetSeed()))
        if ((seed->m_contentGroups.fetch_or(groups, std::memory_order_relaxed) & groups) == groups)
            break;
}

std::uint64_t ilSmartImage::sGetGroupStamp(int group)
{
    if (group < 1 || group > kContentGroups)
        return 0;
    return sm_groupStamps[group - 1].load(std::memory_order_relaxed);
}

void ilSmartImage::sMarkGroupChanged(int group)
{
    if (group < 1 || group > kContentGroups)
        return;
    sNoteGroupsChanged(std::uint64_t{1} << (group - 1), sm_contentClock.fetch_add(1, std::memory_order_relaxed) + 1);
}

void ilSmartImage::sNoteGroupsChanged(std::uint64_t groups, std::uint64_t stamp)
{
    // Concurrent writers may store out of order; every stamp is new, so any store after a read
    // leaves a value that reader has not seen.
    for (; groups; groups &= groups - 1)
        sm_groupStamps[std::countr_zero(groups)].store(stamp, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------------------------
// Bounds

ilTile ilSmartImage::getBounds()
{
    // Readers on several threads ask too: the copy kept here changes under the lock.
    const SmartImageCache::Lock lock;
    const Rectangle_ r = m_grid.GetBounds();
    m_bounds.x = r.x;
    m_bounds.y = r.y;
    m_bounds.nx = r.width;
    m_bounds.ny = r.height;
    return m_bounds;
}

void ilSmartImage::SetBounds_(const ilTile& tile, int keepPages)
{
    const ilTile old = m_bounds;
    if (!(tile == m_bounds)) {
        m_bounds = tile;
        (void)setAltered(ilAttrContents);
    }
    m_grid.SetBounds(m_bounds.x, m_bounds.y, m_bounds.nx, m_bounds.ny, keepPages);
    if (!keepPages && !smartTileEmpty(old) && !m_bounds.contains(old)) {
        // The dropped pages read as the fill value from now on; if the bounds grow over them
        // again they must not be taken from the seed a second time.
        ilTile seedTile(m_seedTile, m_bounds);
        m_seedTile = smartTileEmpty(seedTile) ? kSmartEmptyBounds : seedTile;
        MarkContentChanged();
    }
}

void ilSmartImage::AddToBounds_(const ilTile& tile)
{
    ilTile b = m_bounds;
    MergeSpan(b.x, b.nx, tile.x, tile.nx);
    MergeSpan(b.y, b.ny, tile.y, tile.ny);
    MergeSpan(b.z, b.nz, tile.z, tile.nz);
    SetBounds_(b, 1);
}

void ilSmartImage::ExpandBounds(int margin)
{
    const int x0 = PageBase(m_bounds.x - margin);
    const int y0 = PageBase(m_bounds.y - margin);
    const int x1 = PageBase(m_bounds.x + m_bounds.nx + margin + 127);
    const int y1 = PageBase(m_bounds.y + m_bounds.ny + margin + 127);
    SetBounds_(ilTile(x0, y0, 0, x1 - x0, y1 - y0, 1), 1);
}

void ilSmartImage::ShrinkBounds_()
{
    if (m_size.c == 1 && (fillWord() & 0xffu) != 0)
        return; // a fully set mask does not shrink
    if (smartTileEmpty(m_bounds))
        return;
    const std::uint32_t fill = fillWord();
    ilTile merged(0, 0, 0, 0, 0, 0);
    {
        PageIterator pages(&m_grid, m_bounds.x, m_bounds.y, m_bounds.nx, m_bounds.ny, 0, 0);
        int x = 0, y = 0;
        while (SmartImgPage* page = pages.GetNext(x, y)) {
            const SmartImageCache::Lock lock;
            (void)page->WalkPage(nullptr);
            const PageData* record = page->GetPageData();
            if (record && record->m_state == PageData::eSolid &&
                (m_size.c == 1 ? (record->m_solidValue & 0xffu) == (fill & 0xffu) : record->m_solidValue == fill))
                continue;
            MergeSpan(merged.x, merged.nx, x, kPageSide);
            MergeSpan(merged.y, merged.ny, y, kPageSide);
            MergeSpan(merged.z, merged.nz, 0, 1);
        }
    }
    ilTile b(m_bounds, merged);
    if (smartTileEmpty(b) || b.nz <= 0)
        b = kSmartEmptyBounds;
    SetBounds_(b, 1);
}

void ilSmartImage::ForceShrinkAttempt(bool force)
{
    if (m_size.c == 1 && (fillWord() & 0xffu) != 0 && !force)
        return;
    ilTile previous(0, 0, 0, -1, -1, -1); // differs from any bounds
    while (!(previous == m_bounds)) {
        previous = m_bounds;
        bool empty = smartTileEmpty(m_bounds);
        if (!empty) {
            ShrinkBounds_();
            empty = smartTileEmpty(m_bounds);
        }
        ilTile b = m_bounds;
        while (!empty && IsPixelRowSolid_(b.y + b.ny - 1)) {
            if (--b.ny <= 0)
                empty = true;
        }
        while (!empty && IsPixelColumnSolid_(b.x + b.nx - 1)) {
            if (--b.nx <= 0)
                empty = true;
        }
        while (!empty && IsPixelRowSolid_(b.y)) {
            ++b.y;
            if (--b.ny <= 0)
                empty = true;
        }
        while (!empty && IsPixelColumnSolid_(b.x)) {
            ++b.x;
            if (--b.nx <= 0)
                empty = true;
        }
        if (empty) {
            m_bounds = kSmartEmptyBounds;
            m_grid.SetBounds(0, 0, 0, 0, 1);
            setSizeFromBounds();
            (void)setAltered(ilAttrContents);
            break;
        }
        m_bounds = b;
        m_grid.SetBounds(b.x, b.y, b.nx, b.ny, 1);
        setSizeFromBounds();
        (void)setAltered(ilAttrContents);
    }
}

// The line spans the whole stored range (pixels -102400 to 102399): a shorter strip would pass
// over paint beyond it, and the shrink would then drop that paint from the bounds.
int ilSmartImage::IsPixelRowSolid_(int y)
{
    return isPixelLineSolid(ilTile(-kPageCoordLimit, y, 0, 2 * kPageCoordLimit, 1, 1));
}

int ilSmartImage::IsPixelColumnSolid_(int x)
{
    return isPixelLineSolid(ilTile(x, -kPageCoordLimit, 0, 1, 2 * kPageCoordLimit, 1));
}

int ilSmartImage::isPixelLineSolid(const ilTile& lineTile)
{
    // Only the line's part inside the bounds counts: outside, every pixel reads as the fill.
    const ilTile line(lineTile, m_bounds);
    if (smartTileEmpty(line))
        return 1;
    const std::uint32_t fill = fillWord();
    const std::uint32_t mask = m_size.c == 1 ? 0xffu : 0xffffffffu;
    PageIterator pages(&m_grid, line.x, line.y, line.nx, line.ny, 0, 1);
    int ox = 0, oy = 0;
    while (SmartImgPage* page = pages.GetNext(ox, oy)) {
        // At most one line of one page is read: done under the lock rather than with a pin.
        const SmartImageCache::Lock lock;
        page->Realize(SmartImgPage::eRead);
        const PageData* record = page->GetPageData();
        if (!record)
            return 0;
        if (record->m_state == PageData::eSolid) {
            if ((record->m_solidValue & mask) != (fill & mask))
                return 0;
            continue;
        }
        if (record->m_state != PageData::eValidInMem || !record->m_pixels)
            return 0;
        // Every pixel is compared exactly: sums of several pixels can match the fill's while
        // the pixels themselves differ.
        const ilTile part(line, ilTile(ox, oy, 0, kPageSide, kPageSide, 1));
        for (int y = part.y - oy; y < part.y + part.ny - oy; ++y)
            for (int x = part.x - ox; x < part.x + part.nx - ox; ++x) {
                const int i = y * kPageSide + x;
                const std::uint32_t pixel = m_size.c == 1 ? record->smallPixels()[i] : record->bigPixels()[i];
                if (pixel != (fill & mask))
                    return 0;
            }
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Attributes

void ilSmartImage::reset()
{
    ilImage::reset();
    m_grid.SetFillWord(fillWord());
    if (m_shrinkPending) {
        ShrinkBounds_();
        m_shrinkPending = 0;
    }
    m_bounds.nz = 1;
    m_grid.SetBounds(m_bounds.x, m_bounds.y, m_bounds.nx, m_bounds.ny, 1);
    setSizeFromBounds();
    keepStatus(ilStatusOK);
}

void ilSmartImage::lockedResetCheck()
{
    const SmartImageCache::Lock lock;
    (void)resetCheck();
}

bool ilSmartImage::HasLostPages() const
{
    const SmartImageCache::Lock lock;
    for (const PageCluster* c = &m_grid.GetRootCluster(); c; c = c->m_next)
        for (const SmartImgPage& slot : c->m_slots)
            if (const PageData* record = slot.GetPageData(); record && record->m_lost)
                return true;
    return false;
}

void ilSmartImage::keepStatus(ilStatus st)
{
    const SmartImageCache::Lock lock; // readers on several threads may store a status at once
    // A lost page outlasts the operations after the read that met it, until it is overwritten:
    // a save or an undo snapshot must still see that the image holds the marker pattern.
    if (st == ilStatusOK && m_status == ilStatusPageLost && HasLostPages())
        st = ilStatusPageLost;
    m_status = st;
}

ilStatus ilSmartImage::setFill(const ilPixel& fillIn)
{
    ilPixel fill;
    fill.convert(fillIn, ilUChar, m_size.c);
    std::uint32_t word = 0;
    if (m_size.c == 1)
        word = *static_cast<const std::uint8_t*>(fill.getData());
    else
        std::memcpy(&word, fill.getData(), 4);
    // The same value again changes no pixel (the parts outside the bounds take what they hold):
    // neither the image's stamp nor its groups' move.
    const bool sameFill = word == m_grid.GetFillWord();
    m_contentHeld = sameFill;
    m_grid.SetFillWord(word);
    const ilStatus st = ilImage::setFill(fill);
    const ilTile bounds = m_bounds;
    if (!smartTileEmpty(bounds) &&
        (bounds.x % kPageSide != 0 || bounds.y % kPageSide != 0 || bounds.nx % kPageSide != 0 ||
         bounds.ny % kPageSide != 0)) {
        // The parts of the border pages outside the bounds must read as the new fill if the
        // bounds grow over them.
        ilTile snapped = bounds;
        SnapOutTile_(snapped);
        (void)fillTile3D(snapped.x, snapped.y, 0, snapped.nx, snapped.ny, 1, fill.getData(), nullptr, &bounds);
    }
    SetBounds_(bounds, 1);
    m_contentHeld = false;
    if (!sameFill)
        MarkContentChanged();
    return st;
}

// ---------------------------------------------------------------------------------------------
// Maintenance and queries

bool ilSmartImage::IsTileSolid(const ilTile& tile, bool asIs)
{
    PageIterator pages(&m_grid, tile.x, tile.y, tile.nx, tile.ny, 0, 0);
    int x = 0, y = 0;
    while (SmartImgPage* page = pages.GetNext(x, y)) {
        const SmartImageCache::Lock lock;
        if (!asIs)
            (void)page->WalkPage(nullptr);
        const PageData* record = page->GetPageData();
        if (!record || record->m_state != PageData::eSolid)
            return false;
    }
    return true;
}

int ilSmartImage::PageCompareFunction(const void* a, const void* b)
{
    const auto offsetOf = [](const void* p) -> std::uint64_t {
        const SmartImgPage* page = *static_cast<SmartImgPage* const*>(p);
        const PageData* record = page ? page->GetPageData() : nullptr;
        return record && record->m_swapObject ? record->m_swapObject->m_offset : 0;
    };
    const std::uint64_t oa = offsetOf(a), ob = offsetOf(b);
    return oa < ob ? -1 : oa > ob ? 1 : 0;
}

void ilSmartImage::PageInAll(const ilTile* tile)
{
    if (tile && (tile->nx <= 0 || tile->ny <= 0 || tile->nz <= 0))
        return;
    const ilTile t = tile ? *tile : m_bounds;
    std::vector<SmartImgPage*> swapped;
    const SmartImageCache::Lock lock; // the states and file offsets are read as the pages go
    {
        PageIterator pages(&m_grid, t.x, t.y, t.nx, t.ny, 0, 1);
        int x = 0, y = 0;
        while (SmartImgPage* page = pages.GetNext(x, y)) {
            const PageData* record = page->GetPageData();
            if (!record)
                continue;
            if (record->m_state == PageData::eSwapped)
                swapped.push_back(page);
            else if (record->m_state == PageData::eValidInMem)
                page->Touch();
        }
    }
    if (swapped.size() > 1)
        std::sort(swapped.begin(), swapped.end(), [](SmartImgPage* a, SmartImgPage* b) {
            return PageCompareFunction(&a, &b) < 0;
        });
    for (SmartImgPage* page : swapped) {
        page->ReadLock(-1, -1);
        page->Realize(SmartImgPage::eRead);
        page->UnReadLock();
    }
}

void ilSmartImage::ForceAlphaValid()
{
    if (m_size.c != 4)
        return;
    ShrinkBounds_();
    if (smartTileEmpty(m_bounds))
        return;
    int counts[4] = {0, 0, 0, 0};
    {
        PageIterator pages(&m_grid, m_bounds.x, m_bounds.y, m_bounds.nx, m_bounds.ny, 0, 0);
        int x = 0, y = 0;
        while (SmartImgPage* page = pages.GetNext(x, y)) {
            const SmartImageCache::Lock lock;
            // A page in a swap file answers from the code noted as it went there: checking a
            // stack of many layers does not read every page back (and page others out).
            if (!page->HasSwappedAlpha()) {
                page->Realize(SmartImgPage::eRead);
                (void)page->WalkPage(nullptr);
            }
            const int code = page->CheckAlpha();
            if (code >= 0 && code <= 3)
                ++counts[code];
        }
    }
    if (counts[1] == 0 && counts[2] == 0 && counts[3] == 0)
        return;
    int kind = 2;
    if (counts[1] == 0 && counts[3] == 0)
        kind = 3;
    else if (counts[2] == 0)
        kind = 2;
    else if (counts[1] == 0)
        kind = 1;
    // Every page is repaired, valid ones too (premultiplying or forcing alpha changes them).
    // SmartImgPage::ForceAlphaValid copies a shared record first, so images that share the
    // page (snapshots, copies) keep their pixels.
    MarkContentChanged();
    PageIterator pages(&m_grid, m_bounds.x, m_bounds.y, m_bounds.nx, m_bounds.ny, 1, 0);
    int x = 0, y = 0;
    while (SmartImgPage* page = pages.GetNext(x, y)) {
        page->Realize(SmartImgPage::eRead);
        page->ForceAlphaValid(kind);
    }
}
