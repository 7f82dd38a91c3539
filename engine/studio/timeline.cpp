// A timeline playing on its tree: sampling the tracks, stepping frames, events.
#include "engine/studio/timeline.h"

#include <algorithm>
#include <cmath>

#include "engine/base/log.h"
#include "engine/scene/node.h"
#include "engine/studio/scene_file.h"

namespace eng {

namespace {
const char* kTag = "studio";

// Value of one property at `frame` from the keys that set it: held before the
// first and after the last, linear in between (or stepped).
template <class T, class Get, class Lerp>
std::optional<T> sampleProperty(const std::vector<TimelineKey>& keys, int frame, Get get, Lerp lerp) {
    const TimelineKey* before = nullptr;
    const TimelineKey* after = nullptr;
    for (const auto& k : keys) {
        if (!get(k)) continue;
        if (k.frame <= frame) before = &k;
        else if (!after) after = &k;
    }
    if (!before && !after) return std::nullopt;
    if (!before) return *get(*after);
    if (!after) return *get(*before);
    float t = float(frame - before->frame) / float(after->frame - before->frame);
    return lerp(*get(*before), *get(*after), t);
}

// In double: b - a of two large floats of opposite sign overflows a float
// (and infinity x 0 at a key's own frame is NaN).
float lerpf(float a, float b, float t) { return float(double(a) + (double(b) - double(a)) * double(t)); }
}  // namespace

TimelineKey ActionTimeline::sample(const TimelineTrack& track, int frame) {
    TimelineKey out;
    out.frame = frame;
    const auto& keys = track.keys;
    auto lerpVec = [](Vec2 a, Vec2 b, float t) { return Vec2(lerpf(a.x, b.x, t), lerpf(a.y, b.y, t)); };
    out.position = sampleProperty<Vec2>(keys, frame, [](const TimelineKey& k) { return k.position; }, lerpVec);
    out.scale = sampleProperty<Vec2>(keys, frame, [](const TimelineKey& k) { return k.scale; }, lerpVec);
    out.rotation = sampleProperty<float>(keys, frame, [](const TimelineKey& k) { return k.rotation; }, lerpf);
    out.opacity = sampleProperty<int>(keys, frame, [](const TimelineKey& k) { return k.opacity; },
                                      [](int a, int b, float t) { return int(std::lround(lerpf(float(a), float(b), t))); });
    out.visible = sampleProperty<bool>(keys, frame, [](const TimelineKey& k) { return k.visible; },
                                       [](bool a, bool, float) { return a; });
    return out;
}

ActionTimeline::ActionTimeline(TimelineData data) : data_(std::move(data)) {
    for (auto& tr : data_.tracks)
        std::stable_sort(tr.keys.begin(), tr.keys.end(),
                         [](const TimelineKey& a, const TimelineKey& b) { return a.frame < b.frame; });
    std::stable_sort(data_.events.begin(), data_.events.end(),
                     [](const FrameEvent& a, const FrameEvent& b) { return a.frameIndex < b.frameIndex; });
    data_.duration = std::max(0, data_.duration);
    end_ = data_.duration;
}

RefPtr<ActionTimeline> ActionTimeline::create(TimelineData data) {
    return RefPtr<ActionTimeline>(new (std::nothrow) ActionTimeline(std::move(data)));
}

RefPtr<Action> ActionTimeline::clone() const {
    RefPtr<ActionTimeline> c = create(data_);
    if (c) c->eventCallback_ = eventCallback_;
    return c;
}

RefPtr<Action> ActionTimeline::reverse() const { return clone(); }

// The timeline stays on its node when it has played to the end, so that it
// can be played again; it leaves with the node or when it is stopped.
bool ActionTimeline::isDone() const { return false; }

void ActionTimeline::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    bindTracks();
}

void ActionTimeline::stop() {
    bound_.clear();
    playing_ = false;
    ++generation_;
    Action::stop();
}

void ActionTimeline::bindTracks() {
    bound_.clear();
    for (const auto& tr : data_.tracks) {
        Node* n = findNodeByName(target_, tr.nodeName);
        if (!n)
            logError(kTag, "timeline \"%s\": no node \"%s\" under \"%s\"; its track does nothing",
                     data_.source.c_str(), tr.nodeName.c_str(), target_ ? target_->getName().c_str() : "");
        bound_.emplace_back(n);
    }
}

void ActionTimeline::gotoFrameAndPlay(int startFrame, int endFrame, bool loop) {
    int s = std::clamp(startFrame, 0, data_.duration);
    int e = std::clamp(endFrame, 0, data_.duration);
    if (s != startFrame || e != endFrame)
        logError(kTag, "timeline: frames %d..%d clamped to %d..%d (last frame %d)", startFrame, endFrame, s, e,
                 data_.duration);
    if (e < s) {
        logError(kTag, "timeline: end frame %d before start frame %d; playing the start frame only", e, s);
        e = s;
    }
    start_ = s;
    end_ = e;
    loop_ = loop;
    currentFrame_ = s;
    playing_ = true;
    pendingStart_ = true;
    elapsedSeconds_ = 0;
    framesShown_ = 0;
    ++generation_;
}

void ActionTimeline::gotoFrameAndPause(int frame) {
    int f = std::clamp(frame, 0, data_.duration);
    currentFrame_ = f;
    playing_ = false;
    pendingStart_ = false;
    ++generation_;
    applyFrame(f);
}

void ActionTimeline::applyFrame(int frame) {
    for (size_t i = 0; i < bound_.size() && i < data_.tracks.size(); ++i) {
        Node* n = bound_[i].get();
        if (!n) continue;
        TimelineKey v = sample(data_.tracks[i], frame);
        if (v.position) n->setPosition(*v.position);
        if (v.scale) n->setScale(v.scale->x, v.scale->y);
        if (v.rotation) n->setRotation(*v.rotation);
        if (v.opacity) n->setOpacity(uint8_t(std::clamp(*v.opacity, 0, 255)));
        if (v.visible) n->setVisible(*v.visible);
    }
}

// Shows one frame and reports its events; false when a callback changed what
// the timeline plays (the rest of this step is then dropped).
bool ActionTimeline::showFrame(int frame) {
    currentFrame_ = frame;
    applyFrame(frame);
    if (!eventCallback_) return true;
    uint64_t gen = generation_;
    RefPtr<ActionTimeline> keep(this);
    for (const auto& ev : data_.events) {
        if (ev.frameIndex < frame) continue;
        if (ev.frameIndex > frame) break;
        FrameEventCallback cb = eventCallback_;  // the callback may clear or replace itself
        FrameEvent copy = ev;
        cb(copy);
        // The callback may have taken the tree out of the scene: the action
        // manager stops this timeline only after the step, so stop here.
        if (!target_ || !target_->isRunning()) {
            playing_ = false;
            return false;
        }
        if (gen != generation_ || !eventCallback_) return gen == generation_;
    }
    return true;
}

void ActionTimeline::step(float dt) {
    if (!playing_ || !target_) return;
    uint64_t gen = generation_;
    long long length = (long long)end_ - start_ + 1;  // 0..INT32_MAX: the + 1 overflows an int
    if (pendingStart_) {
        pendingStart_ = false;
        elapsedSeconds_ = 0;
        framesShown_ = 1;
        if (!showFrame(start_) || gen != generation_) return;
        if (!loop_ && start_ == end_) playing_ = false;
        return;
    }
    elapsedSeconds_ += dt;
    // Frames since the start frame; the small slack absorbs float steps of 1/60 s.
    long long reached = (long long)std::floor(elapsedSeconds_ * kFramesPerSecond + 1e-3);
    if (!loop_) reached = std::min<long long>(reached, length - 1);
    long long next = framesShown_;  // index (from the start frame) of the next frame to show
    if (loop_ && reached - next > 2 * length) {
        // After a very long step only the last cycle is replayed.
        next = reached - length;
    }
    for (long long k = next; k <= reached; ++k) {
        int frame = int(start_ + (loop_ ? k % length : k));
        framesShown_ = k + 1;
        if (!showFrame(frame) || gen != generation_) return;
        if (!loop_ && frame == end_) {
            playing_ = false;
            return;
        }
    }
}

}  // namespace eng
