#pragma once
// Pixel buffers of the software renderer.
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/base/math.h"

namespace eng {

// An allocator whose value-less construction leaves the bytes unset, so a
// buffer that is written whole next (a decoded picture) is not zero-filled
// first. Construction with a value (a fill, a copy) works as usual.
template <class T>
struct DefaultInitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() = default;
    template <class U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// Pixel bytes. Note: resize() to a larger size leaves the new bytes unset.
using PixelBuffer = std::vector<uint8_t, DefaultInitAllocator<uint8_t>>;

// The texels [begin, end) of a row outside which every byte is 0; begin ==
// end when the whole row is.
struct RowExtent {
    int32_t begin = 0, end = 0;
    bool empty() const { return begin >= end; }
};

// The extent of n RGBA8 texels.
inline RowExtent rowExtentOf(const uint8_t* rgba, int n) {
    auto clear = [rgba](int i) {
        uint32_t v;
        std::memcpy(&v, rgba + 4 * size_t(i), 4);
        return v == 0;
    };
    int b = 0, e = n;
    while (b < e && clear(b)) ++b;
    while (e > b && clear(e - 1)) --e;
    return b < e ? RowExtent{b, e} : RowExtent{};
}

// Premultiplied RGBA8, row 0 at the top, 4 bytes per pixel, no padding.
struct Image {
    int width = 0, height = 0;
    PixelBuffer pixels;
    // Promise that every alpha is 255, so an unmodulated blit may copy rows.
    // The decoder sets it; whoever writes pixels directly must clear it
    // (false, the default, is always safe).
    bool opaque = false;
    // Of each row, where its texels that are not all zero lie, so that a
    // scaled draw reads and blends only those (a line picture is mostly
    // transparent). A promise like opaque: the decoder fills it for
    // pictures that are not opaque; whoever writes pixels directly must
    // clear it. Empty (the default, always safe): not known; a size other
    // than height counts as not known.
    std::vector<RowExtent> rowExtents;

    Image() = default;
    // All zero (transparent).
    Image(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h) * 4, 0) {}
    // Pixels unset: for a writer that fills every byte next.
    static Image forOverwrite(int w, int h) {
        Image img;
        img.width = w;
        img.height = h;
        img.pixels.resize(size_t(w) * size_t(h) * 4);
        return img;
    }
    bool empty() const { return width <= 0 || height <= 0; }
    // The extent of every row, from the pixels.
    void noteRowExtents() {
        rowExtents.clear();
        if (!valid()) return;
        rowExtents.resize(size_t(height));
        for (int y = 0; y < height; ++y) rowExtents[size_t(y)] = rowExtentOf(row(y), width);
    }
    // Not empty, and holding the pixels its size says (a draw may be handed anything).
    bool valid() const { return !empty() && pixels.size() >= size_t(width) * size_t(height) * 4; }
    uint8_t* row(int y) { return pixels.data() + size_t(y) * size_t(width) * 4; }
    const uint8_t* row(int y) const { return pixels.data() + size_t(y) * size_t(width) * 4; }
    Color4B at(int x, int y) const {
        const uint8_t* p = row(y) + size_t(x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

// Coverage 0..255 per pixel, same layout as Image (one byte per pixel).
struct Mask {
    int width = 0, height = 0;
    std::vector<uint8_t> coverage;

    Mask() = default;
    Mask(int w, int h, uint8_t fill = 0) : width(w), height(h), coverage(size_t(w) * size_t(h), fill) {}
    uint8_t at(int x, int y) const { return coverage[size_t(y) * size_t(width) + size_t(x)]; }
};

// Integer pixel rectangle (x right, y down).
struct IntRect {
    int x = 0, y = 0, w = 0, h = 0;
};

}  // namespace eng
