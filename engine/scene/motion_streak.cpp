/*
 * Builds a fading ribbon from the places a node has been. Entering the scene schedules a per-frame
 * update, which ages a queue of points in the parent's space, drops expired ones and samples the
 * node's current position. Drawing reads that queue without changing it: it widens the path into
 * left and right edges, maps them to pixels and emits two textured triangles per pair of
 * neighbouring points. Fewer than two points give no ribbon, so nothing is painted then.
 */
#include "engine/scene/motion_streak.h"

#include <cmath>
#include <new>
#include <vector>

#include "engine/base/log.h"
#include "engine/io/texture_cache.h"
#include "engine/render/rasterizer.h"
#include "engine/scene/draw_context.h"

namespace eng {

namespace {
const char* kTag = "MotionStreak";
const char* kTimerKey = "MotionStreak.update";
}  // namespace

RefPtr<MotionStreak> MotionStreak::create(float fadeSeconds, float minSegment, float strokeWidth,
                                          const Color3B& color, const std::string& texturePath) {
    RefPtr<Texture2D> tex = TextureCache::getInstance()->addImage(texturePath);
    if (!tex) {
        logError(kTag, "no streak: picture \"%s\" cannot be loaded", texturePath.c_str());
        return nullptr;
    }
    return create(fadeSeconds, minSegment, strokeWidth, color, tex);
}

RefPtr<MotionStreak> MotionStreak::create(float fadeSeconds, float minSegment, float strokeWidth,
                                          const Color3B& color, const RefPtr<Texture2D>& texture) {
    if (!texture) {
        logError(kTag, "no streak: no texture given");
        return nullptr;
    }
    // The comparisons are written so that NaN fails them too.
    if (!(fadeSeconds > 0) || !(minSegment >= 0) || !(strokeWidth > 0) || !std::isfinite(fadeSeconds) ||
        !std::isfinite(minSegment) || !std::isfinite(strokeWidth)) {
        logError(kTag, "no streak: fade %g s, min segment %g, width %g (need fade > 0, segment >= 0, width > 0)",
                 double(fadeSeconds), double(minSegment), double(strokeWidth));
        return nullptr;
    }
    RefPtr<MotionStreak> s(new (std::nothrow) MotionStreak());
    if (!s || !s->init()) return nullptr;
    s->fadeSeconds_ = fadeSeconds;
    s->minSegment_ = minSegment;
    s->strokeWidth_ = strokeWidth;
    s->texture_ = texture;
    s->setColor(color);
    return s;
}

void MotionStreak::reset() { points_.clear(); }

void MotionStreak::onEnter() {
    Node::onEnter();
    // Scheduled here rather than at creation: a removal with cleanup drops
    // the node's timers, and a streak added again must follow again.
    schedule([this](float dt) { update(dt); }, 0, kTimerKey);
}

void MotionStreak::update(float dtSeconds) {
    // A zero, negative or non-finite step leaves the ages alone, but the position is still sampled
    // below. A NaN age would never reach the fade time, and its point would block the front of the
    // queue.
    if (dtSeconds > 0 && std::isfinite(dtSeconds)) {
        // New points join at the back with age 0 and all age by the same step, so the oldest is at
        // the front and expiry can stop at the first live point.
        for (Point& p : points_) p.ageSeconds += dtSeconds;
        while (!points_.empty() && points_.front().ageSeconds >= fadeSeconds_) points_.pop_front();
    }
    const Vec2 here = getPosition();
    if (points_.empty() || here.distance(points_.back().position) >= minSegment_) {
        // With no minimum a resting node would add a point every frame.
        if (!points_.empty() && here == points_.back().position) {
            // Keeping the newest point young lets the rest of the tail fade out behind a resting
            // node until this single point is left.
            points_.back().ageSeconds = 0;
            return;
        }
        points_.push_back({here, 0.0f});
    }
}

bool MotionStreak::getDrawDamage(const DrawContext&, const Affine&, DrawDamage& out) {
    out = DrawDamage{};
    // True with the empty damage set above means nothing is painted. These conditions must match
    // the early return in draw(), or a partial redraw would miss a visible ribbon.
    return points_.size() < 2 || !texture_ || opacity_ == 0;
}

void MotionStreak::draw(DrawContext& ctx, const Affine& nodeToWorld) {
    const size_t n = points_.size();
    if (n < 2 || !texture_ || opacity_ == 0) return;
    const Affine toParent = getNodeToParentTransform();
    // A node scaled to zero has no inverse transform, so its ribbon is not drawn.
    if (toParent.determinant() == 0) return;
    // Undoing the node's own transform leaves parent to world, the space the points were stored
    // in.
    const Affine parentToPixel = toParent.inverse().then(nodeToWorld).then(ctx.worldToPixel());

    // Per point a left and a right edge vertex, offset along the normal of
    // the path's direction there (central difference, so joints bend smoothly).
    std::vector<Vec2> left(n), right(n);
    const float half = strokeWidth_ * 0.5f;
    Vec2 normal(0, 1);
    for (size_t i = 0; i < n; ++i) {
        // The ends use themselves as the missing neighbour. For points (0,0), (10,0), (10,10) the
        // middle direction is (10,10), giving a normal of about (-0.71, 0.71).
        Vec2 a = points_[i == 0 ? 0 : i - 1].position, b = points_[i + 1 < n ? i + 1 : n - 1].position;
        Vec2 d = b - a;
        float len = d.length();
        // When the neighbours coincide, as on a path that doubles back, the previous normal is
        // kept instead of dividing by zero.
        if (len > 1e-6f) normal = Vec2(-d.y / len, d.x / len);
        left[i] = parentToPixel.apply(points_[i].position + normal * half);
        right[i] = parentToPixel.apply(points_[i].position - normal * half);
    }

    const float texW = float(texture_->getPixelsWide()), texH = float(texture_->getPixelsHigh());
    const Color3B& c = color_;
    std::vector<Vec2> pts, uvs;
    std::vector<Color4F> cols;
    pts.reserve((n - 1) * 6);
    uvs.reserve((n - 1) * 6);
    cols.reserve((n - 1) * 6);
    auto colourAt = [&](size_t i) {
        // Alpha falls linearly with age: 0.5 s into a 2 s fade gives 0.75.
        float fade = 1.0f - points_[i].ageSeconds / fadeSeconds_;
        return Color4F{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, fade < 0 ? 0.0f : (fade > 1 ? 1.0f : fade)};
    };
    auto put = [&](Vec2 p, float u, float v, Color4F col) {
        pts.push_back(p);
        uvs.push_back({u, v});
        cols.push_back(col);
    };
    for (size_t i = 0; i + 1 < n; ++i) {
        // Texture columns are shared out by point index, not by distance: with 5 points and a
        // 64-texel width, segment 1 spans 16 to 32. The n < 2 return keeps the divisor above zero.
        const float u0 = texW * float(i) / float(n - 1), u1 = texW * float(i + 1) / float(n - 1);
        const Color4F c0 = colourAt(i), c1 = colourAt(i + 1);
        put(left[i], u0, 0, c0);
        put(right[i], u0, texH, c0);
        put(right[i + 1], u1, texH, c1);
        put(left[i], u0, 0, c0);
        put(right[i + 1], u1, texH, c1);
        put(left[i + 1], u1, 0, c1);
    }
    // The tint is already in the vertex colours.
    raster::drawTexturedTriangles(ctx.target(), texture_->getImage(), pts.data(), uvs.data(), cols.data(),
                                  pts.size(), ctx.paint(Color4F::white(), opacity_ / 255.0f));
}

}  // namespace eng
