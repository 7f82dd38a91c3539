#pragma once
#include <vector>

#include "engine/render/capsule_layer.h"
#include "engine/scene/node.h"

namespace eng {

// Segments with round caps, anti-aliased, kept as a growing raster so a frame
// costs the same however many segments were added. Only what lies within one
// visible size around the node's own screen-sized box (node space x from -W
// to 2W, y from -H to 2H) is kept: no scene shows a draw node's content
// further off, and a segment reaching a million units away costs no more.
// The segments themselves are kept too: a cache that holds the drawn result
// (a clipping node's) may let the raster go, and the node rebuilds it from
// them when drawn again.
class DrawNode : public Node {
public:
    static RefPtr<DrawNode> create();
    bool init() override;
    // Thick line from a to b (node space) with semicircular caps of `radius`.
    void drawSegment(Vec2 a, Vec2 b, float radius, const Color4F& color);
    void drawDot(Vec2 p, float radius, const Color4F& color) { drawSegment(p, p, radius, color); }
    // Forgets every segment. A raster that was let go (releaseRaster) is not
    // made again for the segments drawn after; the next draw makes it.
    void clear();
    // Width of hairlines drawn by line primitives; kept for callers that set it.
    void setLineWidth(float w) { lineWidth_ = w; }
    float getLineWidth() const { return lineWidth_; }
    size_t getSegmentCount() const { return segments_.size(); }
    struct Segment {
        Vec2 a, b;
        float radius;
        Color4F color;
    };
    // Optional record of the segments given from now on (off by default), for
    // tests that check geometry exactly; clear() empties it too.
    void setRecordSegments(bool on) { recordSegments_ = on; }
    const std::vector<Segment>& getRecordedSegments() const { return recorded_; }
    // The raster (rebuilt first when it was let go).
    const CapsuleLayer& getLayer() const;

    // Frees the raster; the next draw rebuilds it, to the byte, from the
    // segments. For caches that keep what this node drew.
    void releaseRaster();
    bool hasRaster() const { return !rasterReleased_; }
    // Bytes held by the raster and by the kept segments.
    size_t getRasterBytes() const { return layer_.memoryBytes(); }
    size_t getSegmentBytes() const { return segments_.capacity() * sizeof(Segment); }

    void draw(DrawContext& ctx, const Affine& nodeToWorld) override;
    // Not followed: a frame with one is drawn whole.
    bool getDrawDamage(const DrawContext&, const Affine&, DrawDamage&) override { return false; }
    void drawStencil(StencilContext& sc, const Affine& nodeToPixel) override;
    // What the segments cover, their soft edge included.
    bool getStableDrawBounds(Rect& out) const override;
    uint64_t getContentRevision() const override { return revision_; }

private:
    void ensureRaster() const;

    mutable CapsuleLayer layer_;
    mutable bool rasterReleased_ = false;
    std::vector<Segment> segments_;
    Rect bounds_;
    Rect drawable_;  // node space; see the class comment
    uint64_t revision_ = 0;
    float lineWidth_ = 1;
    bool recordSegments_ = false;
    std::vector<Segment> recorded_;
};

}  // namespace eng
