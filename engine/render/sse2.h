#pragma once
// The SSE2 intrinsics the pixel kernels are written in (internal to
// engine/render and the codec; include this, never <emmintrin.h>):
//   DS_SIMD=x86       the compiler's, on any x86-64 processor (SSE2 is part of
//                     x86-64); the AVX2 forms beside them are chosen at run time
//                     on processors with AVX2 (Intel Haswell, AMD Excavator and later)
//   DS_SIMD=wasm      emscripten's WebAssembly SIMD forms of the same intrinsics
//                     (browsers with WebAssembly SIMD)
//   DS_SIMD=portable  plain C++ (sse2_plain.h), for any other processor
// All three give the same bytes.
#if DS_SIMD_PORTABLE
#include "engine/render/sse2_plain.h"
// The portable build has no compiler header: these names stand in for it.
using __m128i = eng::sse2plain::m128i;
using __m128 = eng::sse2plain::m128;
using namespace eng::sse2plain;
#else
#include <emmintrin.h>
#endif

namespace eng {
#if DS_SIMD_AVX2
// Whether this processor runs AVX2, asked once; the AVX2 forms of the
// rasterizer and the codec are chosen by it (raster_avx2.cpp).
bool cpuHasAvx2();
#else
inline bool cpuHasAvx2() { return false; }
#endif
}  // namespace eng
