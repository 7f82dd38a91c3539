/*
 * Chooses at run time which set of row routines the rasterizer uses, from a constant table. The
 * first rowRoutines() call caches best()'s pick in gInUse, and useRowRoutines() replaces it by
 * name.
 */
#include "engine/render/detail/simd_paths.h"

#include <atomic>
#include <cstring>

namespace eng::raster::detail {

namespace {

bool always() { return true; }

// Baseline first; a later entry is preferred where the processor runs it.
const RowRoutines kTable[] = {
    {"sse2", always, paintRowSse2, drawRowsSse2, blendRowsSse2, axisSpanSse2},
#if DS_SIMD_AVX2
    {"avx2", cpuHasAvx2, paintRowAvx2, drawRowsAvx2, blendRowsAvx2, axisSpanAvx2},
#endif
};
constexpr size_t kCount = sizeof kTable / sizeof kTable[0];

const RowRoutines* best() {
    const RowRoutines* pick = &kTable[0];
    for (const RowRoutines& r : kTable)
        if (r.runsHere()) pick = &r;
    return pick;
}

std::atomic<const RowRoutines*> gInUse{nullptr};

}  // namespace

const RowRoutines* rowRoutinesTable(size_t& count) {
    count = kCount;
    return kTable;
}

const RowRoutines& rowRoutines() {
    // Threads racing through the first call work out the same entry, and the table is const, so
    // relaxed order is enough.
    const RowRoutines* r = gInUse.load(std::memory_order_relaxed);
    if (!r) {
        r = best();
        gInUse.store(r, std::memory_order_relaxed);
    }
    return *r;
}

bool useRowRoutines(const char* name) {
    for (const RowRoutines& r : kTable)
        if (std::strcmp(r.name, name) == 0 && r.runsHere()) {
            gInUse.store(&r, std::memory_order_relaxed);
            return true;
        }
    // An unknown name, or one this processor cannot run, leaves the current choice as it was.
    return false;
}

}  // namespace eng::raster::detail
