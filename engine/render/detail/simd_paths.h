#pragma once
// The rasterizer's row routines, one entry per instruction set, chosen once
// (internal to engine/render). Every entry evaluates the same integer
// formulas (pixel_ops.h), so each writes the same bytes as the others; the
// tests run every entry the machine can take on the same inputs.
//
// What the entries need of the processor:
//   sse2  the SSE2 intrinsics of sse2.h: any x86-64 processor (SSE2 is part
//         of the architecture); in the web build WebAssembly SIMD (a browser
//         with it, DS_SIMD=wasm); in the portable build plain C++ (any
//         processor, DS_SIMD=portable)
//   avx2  an x86-64 processor with AVX2 (Intel since 2013's Haswell, AMD
//         since 2015's Excavator), detected at run time; only in the x86
//         build (DS_SIMD=x86)
// A build with forms of its own for other processors gives the table its
// entry (and leaves out the ones it cannot compile); nothing else chooses
// between them.
#include <cstddef>
#include <cstdint>

#include "engine/render/detail/pixel_ops.h"
#include "engine/render/detail/quad_scan.h"

namespace eng::raster::detail {

struct RowRoutines {
    const char* name;
    // The processor has what the entry needs.
    bool (*runsHere)();
    // paintRow (pixel_ops.h): n premultiplied source pixels with factors and
    // an optional coverage row, source-over onto d.
    void (*paintRow)(uint8_t* d, const uint8_t* s, int n, const Factors& f, const uint8_t* clip);
    // The general (turned / scaled) picture path: rows [q.y0, q.y1) of the
    // quad, sampled as quad_scan.h says. With edgesClear (the picture's
    // border texels all have alpha 0, so edge pixels paint nothing) only the
    // inner pixels of each row are drawn.
    void (*drawRows)(Image& dst, const Mask* clip, const QuadScan& q, const uint8_t* base, ptrdiff_t stride, int w,
                     int h, const Factors& f, bool edgesClear);
    // One row of the axis-aligned (scaled, not turned) picture path, in two
    // passes. axisBlend: the texels [i0, i1) of the two source rows top and
    // bot blended vertically into vt (four 16-bit lanes a texel, texel i at
    // lane 4 * (i - i0): top * 128 + (bot - top) * wy). axisSpan: n pixels,
    // each interpolated horizontally between the blended texels at lane
    // offset col[k] of vt with weight wxs[k], painted onto d.
    void (*axisBlend)(int16_t* vt, const uint8_t* top, const uint8_t* bot, int i0, int i1, int wy);
    void (*axisSpan)(uint8_t* d, const uint8_t* clip, int n, const int16_t* vt, const int32_t* col,
                     const uint8_t* wxs, const Factors& f);
};

// The entries this build holds; the first runs wherever the build runs.
const RowRoutines* rowRoutinesTable(size_t& count);
// The entry in use: the last one the processor can run, chosen at first use.
const RowRoutines& rowRoutines();
// For tests and benchmarks: use the entry of this name. False (and nothing
// changed) when the build has none or the processor cannot run it.
bool useRowRoutines(const char* name);

// The entries' routines (rasterizer.cpp, raster_avx2.cpp).
void paintRowSse2(uint8_t* d, const uint8_t* s, int n, const Factors& f, const uint8_t* clip);
void drawRowsSse2(Image& dst, const Mask* clip, const QuadScan& q, const uint8_t* base, ptrdiff_t stride, int w,
                  int h, const Factors& f, bool edgesClear);
// The axis-aligned passes; the horizontal one in groups of four pixels from
// the first, then pixel by pixel (wider forms hand it their tails).
void blendRowsSse2(int16_t* vt, const uint8_t* top, const uint8_t* bot, int i0, int i1, int wy);
void axisSpanSse2(uint8_t* d, const uint8_t* clip, int n, const int16_t* vt, const int32_t* col, const uint8_t* wxs,
                  const Factors& f);
#if DS_SIMD_AVX2
void paintRowAvx2(uint8_t* d, const uint8_t* s, int n, const Factors& f, const uint8_t* clip);
void drawRowsAvx2(Image& dst, const Mask* clip, const QuadScan& q, const uint8_t* base, ptrdiff_t stride, int w,
                  int h, const Factors& f, bool edgesClear);
void blendRowsAvx2(int16_t* vt, const uint8_t* top, const uint8_t* bot, int i0, int i1, int wy);
void axisSpanAvx2(uint8_t* d, const uint8_t* clip, int n, const int16_t* vt, const int32_t* col, const uint8_t* wxs,
                  const Factors& f);
#endif

}  // namespace eng::raster::detail
