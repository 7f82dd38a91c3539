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
    auto saved = clip_;
    for (auto& e : q) {
        clip_ = e.clip;
        e.node->draw(*this, e.nodeToWorld);
    }
    clip_ = std::move(saved);
}

void renderTree(Node* root, Image& target, const Affine& parentToWorld) {
    if (!root || target.empty()) return;
    DrawContext ctx(target);
    root->visit(ctx, parentToWorld);
    ctx.flush();
}

}  // namespace eng
