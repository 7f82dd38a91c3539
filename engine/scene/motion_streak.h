#pragma once
// A ribbon that follows the node's own position and fades out behind it
// (the finger trail of the painting scene).
#include <deque>
#include <string>

#include "engine/render/texture.h"
#include "engine/scene/node.h"

namespace eng {

class MotionStreak : public Node {
public:
    // fadeSeconds: how long a ribbon point lives (> 0); minSegment: how far, in
    // the parent's points, the node must move before a new point is added
    // (>= 0); strokeWidth: the ribbon's width in the parent's points (> 0);
    // color: tint of the texture (the node's colour). The texture's rows run
    // across the ribbon and its columns along it, stretched over its length.
    // Null (with a log line) when the picture cannot be loaded or a number is
    // out of range.
    static RefPtr<MotionStreak> create(float fadeSeconds, float minSegment, float strokeWidth, const Color3B& color,
                                       const std::string& texturePath);
    static RefPtr<MotionStreak> create(float fadeSeconds, float minSegment, float strokeWidth, const Color3B& color,
                                       const RefPtr<Texture2D>& texture);

    // Clears the ribbon. The next point is where the node is at the next update,
    // so a reset followed by a move starts a fresh ribbon at the new place.
    void reset();
    // Ages the points and drops those older than the fade time, then adds the
    // node's position when there is no point yet or it lies at least
    // minSegment from the newest one. Runs every frame while the node is in
    // the running scene.
    void update(float dtSeconds);

    struct Point {
        Vec2 position;  // in the parent's space, where the node was
        float ageSeconds = 0;
    };
    // Oldest first.
    const std::deque<Point>& getPoints() const { return points_; }
    float getFadeSeconds() const { return fadeSeconds_; }
    float getMinSegment() const { return minSegment_; }
    float getStrokeWidth() const { return strokeWidth_; }
    Texture2D* getTexture() const { return texture_.get(); }

    void onEnter() override;
    // Points are drawn where they were left in the parent's space, so the
    // node's own transform does not move the ribbon.
    void draw(DrawContext& ctx, const Affine& nodeToWorld) override;
    // Nothing while it has no ribbon; a ribbon is not followed (the frame is drawn whole).
    bool getDrawDamage(const DrawContext& ctx, const Affine& nodeToWorld, DrawDamage& out) override;

private:
    MotionStreak() = default;
    float fadeSeconds_ = 1;
    float minSegment_ = 0;
    float strokeWidth_ = 1;
    RefPtr<Texture2D> texture_;
    std::deque<Point> points_;
};

}  // namespace eng
