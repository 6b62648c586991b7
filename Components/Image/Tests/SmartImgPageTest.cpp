/*
 * Exercises one page slot and the record behind it, through creation, sharing, writing, collapsing
 * to a single value, retaining, seeding and paging out. A slot points at a PageData record that
 * several slots can share, and Realize, given the intended access, decides whether that record can
 * be used as it is, needs memory or must first be replaced by a private one. The tests then read
 * the record's state, share count, flags and pixels directly, and compare the cache's byte count
 * with the fixture's base value to see whether a page holds memory. Slots come from a helper class
 * whose destructor drops the record, so a test may stop at a failed assertion without leaving one
 * behind.
 */
#include "SmartImgPage.h"

#include "PCoreMemMgr.h"
#include "PageStorageTestSupport.h"
#include "PageWrapper.h"
#include "ilConstImg.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// A slot that gives its record back when the test ends, however it ends.
class slotTestSlot : public SmartImgPage {
public:
    using SmartImgPage::SmartImgPage;
    // A retained record survives UnRef, so the retain has to end first. With one share left, the
    // first step calls DontRetain and the second UnRef; if the share is already gone, DontRetain
    // alone empties the slot. The limit of three steps keeps a record that refuses to go from
    // hanging the test run.
    ~slotTestSlot()
    {
        for (int step = 0; step < 3 && GetPageData(); ++step) {
            if (GetPageData()->m_retained)
                DontRetain();
            else
                UnRef(1);
        }
    }
};

// Writes straight into the record, past any copy-on-write, so every slot sharing it sees the
// noise. Call Realize for writing first: the page must be in memory. A failed ASSERT here leaves
// only this helper, and the calling test carries on.
void slotTestWriteNoise(SmartImgPage& slot, std::uint32_t seed)
{
    PageData* record = slot.GetPageData();
    ASSERT_EQ(record->m_state, PageData::eValidInMem);
    const auto page = pageStorageMakePage(PageKind::eNoise, record->isBig(), seed);
    std::memcpy(record->m_pixels, page.data(), page.size());
}

// Compares page memory only. A solid or paged-out record has no pixels and gives false, even if
// its value would match.
bool slotTestHolds(const SmartImgPage& slot, const std::vector<unsigned char>& expected)
{
    const PageData* record = slot.GetPageData();
    return record && record->m_pixels && std::memcmp(record->m_pixels, expected.data(), expected.size()) == 0;
}

} // namespace

using SmartImgPageTest = PageStorageTest;

TEST_F(SmartImgPageTest, NewSlotsAreSolidRecords)
{
    // The same value is given to both sizes: four bytes keep 0x11223344, while one byte keeps only
    // the low part, 0x44.
    slotTestSlot big(0x11223344u, 4), small(0x11223344u, 1);
    ASSERT_NE(big.GetPageData(), nullptr);
    EXPECT_EQ(big.GetPageData()->m_state, PageData::eSolid);
    EXPECT_EQ(big.GetPageData()->m_solidValue, 0x11223344u);
    // The shift is the base-two logarithm of the pixel size: 1 << 2 is 4 bytes, and 1 << 0 below
    // is 1 byte.
    EXPECT_EQ(big.GetPageData()->m_pixelShift, 2);
    EXPECT_EQ(big.GetPageData()->m_shareCount, 1);
    EXPECT_EQ(small.GetPageData()->m_solidValue, 0x44u);
    EXPECT_EQ(small.GetPageData()->m_bytesPerPixel, 1);
    EXPECT_EQ(small.GetPageData()->m_pixelShift, 0);
    EXPECT_EQ(m_cache->GetBytesInUse(), m_baseBytes) << "solid pages hold no memory";

    slotTestSlot odd(0, 3);
    EXPECT_EQ(SmartImageFlags::GoingDown, 1) << "a page of 3 bytes per pixel is a broken invariant";
}

// Two slots share one record; writing through one gives it a private copy with the same pixels
// while the other keeps the old record and pixels.
TEST_F(SmartImgPageTest, WriteToASharedRecordCopiesIt)
{
    for (int bytes : {4, 1}) {
        SCOPED_TRACE(bytes);
        // Slot b starts without a record and gets one from Reference, which raises the share count
        // from 1 to 2 instead of copying pixels.
        slotTestSlot a(0, bytes), b;
        a.Realize(SmartImgPage::eWrite);
        slotTestWriteNoise(a, 11);
        const auto original = pageStorageMakePage(PageKind::eNoise, bytes == 4, 11);
        b.Reference(a.GetPageData());
        PageData* shared = a.GetPageData();
        ASSERT_EQ(shared->m_shareCount, 2);

        b.Realize(SmartImgPage::eWrite);
        ASSERT_NE(b.GetPageData(), shared);
        EXPECT_EQ(shared->m_shareCount, 1);
        EXPECT_EQ(b.GetPageData()->m_state, PageData::eValidInMem);
        // The private copy remembers the record it was made from. The overwrite test below expects
        // null here, because no pixels are taken over there.
        EXPECT_EQ(b.GetPageData()->m_duplicateOf, shared);
        EXPECT_TRUE(slotTestHolds(b, original));
        // Flipping all bits of a byte changes it whatever the noise held, so the comparison with
        // the original must fail for b.
        static_cast<unsigned char*>(b.GetPageData()->m_pixels)[100] ^= 0xff;
        EXPECT_TRUE(slotTestHolds(a, original)) << "the other slot sees the old pixels";
        EXPECT_FALSE(slotTestHolds(b, original));
        EXPECT_EQ(b.GetPageData()->m_clean, 0);
        EXPECT_TRUE(b.GetPageData()->inScanList());
    }
}

TEST_F(SmartImgPageTest, OverwritingASharedRecordStartsAFreshOne)
{
    slotTestSlot a(0, 4), b;
    a.Realize(SmartImgPage::eWrite);
    slotTestWriteNoise(a, 12);
    b.Reference(a.GetPageData());
    PageData* shared = a.GetPageData();
    // Overwriting tells Realize that the old pixels are not needed, so b leaves the shared record
    // and gets a new one without a copy. Code that goes on to change only part of the page must
    // ask for eWrite instead.
    b.Realize(SmartImgPage::eOverwrite);
    ASSERT_NE(b.GetPageData(), shared);
    EXPECT_EQ(b.GetPageData()->m_state, PageData::eValidInMem);
    EXPECT_EQ(b.GetPageData()->m_duplicateOf, nullptr) << "nothing was copied";
    EXPECT_EQ(shared->m_shareCount, 1);
    EXPECT_TRUE(slotTestHolds(a, pageStorageMakePage(PageKind::eNoise, true, 12)));

    // A private page in memory is overwritten where it is.
    PageData* own = b.GetPageData();
    b.Realize(SmartImgPage::eOverwrite);
    EXPECT_EQ(b.GetPageData(), own);

    // Overwriting for a fill leaves no memory behind.
    b.Realize(SmartImgPage::eOverwriteForFill);
    // Since b is the only holder, the record itself stays and only its state changes. FillPage
    // then makes it solid, so the pointer in own remains valid for the checks below.
    EXPECT_EQ(b.GetPageData(), own);
    b.FillPage(0x80808080u);
    EXPECT_EQ(own->m_state, PageData::eSolid);
    EXPECT_EQ(own->m_solidValue, 0x80808080u);
    EXPECT_EQ(own->m_pixels, nullptr);
    EXPECT_EQ(own->m_clean, 0) << "a fill is a write the seed merge must carry";
}

TEST_F(SmartImgPageTest, SolidPagesGetMemoryOnlyForWriting)
{
    slotTestSlot slot(0xff204080u, 4);
    // A read is answered from the single value, so callers that realize for reading must be ready
    // for a page without pixel memory.
    slot.Realize(SmartImgPage::eRead);
    EXPECT_EQ(slot.GetPageData()->m_state, PageData::eSolid);
    EXPECT_EQ(m_cache->GetBytesInUse(), m_baseBytes);
    slot.Realize(SmartImgPage::eWrite);
    PageData* record = slot.GetPageData();
    ASSERT_EQ(record->m_state, PageData::eValidInMem);
    // Going from solid to memory has to spread the value over all the pixels, or a partial write
    // would leave the rest undefined.
    EXPECT_EQ(std::count(record->bigPixels(), record->bigPixels() + kPagePixels, 0xff204080u), kPagePixels);
    EXPECT_EQ(m_cache->GetBytesInUse(), m_baseBytes + kBigPageBytes);

    // A shared solid record is copied into memory for the writer only.
    slotTestSlot solid(7, 1), other;
    other.Reference(solid.GetPageData());
    other.Realize(SmartImgPage::eWrite);
    EXPECT_EQ(solid.GetPageData()->m_state, PageData::eSolid);
    ASSERT_EQ(other.GetPageData()->m_state, PageData::eValidInMem);
    EXPECT_EQ(std::count(other.GetPageData()->smallPixels(), other.GetPageData()->smallPixels() + kPagePixels, 7),
              kPagePixels);
}

TEST_F(SmartImgPageTest, UniformPagesInTheScanListBecomeSolid)
{
    slotTestSlot slot(0, 4);
    slot.Realize(SmartImgPage::eWrite);
    // The pointer is used to the end of the test. That works because the slot is the sole holder,
    // so later writes keep the same record instead of moving to a copy.
    PageData* record = slot.GetPageData();
    Set64K(record->bigPixels(), 0x40302010u);
    ASSERT_TRUE(record->inScanList());

    // The tile covers 64 of the 128 columns. The answer 1 speaks for that half only, so the page
    // cannot be collapsed on the strength of it.
    const ilTile half(0, 0, 0, 64, 128, 1);
    EXPECT_EQ(record->CheckForSolid(&half), 1);
    EXPECT_EQ(record->m_state, PageData::eValidInMem) << "a partial test changes nothing";
    EXPECT_TRUE(record->inScanList());

    // Without a tile the whole page is tested, and a uniform one gives up its memory and leaves
    // the list.
    EXPECT_EQ(slot.WalkPage(nullptr), 1);
    EXPECT_EQ(record->m_state, PageData::eSolid);
    EXPECT_EQ(record->m_solidValue, 0x40302010u);
    EXPECT_EQ(record->m_pixels, nullptr);
    EXPECT_FALSE(record->inScanList());
    EXPECT_EQ(m_cache->GetBytesInUse(), m_baseBytes);

    // A page that is not uniform stays, has its transparency worked out and leaves the list.
    slot.Realize(SmartImgPage::eWrite);
    Set64K(record->bigPixels(), 0);
    // Index 500 is row 3, column 116 (3 * 128 + 116). One differing pixel is enough to keep the
    // page in memory.
    record->bigPixels()[500] = 0x01000000u;
    EXPECT_EQ(slot.WalkPage(nullptr), 0);
    EXPECT_EQ(record->m_state, PageData::eValidInMem);
    EXPECT_FALSE(record->inScanList());

    // A retained page is never collapsed.
    slot.Realize(SmartImgPage::eWrite);
    Set64K(record->bigPixels(), 0);
    slot.ForceRetain();
    // The walk still reports a uniform page, but the retain keeps its memory in place. A result of
    // 1 therefore does not prove that the record has become solid.
    EXPECT_EQ(slot.WalkPage(nullptr), 1);
    EXPECT_EQ(record->m_state, PageData::eValidInMem);
    slot.DontRetain();
    EXPECT_TRUE(record->inScanList()) << "the end of a retain queues the page for a solid test";
}

TEST_F(SmartImgPageTest, TransparencyOfSolidAndWrittenPages)
{
    // Expected answers are 1 for fully transparent, 2 for fully opaque and 0 for anything between.
    // With four bytes only the top one counts, so 0x00ffffff gives 1 despite its white colour.
    // With one byte the value itself is the coverage: 0 gives 1, 255 gives 2 and 9 gives 0.
    const struct {
        unsigned value;
        int bytes;
        int expected;
    } cases[] = {{0x00ffffffu, 4, 1}, {0xff000000u, 4, 2}, {0x80000000u, 4, 0}, {0, 1, 1}, {255, 1, 2}, {9, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.value);
        // A solid record answers from its value, queued for a solid test or not (solid records
        // normally are not), so a compositor can skip a transparent solid page.
        for (bool queued : {true, false}) {
            SCOPED_TRACE(queued ? "in the scan list" : "not in the scan list");
            slotTestSlot slot(c.value, c.bytes);
            PageData* record = slot.GetPageData();
            // The mark is set by hand, without putting the record in a list, and goes back to 1
            // below before the slot's destructor drops the record.
            record->m_scanMark = queued ? 0 : 1;
            EXPECT_EQ(record->TestTransparency(nullptr), c.expected);
            record->m_scanMark = 1;
            EXPECT_EQ(record->m_transparency, c.expected);
        }
    }
    // The answer follows a value changed in place (the grid's fill record changes so).
    slotTestSlot fill(0u, 4);
    EXPECT_EQ(fill.GetPageData()->TestTransparency(nullptr), 1);
    fill.GetPageData()->m_solidValue = 0xff00ff00u;
    // The answer 1 stored by the first call must not be reused, as nothing announces the change of
    // value.
    EXPECT_EQ(fill.GetPageData()->TestTransparency(nullptr), 2);
    slotTestSlot slot(0, 4);
    slot.Realize(SmartImgPage::eWrite);
    Set64K(slot.GetPageData()->bigPixels(), 0xff112233u);
    EXPECT_EQ(slot.GetPageData()->TestTransparency(nullptr), 2);
}

// Copying a uniform page waiting for its test gives two solid records; while a painter is
// blending, the source is left as it is.
TEST_F(SmartImgPageTest, CopyOfAUniformPageIsSolidUnlessPaintingIsUnderWay)
{
    for (bool painting : {false, true}) {
        SCOPED_TRACE(painting);
        slotTestSlot a(0, 4), b;
        a.Realize(SmartImgPage::eWrite);
        Set64K(a.GetPageData()->bigPixels(), 0xff0000ffu);
        b.Reference(a.GetPageData());
        std::unique_ptr<PaintOpsActivity::Scope> scope;
        // The scope is declared after the slots, so it ends before they are destroyed, at the
        // close of each round. The count checked after the loop shows that it was given back.
        if (painting)
            scope = std::make_unique<PaintOpsActivity::Scope>();
        b.Realize(SmartImgPage::eWrite);
        EXPECT_EQ(a.GetPageData()->m_state, painting ? PageData::eValidInMem : PageData::eSolid);
        EXPECT_EQ(b.GetPageData()->m_state, PageData::eValidInMem) << "a write leaves the page in memory";
        EXPECT_EQ(b.GetPageData()->bigPixels()[77], 0xff0000ffu);
    }
    EXPECT_EQ(PaintOpsActivity::InOperation(), 0);
}

TEST_F(SmartImgPageTest, RetainedRecordOutlivesItsLastSlotUntilDontRetain)
{
    slotTestSlot slot(0, 4);
    slot.Realize(SmartImgPage::eWrite);
    slot.ForceRetain();
    PageData* record = slot.GetPageData();
    EXPECT_EQ(record->m_retained, 0xff);
    EXPECT_EQ(record->m_list, PageData::eLockedList);
    EXPECT_FALSE(record->inScanList());
    slot.ForceRetain(); // already retained: no second count
    EXPECT_EQ(record->m_retainCount, 1);

    // Dropping the last share brings the count to 0, yet the slot keeps its pointer, since
    // DontRetain needs it to find the record and finish the release.
    slot.UnRef(4242);
    ASSERT_EQ(slot.GetPageData(), record) << "kept for DontRetain";
    EXPECT_EQ(record->m_signature, PageData::kAlive);
    EXPECT_EQ(record->m_shareCount, 0);
    slot.UnRef(4243); // a second drop of the same share does nothing
    EXPECT_EQ(record->m_signature, PageData::kAlive);

    slot.DontRetain();
    EXPECT_EQ(slot.GetPageData(), nullptr);
    EXPECT_EQ(record->m_signature, PageData::kDead);
    EXPECT_EQ(m_cache->GetBytesInUse(), m_baseBytes);
}

TEST_F(SmartImgPageTest, DestroyedRecordIsRecognisedBySignature)
{
    auto* slot = new SmartImgPage(0, 4);
    PageData* record = slot->GetPageData();
    slot->UnRef(1234002); // the code MakeFilled passes
    EXPECT_EQ(slot->GetPageData(), nullptr);
    delete slot;
    testing::internal::CaptureStdout();
    // The first check prints the message and sets the flag; the second also fails but stays
    // silent. The number given to UnRef appears in the text, which tells a maintainer which call
    // dropped the record.
    EXPECT_FALSE(PageData::sCheck(record));
    EXPECT_FALSE(PageData::sCheck(record)); // reported once: the flag is set now
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Tarnvale: Invalid page -- Unrefed at 1234002 (Sig - deadbeef)\n");
    EXPECT_EQ(SmartImageFlags::GoingDown, 1);
}

TEST_F(SmartImgPageTest, SeededPageCopiesItsAreaOnFirstUse)
{
    auto seed = std::make_unique<ilSPMemoryImg>(ilSize(256, 256, 1, 4), ilUChar, ilInterleaved);
    std::vector<std::uint32_t> pixels(256 * 256);
    // Each pixel encodes its own position, y in the second byte and x in the lowest, so a wrong
    // origin or swapped axes would show up at once.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            pixels[static_cast<std::size_t>(y * 256 + x)] = 0xff000000u | static_cast<std::uint32_t>(y << 8 | x);
    ASSERT_EQ(seed->setTile3D(0, 0, 0, 256, 256, 1, pixels.data()), ilStatusOK);

    slotTestSlot slot;
    // The origin places page pixel (3, 5) over image pixel (131, 5), whose value is 0xff000583.
    // The slot has no record before this call, and the pixel size follows from the seed's four
    // channels.
    slot.SetSeed(seed.get(), 128, 0);
    PageData* record = slot.GetPageData();
    ASSERT_EQ(record->m_state, PageData::eSeeded);
    EXPECT_EQ(record->m_bytesPerPixel, 4);
    EXPECT_EQ(m_cache->GetBytesInUse(), m_baseBytes) << "nothing copied before first use";

    slot.Realize(SmartImgPage::eRead);
    ASSERT_EQ(record->m_state, PageData::eValidInMem);
    // Once its area is copied, the record lets go of the seed and later reads use the page memory.
    EXPECT_EQ(record->m_seed, nullptr);
    EXPECT_EQ(record->bigPixels()[0], 0xff000080u);           // (128, 0)
    EXPECT_EQ(record->bigPixels()[5 * 128 + 3], 0xff000583u); // (131, 5)
    EXPECT_TRUE(record->inScanList());

    // And back: the page written into another image at the same place.
    auto target = std::make_unique<ilSPMemoryImg>(ilSize(256, 256, 1, 4), ilUChar, ilInterleaved);
    ASSERT_EQ(slot.CopyToSeed(target.get(), 128, 0, nullptr), ilStatusOK);
    std::uint32_t word = 0;
    ASSERT_EQ(target->getTile3D(131, 5, 0, 1, 1, 1, &word), ilStatusOK);
    EXPECT_EQ(word, 0xff000583u);
    slotTestSlot solid(0xff0000ffu, 4);
    // The solid page lands on columns 0 to 127 and rows 128 to 255, so (5, 200) lies inside it.
    // Its value is written out as pixels although the page never had memory.
    ASSERT_EQ(solid.CopyToSeed(target.get(), 0, 128, nullptr), ilStatusOK);
    ASSERT_EQ(target->getTile3D(5, 200, 0, 1, 1, 1, &word), ilStatusOK);
    EXPECT_EQ(word, 0xff0000ffu);
}

TEST_F(SmartImgPageTest, AlphaRepairOfASharedPageLeavesTheOtherSharerAlone)
{
    slotTestSlot a(0, 4), b;
    a.Realize(SmartImgPage::eWrite);
    Set64K(a.GetPageData()->bigPixels(), 0x00102030u); // colour without alpha
    a.GetPageData()->bigPixels()[9] = 0;
    b.Reference(a.GetPageData());
    EXPECT_EQ(b.CheckAlpha(), 3);
    // The repair is a write, so b first gets its own copy. There 0x00102030 becomes 0xff102030,
    // with the colour unchanged.
    b.ForceAlphaValid(1);
    EXPECT_NE(a.GetPageData(), b.GetPageData());
    EXPECT_EQ(b.GetPageData()->bigPixels()[0], 0xff102030u);
    EXPECT_EQ(a.GetPageData()->bigPixels()[0], 0x00102030u);

    slotTestSlot solid(0x00ff0000u, 4);
    EXPECT_EQ(solid.CheckAlpha(), 3);
    // For a solid page only the stored value is repaired, and no memory is needed.
    solid.ForceAlphaValid(1);
    EXPECT_EQ(solid.GetPageData()->m_solidValue, 0xffff0000u);
    EXPECT_EQ(solid.GetPageData()->m_state, PageData::eSolid);
    slotTestSlot mask(3, 1);
    EXPECT_EQ(mask.CheckAlpha(), 0);
}

TEST_F(SmartImgPageTest, PageWrapperShowsEachStateAsAnImage)
{
    slotTestSlot solid(0xff112233u, 4);
    PageWrapper wrapper(solid, SmartImgPage::eRead, nullptr);
    ASSERT_NE(wrapper.GetImage(), nullptr);
    EXPECT_FALSE(wrapper.IsMemoryImage());
    std::uint32_t word = 0;
    ASSERT_EQ(wrapper.GetImage()->getTile3D(50, 60, 0, 1, 1, 1, &word), ilStatusOK);
    EXPECT_EQ(word, 0xff112233u);

    // Written through the wrapper, the pixels land in the page memory.
    slotTestSlot page(0, 4);
    // One wrapper can be moved from slot to slot. This page is realized for writing, so the image
    // now lies directly over its memory.
    wrapper.NextPage(page, SmartImgPage::eWrite);
    ASSERT_TRUE(wrapper.IsMemoryImage());
    const std::uint32_t red = 0xff0000ffu;
    ASSERT_EQ(wrapper.GetImage()->fillTile3D(10, 20, 0, 5, 5, 1, &red), ilStatusOK);
    // Pixel (12, 22) is the centre of the filled square, which spans columns 10 to 14 and rows 20
    // to 24. Its index, 22 * 128 + 12, shows that rows are stored in image order.
    EXPECT_EQ(page.GetPageData()->bigPixels()[22 * 128 + 12], red);
    EXPECT_EQ(page.GetPageData()->bigPixels()[0], 0u);

    // A configuration shows a solid page through a scratch copy; a mask page has one channel.
    slotTestSlot mask(9, 1);
    ilConfig cfg(ilUChar, ilInterleaved, 1);
    wrapper.NextPage(mask, &cfg, SmartImgPage::eRead);
    ASSERT_TRUE(wrapper.IsMemoryImage());
    unsigned char byte = 0;
    ASSERT_EQ(wrapper.GetImage()->getTile3D(127, 127, 0, 1, 1, 1, &byte), ilStatusOK);
    EXPECT_EQ(byte, 9);
    EXPECT_EQ(mask.GetPageData()->m_state, PageData::eSolid) << "reading did not give the page memory";
}

// Pages are brought in resident first (newest first), then swapped ones in file order; the
// comparison is a strict weak order so that std::stable_sort can use it.
TEST_F(SmartImgPageTest, PageListOrderIsAStrictOrderInFileOrder)
{
    // Room for 64 big pages is far more than the six used here, so the explicit PageOut calls
    // below decide which pages leave memory.
    m_cache->SetBudgetForTest(64ull * kBigPageBytes);
    SmartImgPage::AccessTimer_ += 100; // stamps below are all different from the fresh pages' 0
    // Holding the slots by pointer lets the vector grow without copying a slot, whose destructor
    // would drop its record once too often.
    std::vector<std::unique_ptr<slotTestSlot>> slots;
    for (int i = 0; i < 6; ++i) {
        slots.push_back(std::make_unique<slotTestSlot>(0, 4));
        slots.back()->Realize(SmartImgPage::eOverwrite);
        slotTestWriteNoise(*slots.back(), static_cast<std::uint32_t>(i));
    }
    // Page out pages 3, 1 and 5 in that order: their file offsets rise in that order.
    for (int i : {3, 1, 5}) {
        void* memory = nullptr;
        ASSERT_EQ(m_cache->PageOut(slots[static_cast<std::size_t>(i)]->GetPageData(), memory),
                  SmartImageCache::ePagedOutSwapped);
        // PageOut hands the page's memory to the caller, which has to free it.
        PCoreMemMgr::freeBigPage(memory, false);
    }
    slots.push_back(std::make_unique<slotTestSlot>(0xff000000u, 4)); // solid
    slots.push_back(std::make_unique<slotTestSlot>());               // empty slot
    slots[0]->Touch();
    slots[4]->Touch(); // the newest

    std::vector<const SmartImgPage*> order;
    for (auto& s : slots)
        order.push_back(s.get());
    std::mt19937 random(3);
    // Shuffling makes sure the expected order comes from the comparison and not from the order of
    // creation.
    std::shuffle(order.begin(), order.end(), random);
    std::stable_sort(order.begin(), order.end(), PageListLess);
    // The empty slot 7 comes first. Slots 4, 0 and 2 follow from newest to oldest use, then the
    // solid slot 6 with its fresh stamp, and last 3, 1 and 5 in the order they were paged out.
    const std::vector<const SmartImgPage*> expected = {slots[7].get(), slots[4].get(), slots[0].get(),
                                                       slots[2].get(), slots[6].get(), slots[3].get(),
                                                       slots[1].get(), slots[5].get()};
    EXPECT_EQ(order, expected);

    // Checks all pairs and triples of the eight slots: no slot comes before itself, swapping the
    // arguments negates the result, and the order carries over from a to c. Sorting with a
    // comparison that breaks these rules is undefined behaviour.
    for (const SmartImgPage* a : order) {
        EXPECT_FALSE(PageListLess(a, a));
        for (const SmartImgPage* b : order) {
            EXPECT_EQ(PageListSortComparison(a, b), -PageListSortComparison(b, a));
            for (const SmartImgPage* c : order) {
                if (PageListLess(a, b) && PageListLess(b, c)) {
                    EXPECT_TRUE(PageListLess(a, c));
                }
            }
        }
    }
}
