#pragma once
// Process-wide switches of paged-image storage: the going-down flag, checking mode, the thread
// mode and how paged images are recognised. They belong to the paged image (ilSmartImage), whose
// static members of the same names refer to these; page records, the page cache and the swap
// files read and set them here because they sit below the paged image.
//
// Set before threads start (or, for the going-down flag, once on a failure); read without a lock.

#include <atomic>
#include <cstdint>

struct SmartImageFlags {
    // 0 normally. Set to 1 by the first failed consistency check and at process exit: from then
    // on the checks are skipped, the budget and victim searches do nothing and swap writes
    // announce themselves. Never cleared by the system (tests may clear it).
    static int GoingDown;
    // Checking mode: -1 until the page cache is made, then 1 when ORBEL_SP_SMARTIMAGE_CHECKING is
    // set (lists verified after every change, page memory filled with test values) else 0.
    static int SmartImageParanoidChecking_;
    // Non-zero while pages may be used from several threads; the page lock calls run only then
    // (they do nothing in any case).
    static int SP_Multi_Threaded;
    // 1: paged images are recognised by class number 100; 0: by class name (the page cache sets
    // it from ORBEL_SP_USE_OLD_IMAGEID when it is made).
    static int UseNewImageID;

    // Sets GoingDown unless it is set already.
    static void sSetGoingDown() noexcept
    {
        if (GoingDown == 0)
            GoingDown = 1;
    }
    static bool sChecking() noexcept { return SmartImageParanoidChecking_ > 0; }
};

// The number of painter operations under way, kept by the painters of the brush engine (which
// sits above image storage and drives this count through PaintOpsActivity::Scope or its own
// source). Page records consult it before testing a page for solid, so that a page that a
// painter is still blending into is not collapsed under it. 0 when no painter is running.
struct PaintOpsActivity {
    // The engine may install its own count instead of the counter below; null: the counter.
    static int (*sm_source)();
    // Atomic: painters on other threads count while page records consult it.
    static std::atomic<int> sm_count;

    static int InOperation() noexcept { return sm_source ? sm_source() : sm_count.load(); }

    // Counts one operation for its lifetime.
    class Scope {
    public:
        Scope() noexcept { ++sm_count; }
        ~Scope() { --sm_count; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };
};
