#include "engine/scene/draw_context.h"

#include <algorithm>
#include <cstdint>

#include "engine/scene/node.h"

namespace eng {

namespace {
// Spare queues of this thread (each keeps its capacity).
template <class Entry>
std::vector<std::vector<Entry>>& spareQueues() {
    thread_local std::vector<std::vector<Entry>> spares;
    return spares;
}
}  // namespace

std::vector<DrawContext::Entry> DrawContext::borrowQueue() {
    auto& spares = spareQueues<Entry>();
    if (spares.empty()) return {};
    std::vector<Entry> q = std::move(spares.back());
    spares.pop_back();
    return q;
}

void DrawContext::returnQueue(std::vector<Entry>&& q) {
    q.clear();
    spareQueues<Entry>().push_back(std::move(q));
}

DrawContext::DrawContext(Image& target, const Affine& worldToPixel)
    : target_(target), worldToPixel_(worldToPixel), queue_(borrowQueue()) {}

DrawContext::~DrawContext() { returnQueue(std::move(queue_)); }

void DrawContext::enqueue(Node* node, const Affine& nodeToWorld) {
    // A NaN z would leave the sort without an order: it counts as 0.
    const float z = node->getGlobalZOrder();
    queue_.push_back(Entry{RefPtr<Node>(node), nodeToWorld, clip_, z == z ? z : 0.0f, uint32_t(queue_.size())});
}

void DrawContext::flush() {
    // Entries queued while painting go to a queue of their own.
    std::vector<Entry> q = borrowQueue();
    q.swap(queue_);
    // By global z, then walk order: stable without stable_sort's buffer.
    std::sort(q.begin(), q.end(), [](const Entry& a, const Entry& b) {
        return a.globalZ < b.globalZ || (a.globalZ == b.globalZ && a.order < b.order);
    });
    if (clearPending_) {
        // A picture that covers the whole target hides what lies under it,
        // the clear included (entries before it are still painted: they may
        // keep state of their own, and they are rare).
        clearPending_ = false;
        bool covered = false;
        for (const Entry& e : q)
            if (!e.clip && e.node->drawCoversTarget(*this, e.nodeToWorld)) {
                covered = true;
                break;
            }
        cleared_ = !covered;
        if (covered) target_.opaque = false;  // as clear() leaves it: a frame keeps no decoder's promise
        else raster::clear(target_, clearColour_);
    }
    auto saved = clip_;
    for (auto& e : q) {
        clip_ = e.clip;
        e.node->draw(*this, e.nodeToWorld);
    }
    clip_ = std::move(saved);
    returnQueue(std::move(q));
}

bool renderTree(Node* root, Image& target, const Affine& parentToWorld, const Color4B* clearTo) {
    if (target.empty()) return false;
    if (!root) {
        if (clearTo) raster::clear(target, *clearTo);
        return clearTo != nullptr;
    }
    DrawContext ctx(target);
    if (clearTo) ctx.clearFirst(*clearTo);
    root->visit(ctx, parentToWorld);
    ctx.flush();
    return ctx.clearedTarget();
}

}  // namespace eng
