#pragma once
// Vector paths of the rasterizer (internal to engine/render). The SSE2 forms
// work on every x86-64; the AVX2 forms are taken when the CPU has AVX2
// (checked once, at run time). Both evaluate the same integer formulas, so
// they write the same bytes; the tests run both on the same inputs.
#include <cstddef>
#include <cstdint>

#include "engine/render/pixel_ops.h"
#include "engine/render/quad_scan.h"

namespace eng::raster::detail {

enum class SimdPath { Sse2, Avx2 };

#if DS_SIMD_AVX2
SimdPath simdPath();
bool cpuHasAvx2();
// For tests and benchmarks. False (and nothing changed) when the CPU cannot
// take the path asked for.
bool setSimdPath(SimdPath path);
#else
// A build without the AVX2 forms (WebAssembly): the AVX2 branches fold away.
constexpr SimdPath simdPath() { return SimdPath::Sse2; }
#endif

// AVX2 forms; call only while simdPath() is Avx2.

// The general (turned / scaled) picture path: rows [q.y0, q.y1) of the quad,
// every pixel painted as drawImage's SSE2 code paints it. With edgesClear
// (the picture's border texels all have alpha 0, so edge pixels paint
// nothing) only the inner pixels of each row are drawn. Edge texels are
// gathered with 32-bit offsets from base: the caller keeps the picture's
// rows within 2^31 bytes.
void drawRowsAvx2(Image& dst, const Mask* clip, const QuadScan& q, const uint8_t* base, ptrdiff_t stride, int w,
                  int h, const Factors& f, bool edgesClear);

// paintRow (pixel_ops.h) in AVX2: n source pixels with factors and an
// optional coverage row, source-over onto d.
void paintRowAvx2(uint8_t* d, const uint8_t* s, int n, const Factors& f, const uint8_t* clip);

}  // namespace eng::raster::detail
