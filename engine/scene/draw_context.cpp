#include "engine/scene/draw_context.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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

uint64_t mixSignature(uint64_t h, const Affine& m) {
    for (float f : {m.a, m.b, m.c, m.d, m.tx, m.ty}) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        h = mixSignature(h, u);
    }
    return h;
}

namespace {

bool emptyRect(const IntRect& r) { return r.w <= 0 || r.h <= 0; }

bool overlap(const IntRect& a, const IntRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

IntRect unite(const IntRect& a, const IntRect& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

IntRect within(const IntRect& r, int w, int h) {
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int x1 = int(std::min<int64_t>(int64_t(r.x) + r.w, w)), y1 = int(std::min<int64_t>(int64_t(r.y) + r.h, h));
    return x0 < x1 && y0 < y1 ? IntRect{x0, y0, x1 - x0, y1 - y0} : IntRect{};
}

// More rectangles than this are drawn as their union.
constexpr size_t kMaxDamageRects = 8;

// Adds r to a list of rectangles none of which overlap: overlapping ones
// merge (drawing a pixel twice from the bottom up gives the same bytes, but costs).
void addDamage(std::vector<IntRect>& list, IntRect r) {
    if (emptyRect(r)) return;
    for (size_t i = 0; i < list.size();) {
        if (overlap(list[i], r)) {
            r = unite(list[i], r);
            list[i] = list.back();
            list.pop_back();
            i = 0;
        } else {
            ++i;
        }
    }
    list.push_back(r);
    if (list.size() > kMaxDamageRects) {
        IntRect all = list[0];
        for (const IntRect& d : list) all = unite(all, d);
        list.assign(1, all);
    }
}

}  // namespace

IntRect DrawContext::reachOf(const Affine& m, int w, int h) const {
    // drawImage's box: the quad of the texels widened by the half texel the
    // taps reach, then by one pixel on each side; one more for safety.
    const float xs[2] = {-0.5f, float(w) + 0.5f}, ys[2] = {-0.5f, float(h) + 0.5f};
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (float u : xs)
        for (float v : ys) {
            const double X = double(m.a) * u + double(m.c) * v + m.tx, Y = double(m.b) * u + double(m.d) * v + m.ty;
            minX = std::min(minX, X);
            maxX = std::max(maxX, X);
            minY = std::min(minY, Y);
            maxY = std::max(maxY, Y);
        }
    if (!(std::isfinite(minX) && std::isfinite(maxX) && std::isfinite(minY) && std::isfinite(maxY)))
        return {0, 0, target_.width, target_.height};
    const double lim = 1e8;
    const int x0 = int(std::clamp(std::floor(minX) - 2, -lim, lim)), y0 = int(std::clamp(std::floor(minY) - 2, -lim, lim));
    const int x1 = int(std::clamp(std::ceil(maxX) + 2, -lim, lim)), y1 = int(std::clamp(std::ceil(maxY) + 2, -lim, lim));
    return within({x0, y0, x1 - x0, y1 - y0}, target_.width, target_.height);
}

bool DrawContext::recordEntries(const std::vector<Entry>& q) {
    auto& next = history_->next_;
    next.clear();
    for (const Entry& e : q) {
        DrawDamage d;
        // What a clip mask holds is not in the signature.
        if (e.clip || !e.node->getDrawDamage(*this, e.nodeToWorld, d)) return false;
        next.push_back({e.node->getSerial(), within(d.pixels, target_.width, target_.height), d.signature});
    }
    return true;
}

bool DrawContext::findDamage() {
    FrameHistory& H = *history_;
    H.damage_.clear();
    if (!H.valid_ || H.pixels_ != target_.pixels.data() || H.width_ != target_.width ||
        H.height_ != target_.height || H.cleared_ != cleared_ || (cleared_ && !(H.clearColour_ == clearColour_)) ||
        H.records_.size() != H.next_.size())
        return false;
    for (size_t i = 0; i < H.next_.size(); ++i) {
        const FrameHistory::Record &was = H.records_[i], &now = H.next_[i];
        if (was.serial != now.serial) return false;
        if (was.signature == now.signature && was.pixels.x == now.pixels.x && was.pixels.y == now.pixels.y &&
            was.pixels.w == now.pixels.w && was.pixels.h == now.pixels.h)
            continue;
        addDamage(H.damage_, was.pixels);
        addDamage(H.damage_, now.pixels);
    }
    return true;
}

void DrawContext::drawPart(const std::vector<Entry>& q, const IntRect& r, bool clear) {
    if (clear) {
        const uint8_t v[4] = {clearColour_.r, clearColour_.g, clearColour_.b, clearColour_.a};
        for (int y = r.y; y < r.y + r.h; ++y) {
            uint8_t* d = target_.row(y) + size_t(r.x) * 4;
            for (int x = 0; x < r.w; ++x) std::memcpy(d + 4 * x, v, 4);
        }
    }
    scissor_ = &r;
    const auto& recs = history_->next_;
    for (size_t i = 0; i < q.size(); ++i)
        if (!emptyRect(recs[i].pixels) && overlap(recs[i].pixels, r)) q[i].node->draw(*this, q[i].nodeToWorld);
    scissor_ = nullptr;
}

void DrawContext::flush() {
    // Entries queued while painting go to a queue of their own.
    std::vector<Entry> q = borrowQueue();
    q.swap(queue_);
    // By global z, then walk order: stable without stable_sort's buffer.
    std::sort(q.begin(), q.end(), [](const Entry& a, const Entry& b) {
        return a.globalZ < b.globalZ || (a.globalZ == b.globalZ && a.order < b.order);
    });
    // A kept frame needs its bottom: the clear or a covering picture.
    FrameHistory* history = clearPending_ ? history_ : nullptr;
    if (history_ && !history) history_->forget();
    bool clear = false;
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
        clear = !covered;
        target_.opaque = false;  // as clear() leaves it: a frame keeps no decoder's promise
    }
    const bool known = history && recordEntries(q);
    if (known && findDamage()) {
        for (const IntRect& r : history->damage_) drawPart(q, r, clear);
        history->whole_ = false;
    } else {
        if (history) {
            history->damage_.clear();
            history->whole_ = true;
        }
        if (clear) raster::clear(target_, clearColour_);
        auto saved = clip_;
        for (auto& e : q) {
            clip_ = e.clip;
            e.node->draw(*this, e.nodeToWorld);
        }
        clip_ = std::move(saved);
    }
    if (history) {
        history->valid_ = known;
        history->pixels_ = target_.pixels.data();
        history->width_ = target_.width;
        history->height_ = target_.height;
        history->cleared_ = cleared_;
        history->clearColour_ = clearColour_;
        history->records_.swap(history->next_);
    }
    returnQueue(std::move(q));
}

void DrawContext::inspectQueue(const std::function<void(Node*, bool, const DrawDamage&)>& f) {
    std::vector<Entry> q = queue_;
    std::stable_sort(q.begin(), q.end(), [](const Entry& a, const Entry& b) { return a.globalZ < b.globalZ; });
    auto saved = clip_;
    for (const Entry& e : q) {
        clip_ = e.clip;
        DrawDamage d;
        const bool known = !e.clip && e.node->getDrawDamage(*this, e.nodeToWorld, d);
        f(e.node.get(), known, d);
    }
    clip_ = std::move(saved);
}

bool renderTree(Node* root, Image& target, const Affine& parentToWorld, const Color4B* clearTo,
                FrameHistory* history) {
    if (target.empty()) return false;
    if (!root) {
        if (history) history->forget();
        if (clearTo) raster::clear(target, *clearTo);
        return clearTo != nullptr;
    }
    DrawContext ctx(target);
    ctx.keepHistory(history);
    if (clearTo) ctx.clearFirst(*clearTo);
    root->visit(ctx, parentToWorld);
    ctx.flush();
    return ctx.clearedTarget();
}

}  // namespace eng
