#include "engine/scene/clipping_node.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/base/log.h"
#include "engine/render/pixel_math.h"
#include "engine/render/rasterizer.h"
#include "engine/scene/draw_node.h"
#include "engine/scene/draw_context.h"
#include "engine/scene/scene.h"

namespace eng {

RefPtr<ClippingNode> ClippingNode::create() { return createNode<ClippingNode>(); }

RefPtr<ClippingNode> ClippingNode::create(const RefPtr<Node>& stencil) {
    RefPtr<ClippingNode> c = create();
    if (c) c->setStencil(stencil);
    return c;
}

ClippingNode::~ClippingNode() {
    // The stencil may outlive this node through other references.
    if (stencil_) setParentLink(stencil_.get(), nullptr);
}

void ClippingNode::setStencil(const RefPtr<Node>& stencil) {
    if (stencil == stencil_) return;
    if (stencil && stencil->getParent()) {
        logError("ClippingNode", "setStencil: node \"%s\" already has a parent", stencil->getName().c_str());
        return;
    }
    if (stencil_) {
        RefPtr<Node> old = std::move(stencil_);
        if (old->isRunning()) old->onExit();
        old->cleanup();
        setParentLink(old.get(), nullptr);
    }
    stencil_ = stencil;
    if (!stencil_) return;
    // The stencil lives in this node's space (its transforms and conversions
    // go through this node) without being one of the drawn children.
    setParentLink(stencil_.get(), this);
    if (isRunning()) stencil_->onEnter();
}

void ClippingNode::forgetChild(Node* child) {
    if (stencil_ && child == stencil_.get()) {
        setParentLink(child, nullptr);
        stencil_.reset();
        return;
    }
    Node::forgetChild(child);
}

void ClippingNode::onEnter() {
    Node::onEnter();
    if (stencil_ && isRunning()) stencil_->onEnter();
}

void ClippingNode::onExit() {
    if (stencil_) stencil_->onExit();
    Node::onExit();
}

void ClippingNode::cleanup() {
    if (stencil_) stencil_->cleanup();
    Node::cleanup();
}

namespace {

// Signatures of what a subtree draws: equal signatures, equal pixels.
inline uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}
inline uint64_t bitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

struct IRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // [x0, x1) x [y0, y1)
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    int w() const { return x1 - x0; }
    int h() const { return y1 - y0; }
    bool operator==(const IRect&) const = default;
};
IRect intersect(const IRect& a, const IRect& b) {
    IRect r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    return r.empty() ? IRect{} : r;
}
// The pixels a rectangle (in pixel units) touches, within the frame.
IRect pixelsOf(const Rect& r, const IRect& frame) {
    auto clampF = [](float v) { return std::clamp(v, -1e8f, 1e8f); };
    IRect p{int(std::floor(clampF(r.getMinX()))), int(std::floor(clampF(r.getMinY()))),
            int(std::ceil(clampF(r.getMaxX()))), int(std::ceil(clampF(r.getMaxY())))};
    return intersect(p, frame);
}

// One walk over a subtree: its signature, whether it draws stably, and where.
struct Survey {
    bool stable = true;       // only nodes that draw stably, all at global z 0
    bool boundsKnown = true;
    bool any = false;         // something with an area is drawn
    Rect bounds;              // pixels, union of what is drawn
    void add(const Rect& r) {
        if (!(r.size.width > 0 && r.size.height > 0)) return;
        bounds = any ? bounds.unionWithRect(r) : r;
        any = true;
    }
};

uint64_t survey(const Node* n, const Affine& parentToPixel, Survey& s) {
    uint64_t h = mix(0x51ed2701u, n->getSerial());
    // A hidden subtree draws nothing, whatever it holds.
    if (!n->isVisible()) return mix(h, 1);
    const Affine toParent = n->getNodeToParentTransform();
    for (float f : {toParent.a, toParent.b, toParent.c, toParent.d, toParent.tx, toParent.ty}) h = mix(h, bitsOf(f));
    const Color3B c = n->getColor();
    h = mix(h, uint64_t(c.r) | uint64_t(c.g) << 8 | uint64_t(c.b) << 16 | uint64_t(n->getOpacity()) << 24);
    h = mix(h, n->getContentRevision());
    h = mix(h, uint64_t(uint32_t(n->getLocalZOrder())));
    if (n->getGlobalZOrder() != 0) s.stable = false;  // drawn out of tree order
    const Affine toPixel = toParent.then(parentToPixel);
    Rect own;
    if (n->getStableDrawBounds(own)) {
        s.add(toPixel.applyRect(own));
    } else {
        s.stable = false;
        s.boundsKnown = false;
    }
    for (const auto& child : n->getChildren()) h = mix(h, survey(child.get(), toPixel, s));
    return mix(h, n->getChildrenCount());
}

// Room for n elements; a buffer that grows (a stencil the pen draws into,
// frame after frame) grows by half again, not to the exact size each time,
// which would take fresh memory, zeroed by the system, in every frame.
template <class Buffer>
void makeRoom(Buffer& v, size_t n) {
    if (v.capacity() < n) v.reserve(std::max(n, v.capacity() + v.capacity() / 2));
}

void releaseRasters(Node* n) {
    if (auto* d = dynamic_cast<DrawNode*>(n)) d->releaseRaster();
    for (const auto& child : n->getChildren()) releaseRasters(child.get());
}

// The child (by serial: its address may be a freed child's) and what it draws.
using Signature = std::pair<uint64_t, uint64_t>;

}  // namespace

struct ClippingNode::Cache {
    // The mask and what it was made for.
    bool maskValid = false;
    Affine toPixel;
    int frameW = 0, frameH = 0;
    uint64_t stencilSig = 0;
    float threshold = -1;
    bool inverted = false;
    IRect asked;  // the extent asked for when it follows the children
    IRect area;   // frame pixels that mask and pictures cover
    std::shared_ptr<Mask> mask;
    // The children through the mask: `base` holds the first baseSigs.size(),
    // `top` base and the last child (or topIsBase when the last draws nothing here).
    bool contentValid = false;
    Image base;
    std::vector<Signature> baseSigs;
    bool topValid = false, topIsBase = true;
    Signature topSig{0, 0};
    Image top;
    uint64_t rebuilds = 0;
    uint64_t redrawn = 0;  // counts every change of the kept pictures' pixels
    // Kept between frames for their buffers.
    std::vector<RefPtr<Node>> kids;
    std::vector<Signature> sigs;
    Mask scratch;
    // Set by visit for the draws of the same pass.
    const Image* blit = nullptr;
    // Children that cannot be kept are drawn live through a frame-sized mask,
    // made once; `written` is where it may hold coverage.
    std::shared_ptr<Mask> frameMask;
    IRect written;
};

void ClippingNode::visit(DrawContext& ctx, const Affine& parentToWorld) {
    if (!isVisible()) return;
    if (cache_) cache_->blit = nullptr;
    Affine toWorld = getNodeToParentTransform().then(parentToWorld);
    // Nothing to show through the mask: skip making it.
    if (children_.empty()) {
        ctx.enqueue(this, toWorld);
        return;
    }
    Image& target = ctx.target();
    if (target.empty()) return;
    if (!cache_) cache_ = std::make_unique<Cache>();
    Cache& C = *cache_;
    const Affine toPixel = toWorld.then(ctx.worldToPixel());
    const IRect frame{0, 0, target.width, target.height};

    // What the children draw, and where (the lists are kept, so a steady
    // frame allocates nothing here).
    sortChildrenIfNeeded();
    std::vector<RefPtr<Node>>& kids = C.kids;
    kids.assign(children_.begin(), children_.end());
    // Held for this visit only: a removed child must not live on here.
    struct Release {
        std::vector<RefPtr<Node>>& list;
        ~Release() { list.clear(); }
    } release{kids};
    Survey all;
    std::vector<Signature>& sigs = C.sigs;
    sigs.clear();
    for (const auto& k : kids) sigs.push_back({k->getSerial(), survey(k.get(), toPixel, all)});
    IRect reach = frame;
    if (all.boundsKnown) {
        if (!all.any) return;  // nothing with an area
        reach = pixelsOf(all.bounds, frame);
        if (reach.empty()) return;  // all off the frame (a layer parked beside the screen)
    }

    // The mask covers where the stencil draws (inverted: where the children
    // do); it is made again only when that changes.
    Survey st;
    const uint64_t stencilSig = stencil_ ? survey(stencil_.get(), toPixel, st) : 0;
    const bool followsStencil = !inverted_ && st.boundsKnown;
    const IRect asked = followsStencil ? (st.any ? pixelsOf(st.bounds, frame) : IRect{}) : reach;
    const bool keep = C.maskValid && st.stable && C.toPixel == toPixel && C.frameW == frame.x1 &&
                      C.frameH == frame.y1 && C.stencilSig == stencilSig && C.threshold == alphaThreshold_ &&
                      C.inverted == inverted_ && (followsStencil || C.asked == asked);
    if (!keep) {
        Mask& m = C.scratch;
        m.width = std::max(asked.w(), 0);
        m.height = std::max(asked.h(), 0);
        makeRoom(m.coverage, size_t(m.width) * size_t(m.height));
        m.coverage.assign(size_t(m.width) * size_t(m.height), 0);
        if (stencil_ && !asked.empty()) {
            StencilContext sc{m, ctx.worldToPixel().then(Affine::translation(-float(asked.x0), -float(asked.y0))),
                              alphaThreshold_};
            stencil_->visitStencil(sc, toWorld);
        }
        if (inverted_) raster::invertMask(m);
        IRect area = asked;
        if (followsStencil && !asked.empty()) {
            // Down to the pixels the stencil really lets through.
            IRect used{asked.x1, asked.y1, asked.x0, asked.y0};
            for (int y = 0; y < m.height; ++y) {
                const uint8_t* row = m.coverage.data() + size_t(y) * size_t(m.width);
                int x0 = 0, x1 = m.width;
                while (x0 < m.width && !row[x0]) ++x0;
                if (x0 == m.width) continue;
                while (!row[x1 - 1]) --x1;
                used.x0 = std::min(used.x0, asked.x0 + x0);
                used.x1 = std::max(used.x1, asked.x0 + x1);
                used.y0 = std::min(used.y0, asked.y0 + y);
                used.y1 = std::max(used.y1, asked.y0 + y + 1);
            }
            area = used.empty() ? IRect{} : used;
        }
        // The kept mask's buffer is reused unless a queued draw still holds it.
        if (!C.mask || C.mask.use_count() > 1) C.mask = std::make_shared<Mask>();
        Mask* cropped = C.mask.get();
        cropped->width = area.empty() ? 0 : area.w();
        cropped->height = area.empty() ? 0 : area.h();
        makeRoom(cropped->coverage, size_t(cropped->width) * size_t(cropped->height));
        cropped->coverage.resize(size_t(cropped->width) * size_t(cropped->height));
        for (int y = area.y0; y < area.y1; ++y)
            std::memcpy(cropped->coverage.data() + size_t(y - area.y0) * size_t(area.w()),
                        m.coverage.data() + size_t(y - asked.y0) * size_t(m.width) + size_t(area.x0 - asked.x0),
                        size_t(area.w()));
        C.area = area;
        C.asked = asked;
        C.toPixel = toPixel;
        C.frameW = frame.x1;
        C.frameH = frame.y1;
        C.stencilSig = stencilSig;
        C.threshold = alphaThreshold_;
        C.inverted = inverted_;
        C.maskValid = true;
        C.contentValid = false;
        C.topValid = false;
    }
    const IRect area = C.area;
    if (area.empty() || intersect(area, reach).empty()) return;  // nothing gets through

    if (!all.stable) {
        // Drawn live through a frame-sized copy of the mask, nested clips multiplied in.
        if (!C.frameMask || C.frameMask->width != frame.x1 || C.frameMask->height != frame.y1) {
            C.frameMask = std::make_shared<Mask>(frame.x1, frame.y1, 0);
            C.written = {};
        }
        Mask& fm = *C.frameMask;
        for (int y = C.written.y0; y < C.written.y1; ++y)
            std::memset(fm.coverage.data() + size_t(y) * size_t(fm.width) + size_t(C.written.x0), 0,
                        size_t(C.written.w()));
        const std::shared_ptr<const Mask> outer = ctx.clip();
        for (int y = area.y0; y < area.y1; ++y) {
            uint8_t* d = fm.coverage.data() + size_t(y) * size_t(fm.width) + size_t(area.x0);
            std::memcpy(d, C.mask->coverage.data() + size_t(y - area.y0) * size_t(area.w()), size_t(area.w()));
            if (!outer) continue;
            // What the outer clip hides stays hidden, inverted or not.
            const bool inside = y < outer->height && outer->coverage.size() >= size_t(outer->width) * size_t(outer->height);
            for (int x = 0; x < area.w(); ++x) {
                const int fx = area.x0 + x;
                const uint32_t o = inside && fx < outer->width ? outer->coverage[size_t(y) * size_t(outer->width) + size_t(fx)] : 0;
                d[x] = uint8_t(raster::div255(uint32_t(d[x]) * o));
            }
        }
        C.written = area;
        ctx.setClip(C.frameMask);
        visitChildrenAndSelf(ctx, toWorld);
        ctx.setClip(outer);
        return;
    }

    // The children's composite, kept: all but the last child in `base`.
    const Affine toArea = ctx.worldToPixel().then(Affine::translation(-float(area.x0), -float(area.y0)));
    auto drawChild = [&](Image& into, const RefPtr<Node>& child) {
        ++C.redrawn;
        DrawContext dc(into, toArea);
        dc.setClip(C.mask);
        child->visit(dc, toWorld);
        dc.flush();
    };
    auto blank = [&](Image& img) {
        ++C.redrawn;
        const size_t n = size_t(area.w()) * size_t(area.h()) * 4;
        img.width = area.w();
        img.height = area.h();
        makeRoom(img.pixels, n);
        img.pixels.assign(n, 0);
    };
    const size_t n = kids.size(), folded = n - 1;
    if (!C.contentValid) {
        blank(C.base);
        C.baseSigs.clear();
        C.contentValid = true;
        C.topValid = false;
    }
    size_t same = 0;
    while (same < C.baseSigs.size() && same < folded && C.baseSigs[same] == sigs[same]) ++same;
    bool baseChanged = false;
    if (same < C.baseSigs.size()) {
        // A kept child changed, went or moved: from nothing again.
        blank(C.base);
        C.baseSigs.clear();
        ++C.rebuilds;
        baseChanged = true;
    }
    for (size_t i = C.baseSigs.size(); i < folded; ++i) {
        drawChild(C.base, kids[i]);
        C.baseSigs.push_back(sigs[i]);
        // Kept in the picture now; its segments stay for a rebuild.
        releaseRasters(kids[i].get());
        baseChanged = true;
    }
    if (baseChanged || !C.topValid || C.topSig != sigs[folded]) {
        Survey last;
        survey(kids[folded].get(), toPixel, last);
        if (!last.any || intersect(pixelsOf(last.bounds, frame), area).empty()) {
            C.topIsBase = true;
        } else {
            C.top.width = area.w();
            C.top.height = area.h();
            makeRoom(C.top.pixels, C.base.pixels.size());
            C.top.pixels.resize(C.base.pixels.size());  // all copied over next
            std::memcpy(C.top.pixels.data(), C.base.pixels.data(), C.base.pixels.size());
            drawChild(C.top, kids[folded]);
            C.topIsBase = false;
        }
        C.topSig = sigs[folded];
        C.topValid = true;
    }
    C.blit = C.topIsBase ? &C.base : &C.top;
    ctx.enqueue(this, toWorld);
}

void ClippingNode::draw(DrawContext& ctx, const Affine&) {
    if (!cache_ || !cache_->blit) return;
    const Image& picture = *cache_->blit;
    raster::drawImage(ctx.target(), picture, IntRect{0, 0, picture.width, picture.height},
                      Affine::translation(float(cache_->area.x0), float(cache_->area.y0)), ctx.paint({1, 1, 1, 1}, 1.0f));
}

bool ClippingNode::getDrawDamage(const DrawContext& ctx, const Affine&, DrawDamage& out) {
    out = DrawDamage{};
    if (!cache_ || !cache_->blit) return true;
    if (ctx.clip()) return false;
    const Cache& C = *cache_;
    const Image& picture = *C.blit;
    out.pixels = {C.area.x0, C.area.y0, picture.width, picture.height};
    uint64_t h = mixSignature(getSerial(), C.redrawn);
    h = mixSignature(h, C.blit == &C.top ? 1 : 0);
    h = mixSignature(h, uint64_t(uint32_t(C.area.x0)) | uint64_t(uint32_t(C.area.y0)) << 32);
    out.signature = mixSignature(h, uint64_t(uint32_t(picture.width)) | uint64_t(uint32_t(picture.height)) << 32);
    return true;
}

size_t ClippingNode::getCacheBytes() const {
    if (!cache_) return 0;
    const Cache& C = *cache_;
    return (C.mask ? C.mask->coverage.capacity() : 0) + C.base.pixels.capacity() + C.top.pixels.capacity() +
           (C.frameMask ? C.frameMask->coverage.capacity() : 0) + C.baseSigs.capacity() * sizeof(Signature);
}

uint64_t ClippingNode::getContentRebuilds() const { return cache_ ? cache_->rebuilds : 0; }

void ClippingNode::visitStencil(StencilContext& sc, const Affine& parentToWorld) {
    // Inside another stencil a clipping node counts with its children's shape,
    // clipped by its own stencil.
    if (!isVisible()) return;
    Affine toWorld = getNodeToParentTransform().then(parentToWorld);
    if (children_.empty()) return;
    Mask inner(sc.mask.width, sc.mask.height, 0);
    StencilContext innerSc{inner, sc.worldToPixel, sc.alphaThreshold};
    for (auto& c : std::vector<RefPtr<Node>>(children_))
        if (c->getParent() == this) c->visitStencil(innerSc, toWorld);
    Mask clip(sc.mask.width, sc.mask.height, 0);
    if (stencil_) {
        StencilContext clipSc{clip, sc.worldToPixel, alphaThreshold_};
        stencil_->visitStencil(clipSc, toWorld);
    }
    if (inverted_) raster::invertMask(clip);
    raster::multiplyMask(inner, clip);
    uint8_t* dst = sc.mask.coverage.data();
    const uint8_t* src = inner.coverage.data();
    for (size_t i = 0, n = inner.coverage.size(); i < n; ++i)
        if (src[i] > dst[i]) dst[i] = src[i];
}

}  // namespace eng
