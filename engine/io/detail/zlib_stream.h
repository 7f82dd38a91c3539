#pragma once
// The zlib wrapper around deflate data (a two-byte header, an Adler-32 of
// the inflated bytes after it), for the PNG decoder and the compressor.
// Private to engine/io.
#include <libdeflate.h>

#include <cstddef>
#include <cstdint>

namespace eng::codec::detail {

// Adler-32 of data[0, size) continued from `adler` (1 starts a stream), as
// zlib defines it. The web build's is ours (its 128-bit vectors); elsewhere
// libdeflate's, which picks the processor's widest form at run time.
uint32_t adler32(uint32_t adler, const uint8_t* data, size_t size);
// Ours, in SSE2 (WebAssembly SIMD in the web build); for the tests on every build.
uint32_t adler32Sse2(uint32_t adler, const uint8_t* data, size_t size);

// Inflates one zlib stream of in[0, size) into exactly outSize bytes, the
// result codes as libdeflate_zlib_decompress gives them (BAD_DATA for a bad
// header or checksum, SHORT_OUTPUT when it inflates to fewer bytes,
// INSUFFICIENT_SPACE to more).
libdeflate_result inflateZlib(libdeflate_decompressor* d, const uint8_t* in, size_t size, uint8_t* out,
                              size_t outSize);

}  // namespace eng::codec::detail
