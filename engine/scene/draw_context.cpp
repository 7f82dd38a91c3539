#include "engine/scene/draw_context.h"

#include <algorithm>

#include "engine/scene/node.h"

namespace eng {

void DrawContext::enqueue(Node* node, const Affine& nodeToWorld) {
    queue_.push_back(Entry{RefPtr<Node>(node), nodeToWorld, clip_, node->getGlobalZOrder()});
}

void DrawContext::flush() {
    std::vector<Entry> q;
    q.swap(queue_);
    std::stable_sort(q.begin(), q.end(), [](const Entry& a, const Entry& b) { return a.globalZ < b.globalZ; });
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
