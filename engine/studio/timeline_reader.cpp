// Reads the "timeline" section of a studio file into an ActionTimeline
// (format in docs/scene-files.md): each fault is one log line and the rest is kept.
#include "engine/studio/timeline_reader.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/base/log.h"
#include "engine/io/file_utils.h"
#include "engine/studio/scene_file.h"
#include "engine/studio/studio_json.h"

namespace eng {

using nlohmann::json;

namespace {

const char* kTag = "studio";

// The source name is all that is kept between calls. Results go straight into the caller's
// TimelineData, and the highest frame so far travels by reference through the track and event
// readers.
class TimelineReader {
public:
    explicit TimelineReader(std::string source) : source_(std::move(source)) {}

    // Goes through tracks, events and then duration, because the fallback duration needs the
    // frames of both lists. The result is true even when entries were dropped; faults show only in
    // the log.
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
        // The highest kept frame is the fallback: keys up to 30 and an event at 45 give 45. A
        // valid "duration" then replaces it, even a smaller one. With no keys or events the
        // fallback is 0.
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

    // False means that the fault is already logged and the caller must drop the entry without
    // another message. Frame 0 is allowed, a negative one is not.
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
            // Both checks come before maxFrame grows, so a dropped key cannot lengthen the
            // timeline: one at frame 120 with opacity 300 leaves the duration alone.
            if (!readKey(k, kw, key)) continue;
            maxFrame = std::max(maxFrame, key.frame);
            track.keys.push_back(key);
        }
        // A track whose keys were all skipped, or that had none, is still added, so users of the
        // data must expect an empty key list.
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
                // Each value lands in a local first and reaches the key only on success. An
                // optional left unset means that the key says nothing of that property, which
                // differs from a value of 0.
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
                // An unknown name costs only that property, unlike a known one with a bad value: a
                // misspelt "rotaton" is logged and the key's position still counts.
                problem(where + ": unknown property \"" + name + "\"; ignored");
                continue;
            }
            if (!ok) {
                problem(where + ": \"" + name + "\" " + err + "; key skipped");
                // Stops at the first bad value, so a key gives one such line at most. The key may
                // be half filled here and must not be used.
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
        // Reached only when frame and name are both good, so a dropped event does not lengthen the
        // timeline. Appending keeps file order among events of one frame.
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
    // The tests run left to right: a document such as [] fails is_object and never reaches the
    // lookup, which would throw on an array.
    if (!doc.is_object() || !doc.contains("timeline") || !doc["timeline"].is_object()) {
        logError(kTag, "timeline \"%s\": no \"timeline\" object", sourceName.c_str());
        return nullptr;
    }
    TimelineData data;
    data.source = sourceName;
    // The result is not checked because read logs its own faults. A timeline object with nothing
    // usable in it still goes on to create, with no tracks or events.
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
