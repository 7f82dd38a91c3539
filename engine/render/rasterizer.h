#pragma once
// The software rasterizer. All coordinates here are pixels of the target
// (x right, y down, pixel centres at +0.5). Callers convert from design space.
#include "engine/render/image.h"

namespace eng::raster {

struct Paint {
    Color4F tint{1, 1, 1, 1};   // multiplied into the texels (r, g, b); a is ignored
    float opacity = 1.0f;       // multiplied into alpha
    const Mask* clip = nullptr; // coverage the result is multiplied by; nullptr = none
    // Only these target pixels are touched (nullptr = all). Every pixel inside
    // gets exactly the bytes the unrestricted draw gives it. drawImage honours
    // it; the other primitives do not (callers that redraw a part of a kept
    // frame use drawImage only).
    const IntRect* scissor = nullptr;
};

void clear(Image& dst, Color4B premultiplied);

// Draws the srcRect part of src, mapped by toDst (src pixel coords of srcRect's
// top-left corner = (0,0), x right, y down -> dst pixels), bilinear sampled,
// with anti-aliased quad edges, source-over onto dst.
void drawImage(Image& dst, const Image& src, const IntRect& srcRect, const Affine& toDst, const Paint& paint);
// True when that drawImage would set every pixel of dst to a value that does
// not depend on what dst held: an opaque picture at full opacity, unclipped,
// moved by whole pixels only, covering all of dst. Whatever dst held before
// (a clear, for one) is then overwritten anyway.
bool drawImageCoversAll(const Image& dst, const Image& src, const IntRect& srcRect, const Affine& toDst,
                        const Paint& paint);

// Stencil rendering: coverage of the same quad into a mask. With alphaThreshold
// >= 1 the texel alpha (times opacity) is the coverage; below 1 a texel passes
// fully when its alpha is greater than the threshold, else not at all.
// Coverage combines with what the mask holds as max().
void drawImageToMask(Mask& dst, const Image& src, const IntRect& srcRect, const Affine& toDst,
                     float opacity, float alphaThreshold, const Mask* clip);

// Mask algebra used by clipping nodes.
void multiplyMask(Mask& m, const Mask& by);         // m = m * by
void invertMask(Mask& m);                           // m = 255 - m

// Anti-aliased solid triangle list (3 points per triangle), for particles,
// streaks and primitives; colour is straight (not premultiplied) RGBA.
void fillTriangles(Image& dst, const Vec2* pts, size_t count, Color4F color, const Paint& paint);

// Textured triangle list (3 vertices each): uvs are positions in src texels
// (x right, y down, 0..width / 0..height), sampled bilinearly with the edges
// clamped; colors are straight RGBA per vertex, interpolated across each
// triangle and multiplied into the texels (then the paint's tint and opacity).
// An empty src draws as opaque white. The list is composited in one pass, so
// triangles sharing an edge leave no seam (for ribbons such as motion streaks).
void drawTexturedTriangles(Image& dst, const Image& src, const Vec2* pts, const Vec2* uvs, const Color4F* colors,
                           size_t count, const Paint& paint);

}  // namespace eng::raster
