#pragma once
// A growing raster of capsules (thick segments with round caps). Adding a
// capsule rasterizes it once into sparse tiles; drawing composites the tiles,
// so the cost of a frame does not grow with the number of capsules held.
#include <memory>
#include <unordered_map>

#include "engine/render/image.h"
#include "engine/render/rasterizer.h"

namespace eng {

class CapsuleLayer {
public:
    CapsuleLayer();
    ~CapsuleLayer();
    CapsuleLayer(CapsuleLayer&&) noexcept;
    CapsuleLayer& operator=(CapsuleLayer&&) noexcept;

    // a, b, radius in layer units (y up, one unit = one pixel at scale 1);
    // colour straight RGBA 0..1, blended source-over onto what is there.
    // Coverage is exact capsule area per pixel with a ~1 px soft edge.
    // A point or radius that is not finite, or beyond 2^24 units (no drawing
    // means that), is bad input: the capsule is ignored, with one log line
    // for the layer.
    void addCapsule(Vec2 a, Vec2 b, float radius, Color4F color);
    // The part of the layer (layer units) that can ever be shown: capsules are
    // kept only inside it, so one reaching far off (a finger's path to a
    // point a million units away, a radius of 10,000) costs no more than the
    // area. Unlimited until set; applies to capsules added afterwards.
    void setDrawableArea(const Rect& area);
    // Tiles held (64 x 64 pixels each, about 16 KB): what the layer costs.
    size_t tileCount() const;
    void clear();
    bool empty() const;
    // Bounds of everything drawn, in layer units (empty rect when nothing).
    Rect bounds() const;

    // localToDst maps layer units (y up) to target pixels (y down).
    void composite(Image& dst, const Affine& localToDst, const raster::Paint& paint) const;
    void compositeToMask(Mask& dst, const Affine& localToDst, float alphaThreshold, const Mask* clip) const;

    // Bytes held (tiles and the flattened copy), for memory reports.
    size_t memoryBytes() const;

    // Coverage alpha (0..255) at a layer point, for tests and hit tests.
    uint8_t alphaAt(Vec2 p) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Pure geometry, used by the layer and by tools that rasterize offline:
// coverage (0..1) of the capsule a-b/radius over the pixel whose centre is p.
float capsuleCoverage(Vec2 p, Vec2 a, Vec2 b, float radius);

}  // namespace eng
