#include "engine/studio/timeline.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/base/log.h"
#include "engine/io/file_utils.h"
#include "engine/scene/node.h"
#include "engine/studio/scene_file.h"
#include "engine/studio/studio_json.h"

namespace eng {

using nlohmann::json;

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

// --- loading ---

namespace {

class TimelineReader {
public:
    explicit TimelineReader(std::string source) : source_(std::move(source)) {}

    bool read(const json& t, TimelineData& out) {
        int maxFrame = 0;
        if (t.contains("tracks")) {
            if (!t["tracks"].is_array()) problem("\"tracks\" is not an array; no tracks");
            else
                for (size_t i = 0; i < t["tracks"].size(); ++i) readTrack(t["tracks"][i], i, out, maxFrame);
        }
        if (t.contains("events")) {
            if (!t["events"].is_array()) problem("\"events\" is not an array; no events");
            else
                for (size_t i = 0; i < t["events"].size(); ++i) readEvent(t["events"][i], i, out, maxFrame);
        }
        out.duration = maxFrame;
        if (t.contains("duration")) {
            int d = 0;
            std::string err;
            if (studio_json::readInt(t["duration"], 0, INT32_MAX, d, err)) out.duration = d;
            else problem("\"duration\" " + err + "; the last key or event frame is used");
        }
        for (auto it = t.begin(); it != t.end(); ++it)
            if (it.key() != "duration" && it.key() != "tracks" && it.key() != "events" && it.key() != "comment")
                problem("unknown field \"" + it.key() + "\"; ignored");
        return true;
    }

private:
    void problem(const std::string& what) const {
        logError(kTag, "timeline \"%s\": %s", source_.c_str(), what.c_str());
    }

    bool frameOf(const json& j, const std::string& where, int& frame) const {
        std::string err;
        if (!j.contains("frame")) {
            problem(where + ": missing \"frame\"; skipped");
            return false;
        }
        if (!studio_json::readInt(j["frame"], 0, INT32_MAX, frame, err)) {
            problem(where + ": \"frame\" " + err + "; skipped");
            return false;
        }
        return true;
    }

    void readTrack(const json& tr, size_t index, TimelineData& out, int& maxFrame) {
        std::string where = "track #" + std::to_string(index);
        if (!tr.is_object() || !tr.contains("node") || !tr["node"].is_string()) {
            problem(where + ": not an object with a \"node\" name; skipped");
            return;
        }
        TimelineTrack track;
        track.nodeName = tr["node"].get<std::string>();
        where = "track \"" + track.nodeName + "\"";
        if (!tr.contains("keys") || !tr["keys"].is_array()) {
            problem(where + ": \"keys\" missing or not an array; skipped");
            return;
        }
        const json& keys = tr["keys"];
        for (size_t i = 0; i < keys.size(); ++i) {
            std::string kw = where + ", key #" + std::to_string(i);
            const json& k = keys[i];
            if (!k.is_object()) {
                problem(kw + ": not an object; skipped");
                continue;
            }
            TimelineKey key;
            if (!frameOf(k, kw, key.frame)) continue;
            if (!readKey(k, kw, key)) continue;
            maxFrame = std::max(maxFrame, key.frame);
            track.keys.push_back(key);
        }
        out.tracks.push_back(std::move(track));
    }

    // A key with any malformed property is skipped whole: half a key would
    // make the animation jump in a way nobody drew.
    bool readKey(const json& k, const std::string& where, TimelineKey& key) const {
        std::string err;
        for (auto it = k.begin(); it != k.end(); ++it) {
            const std::string& name = it.key();
            const json& v = it.value();
            bool ok = true;
            if (name == "frame" || name == "comment") continue;
            if (name == "position") {
                Vec2 p;
                ok = studio_json::readVec2(v, p, err);
                if (ok) key.position = p;
            } else if (name == "scale") {
                Vec2 s;
                ok = studio_json::readScale(v, s, err);
                if (ok) key.scale = s;
            } else if (name == "rotation") {
                float r = 0;
                ok = studio_json::readNumber(v, r, err);
                if (ok) key.rotation = r;
            } else if (name == "opacity") {
                int o = 0;
                ok = studio_json::readInt(v, 0, 255, o, err);
                if (ok) key.opacity = o;
            } else if (name == "visible") {
                ok = v.is_boolean();
                if (ok) key.visible = v.get<bool>();
                else err = "is not a boolean";
            } else {
                problem(where + ": unknown property \"" + name + "\"; ignored");
                continue;
            }
            if (!ok) {
                problem(where + ": \"" + name + "\" " + err + "; key skipped");
                return false;
            }
        }
        return true;
    }

    void readEvent(const json& e, size_t index, TimelineData& out, int& maxFrame) {
        std::string where = "event #" + std::to_string(index);
        if (!e.is_object()) {
            problem(where + ": not an object; skipped");
            return;
        }
        FrameEvent ev;
        if (!frameOf(e, where, ev.frameIndex)) return;
        if (!e.contains("event") || !e["event"].is_string()) {
            problem(where + ": \"event\" missing or not a string; skipped");
            return;
        }
        ev.event = e["event"].get<std::string>();
        maxFrame = std::max(maxFrame, ev.frameIndex);
        out.events.push_back(std::move(ev));
    }

    std::string source_;
};

}  // namespace

RefPtr<ActionTimeline> loadTimelineFromString(const std::string& text, const std::string& sourceName) {
    json doc;
    std::string err;
    if (!studio_json::parse(text, doc, err)) {
        logError(kTag, "timeline \"%s\": not valid JSON (%s)", sourceName.c_str(), err.c_str());
        return nullptr;
    }
    if (!doc.is_object() || !doc.contains("timeline") || !doc["timeline"].is_object()) {
        logError(kTag, "timeline \"%s\": no \"timeline\" object", sourceName.c_str());
        return nullptr;
    }
    TimelineData data;
    data.source = sourceName;
    TimelineReader(sourceName).read(doc["timeline"], data);
    return ActionTimeline::create(std::move(data));
}

RefPtr<ActionTimeline> loadTimeline(const std::string& path) {
    auto text = FileUtils::getInstance()->getStringFromFile(path);
    if (!text) {
        logError(kTag, "timeline \"%s\": not found or unreadable", path.c_str());
        return nullptr;
    }
    return loadTimelineFromString(*text, path);
}

}  // namespace eng
