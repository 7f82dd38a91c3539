#pragma once
#include "engine/render/capsule_layer.h"
#include "engine/scene/node.h"

namespace eng {

// Segments with round caps, anti-aliased, kept as a growing raster so a frame
// costs the same however many segments were added. Only what lies within one
// visible size around the node's own screen-sized box (node space x from -W
// to 2W, y from -H to 2H) is kept: no scene shows a draw node's content
// further off, and a segment reaching a million units away costs no more.
class DrawNode : public Node {
public:
    static RefPtr<DrawNode> create();
    bool init() override;
    // Thick line from a to b (node space) with semicircular caps of `radius`.
    void drawSegment(Vec2 a, Vec2 b, float radius, const Color4F& color);
    void drawDot(Vec2 p, float radius, const Color4F& color) { drawSegment(p, p, radius, color); }
    void clear();
    // Width of hairlines drawn by line primitives; kept for callers that set it.
    void setLineWidth(float w) { lineWidth_ = w; }
    float getLineWidth() const { return lineWidth_; }
    size_t getSegmentCount() const { return segments_; }
    // Optional record of the segments as given (off by default), for tests
    // that check geometry exactly; clear() empties it too.
    struct Segment {
        Vec2 a, b;
        float radius;
        Color4F color;
    };
    void setRecordSegments(bool on) { recordSegments_ = on; }
    const std::vector<Segment>& getRecordedSegments() const { return recorded_; }
    const CapsuleLayer& getLayer() const { return layer_; }

    void draw(DrawContext& ctx, const Affine& nodeToWorld) override;
    void drawStencil(StencilContext& sc, const Affine& nodeToPixel) override;

private:
    CapsuleLayer layer_;
    float lineWidth_ = 1;
    size_t segments_ = 0;
    bool recordSegments_ = false;
    std::vector<Segment> recorded_;
};

}  // namespace eng
