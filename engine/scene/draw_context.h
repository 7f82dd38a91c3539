#pragma once
// One drawing pass of a node tree into an image.
//
// The walk (Node::visit) does not paint: it queues each visited node's own
// drawing with the transform and clip the node had when it was visited. flush()
// then paints the queue ordered by global z-order, stable in tree order, so
// nodes of global z < 0 come before the z-0 pass and nodes of z > 0 after it.
// Clip masks are shared between the queued entries that were drawn through them.
#include <functional>
#include <memory>
#include <vector>

#include "engine/base/math.h"
#include "engine/base/ref.h"
#include "engine/render/image.h"
#include "engine/render/rasterizer.h"

namespace eng {

class Node;

// What a node's draw() paints (Node::getDrawDamage): the target pixels it may
// touch (w or h 0: none) and a signature (equal signatures, equal bytes).
struct DrawDamage {
    IntRect pixels;
    uint64_t signature = 0;
};

// Signature building: mixes v into h.
inline uint64_t mixSignature(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}
uint64_t mixSignature(uint64_t h, const Affine& m);

// What one frame drew, kept for the next frame into the same picture: that
// frame then draws only the rectangles where an entry changed, appeared or
// went (each from the clear or the covering picture up, with drawImage's
// scissor), and nothing when none did. It draws whole when the entries
// differ in number or order, when one cannot say what it paints, when one is
// drawn through a clip mask, or when the target or its clear changed.
class FrameHistory {
public:
    // The next frame draws whole.
    void forget() { valid_ = false; }
    // Rectangles the last frame drew again (none when it drew whole or nothing changed).
    const std::vector<IntRect>& lastDamage() const { return damage_; }
    bool lastDrewWhole() const { return whole_; }

private:
    friend class DrawContext;
    struct Record {
        uint64_t serial;
        IntRect pixels;
        uint64_t signature;
    };
    bool valid_ = false, whole_ = true;
    const uint8_t* pixels_ = nullptr;
    int width_ = 0, height_ = 0;
    bool cleared_ = false;
    Color4B clearColour_;
    std::vector<Record> records_, next_;
    std::vector<IntRect> damage_;
};

// Design space (origin bottom left, y up) to pixels of an image of height h
// (row 0 at the top): (x, y) -> (x, h - y).
inline Affine designToPixel(int imageHeight) { return {1, 0, 0, -1, 0, float(imageHeight)}; }

class DrawContext {
public:
    explicit DrawContext(Image& target) : DrawContext(target, designToPixel(target.height)) {}
    DrawContext(Image& target, const Affine& worldToPixel);
    ~DrawContext();
    DrawContext(const DrawContext&) = delete;
    DrawContext& operator=(const DrawContext&) = delete;

    Image& target() { return target_; }
    const Affine& worldToPixel() const { return worldToPixel_; }

    // The mask everything drawn now is multiplied by (null = no clip).
    const std::shared_ptr<const Mask>& clip() const { return clip_; }
    void setClip(std::shared_ptr<const Mask> m) { clip_ = std::move(m); }

    // Paint for a node's draw(): its tint and opacity through the active clip
    // (and the scissor of a partly redrawn frame).
    raster::Paint paint(Color4F tint, float opacity) const {
        raster::Paint p;
        p.tint = tint;
        p.opacity = opacity;
        p.clip = clip_.get();
        p.scissor = scissor_;
        return p;
    }
    // The target pixels a picture drawn with pictureToPixel (w x h texels)
    // may touch: the box drawImage works in, within the target.
    IntRect reachOf(const Affine& pictureToPixel, int w, int h) const;
    // Keeps what flush() draws in `h` and draws only what changed since the
    // frame it holds (see FrameHistory); null: every flush draws whole.
    void keepHistory(FrameHistory* h) { history_ = h; }

    // Queues node->draw(nodeToWorld) with the current clip.
    void enqueue(Node* node, const Affine& nodeToWorld);
    // The target is cleared to this colour before the first entry is painted,
    // unless an entry covers all of it (drawCoversTarget) and so leaves
    // nothing of what it held.
    void clearFirst(Color4B colour) {
        clearColour_ = colour;
        clearPending_ = true;
    }
    // Whether the last flush cleared the target (false: covered, no clear needed).
    bool clearedTarget() const { return cleared_; }
    // Paints the queue (see above) and empties it.
    void flush();
    size_t queuedCount() const { return queue_.size(); }
    // For checks: each queued entry in painting order with what its
    // getDrawDamage says (known false: it cannot say). Paints nothing.
    void inspectQueue(const std::function<void(Node*, bool known, const DrawDamage&)>& f);

private:
    struct Entry {
        RefPtr<Node> node;
        Affine nodeToWorld;
        std::shared_ptr<const Mask> clip;
        float globalZ;
        uint32_t order;  // place in the walk: keeps the sort stable
    };
    // Queues live from frame to frame (one per nesting level), so that a
    // frame of the usual size allocates none.
    static std::vector<Entry> borrowQueue();
    static void returnQueue(std::vector<Entry>&& q);
    // Records the entries in history_->next_; false when one cannot be kept.
    bool recordEntries(const std::vector<Entry>& q);
    // The changed rectangles into history_->damage_; false when the frame must be drawn whole.
    bool findDamage();
    void drawPart(const std::vector<Entry>& q, const IntRect& r, bool clear);
    Image& target_;
    Affine worldToPixel_;
    std::shared_ptr<const Mask> clip_;
    std::vector<Entry> queue_;
    Color4B clearColour_;
    bool clearPending_ = false, cleared_ = false;
    const IntRect* scissor_ = nullptr;
    FrameHistory* history_ = nullptr;
};

// Drawing a stencil tree into a coverage mask (clipping nodes).
struct StencilContext {
    Mask& mask;
    Affine worldToPixel;
    // >= 1: drawn coverage decides; below: a pixel passes when its alpha is above it.
    float alphaThreshold = 1.0f;
};

// Draws `root` (whose parent space is the world, mapped by parentToWorld) into
// `target` in one pass: walk, then flush. With `clearTo` the target is
// cleared first as DrawContext::clearFirst says; returns whether it was.
// With `history` (and `clearTo`) only what changed since the frame it kept
// is drawn again.
bool renderTree(Node* root, Image& target, const Affine& parentToWorld = Affine::identity(),
                const Color4B* clearTo = nullptr, FrameHistory* history = nullptr);

}  // namespace eng
