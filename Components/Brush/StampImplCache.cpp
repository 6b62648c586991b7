/*
 * Finds rendered dabs through a hash table and orders them by use in a circular list whose head is
 * the most recent. A look-up takes a known entry out of the ring, or builds, accounts and trims
 * for a new one, and then puts it at the head. Table and ring hold the same entries between calls,
 * so code that removes an entry from one must remove it from the other.
 */
#include "StampImplCache.h"

#include "ILStampImg.h"
#include "Stamp.h"

#include <algorithm>

StampImplInst::StampImplInst(const Stamp* stamp, float dx, float dy) : m_key(stamp, dx, dy, 1) { build(stamp, dx, dy); }

StampImplInst::StampImplInst(const Stamp* stamp, float dx, float dy, const ILStampImgKey& key) : m_key(key)
{
    build(stamp, dx, dy);
}

void StampImplInst::build(const Stamp* stamp, float dx, float dy)
{
    // The private copy shields the dab from later changes to the caller's stamp; a null stamp
    // gives a default one.
    m_stamp = stamp ? new Stamp(*stamp) : new Stamp;
    m_stamp->ref();
    // The key must be initialised before this runs, because the image receives the address of the
    // transform inside it.
    m_image = new ILStampImg(m_stamp, &m_key.getTransform());
    m_image->ref();
    m_image->set_center_offset(dx, dy);
}

StampImplInst::~StampImplInst()
{
    // The image observes the stamp copy: it goes first.
    ilImage::sRelease(m_image);
    Resource::unref(m_stamp);
}

// ---------------------------------------------------------------------------------------------

StampImplCache::StampImplCache() : m_table(new ComplexTable<ILStampImgKey, StampImplInst*>(kBuckets)) {}

StampImplCache::~StampImplCache()
{
    invalidate();
    delete m_table;
}

void StampImplCache::unlink(StampImplInst* inst)
{
    // A self-linked entry is either alone in the ring or in no ring at all; the head tells which.
    if (inst->m_next == inst) {
        if (m_head == inst)
            m_head = nullptr;
    } else {
        inst->m_prev->m_next = inst->m_next;
        inst->m_next->m_prev = inst->m_prev;
        if (m_head == inst)
            m_head = inst->m_next;
    }
    inst->m_next = inst->m_prev = inst;
}

void StampImplCache::pushFront(StampImplInst* inst)
{
    if (m_head) {
        // Between the least recent (the head's previous) and the old head.
        inst->m_next = m_head;
        inst->m_prev = m_head->m_prev;
        m_head->m_prev->m_next = inst;
        m_head->m_prev = inst;
    } else {
        inst->m_next = inst->m_prev = inst;
    }
    m_head = inst;
}

void StampImplCache::destroy(StampImplInst* inst)
{
    ++m_changes;
    unlink(inst);
    --m_count;
    // The total may have been capped at INT32_MAX, so subtracting could pass below zero without
    // the clamp.
    m_bytes = std::max(0, m_bytes - inst->m_accounted);
    delete inst;
}

StampImplInst* StampImplCache::get_instance(const Stamp* stamp, float dx, float dy)
{
    ++m_changes;
    const ILStampImgKey key(stamp, dx, dy, 1);
    StampImplInst* inst = nullptr;
    if (StampImplInst** found = m_table->find(key)) {
        inst = *found;
        ++m_hits;
        // The key leaves the source out: the cached dab follows the current colour source.
        if (stamp && inst->m_stamp->get_source() != stamp->get_source())
            inst->m_stamp->set_source(stamp->get_source());
        unlink(inst);
    } else {
        ++m_misses;
        inst = new StampImplInst(stamp, dx, dy, key);
        m_table->add(key, inst);
        // The size is known once the image has brought itself up to date (reading an attribute
        // does that); its pixels are still drawn only at the first read.
        (void)inst->m_image->getWidth();
        // The amount is stored so that destroy subtracts exactly what was added, even if the
        // image's memory use changes later.
        inst->m_accounted = inst->m_image->mem_used() + StampImplInst::kOverheadBytes;
        ++m_count;
        m_bytes = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t(m_bytes) + inst->m_accounted, INT32_MAX));
        // The new entry is counted but not yet linked, so trimming cannot evict it, even if it
        // alone exceeds the limit. With a limit of 1000, entries of 400 (oldest) and 500 and a new
        // one of 300 make 1200; the 400 goes and 800 remain.
        trim_cache_();
    }
    pushFront(inst);
    return inst;
}

void StampImplCache::trim_cache_()
{
    while (m_head && m_bytes > m_limit) {
        StampImplInst* victim = m_head->m_prev;
        StampImplInst* removed = nullptr;
        const ILStampImgKey key(victim->m_key);
        (void)m_table->find_and_remove(removed, key);
        destroy(victim);
    }
}

void StampImplCache::invalidate()
{
    // The table keeps pointers to the destroyed entries until it is replaced below, so no look-up
    // may happen in between.
    while (m_head)
        destroy(m_head);
    m_count = 0;
    m_bytes = 0;
    delete m_table;
    m_table = new ComplexTable<ILStampImgKey, StampImplInst*>(kBuckets);
    ++m_changes;
}
