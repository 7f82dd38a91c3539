// memcpy and memset of the web build, as the WebAssembly instructions
// memory.copy and memory.fill (bulk memory: Chrome 75, Firefox 79, Safari 15).
// Emscripten's own (3.1.6) hand every copy of 512 bytes or more to
// JavaScript (HEAPU8.copyWithin) and fill byte loops; the rasterizer copies
// and clears whole rows every frame, and that was a quarter of a frame.
// Only this file is compiled for bulk memory (-mbulk-memory): the whole
// program cannot be, since this toolchain's linker then wants the
// thread-local variables backed by shared memory, which a build without
// threads has not.
//
// Compiled with -fno-builtin (the compiler is not to call memcpy from
// memcpy); linked into the program itself, so these are the ones the linker
// takes.
#include <cstddef>

extern "C" void* memcpy(void* __restrict dst, const void* __restrict src, size_t n) {
    __builtin_memcpy(dst, src, n);  // memory.copy
    return dst;
}

extern "C" void* memset(void* dst, int value, size_t n) {
    __builtin_memset(dst, value, n);  // memory.fill
    return dst;
}
