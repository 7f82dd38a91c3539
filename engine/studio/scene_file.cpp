/*
 * Turns JSON scene text into a tree of nodes, and also lists a scene's picture files and finds
 * nodes by name. Loading reads the text, parses it, requires a root object and then builds
 * recursively: each level makes the node for its kind, reports unknown fields, applies the shared
 * properties and attaches its children. A bad field is logged and skipped, and a child that cannot
 * be built is left out while its siblings go on. Picture listing parses the file by itself and
 * creates no nodes.
 */
#include "engine/studio/scene_file.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/base/log.h"
#include "engine/io/file_utils.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "engine/studio/studio_json.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"

namespace eng {

using nlohmann::json;

namespace {

const char* kTag = "studio";

// Builds one file's tree; every log line names the file and the node.
class TreeBuilder {
public:
    explicit TreeBuilder(std::string source) : source_(std::move(source)) {}

    // Deeper trees are refused rather than risking the stack on a hostile file.
    static constexpr int kMaxDepth = 256;

    // Returns null only when the tree is too deep or the node could not be created. The root has
    // depth 0, so a node at depth 256 is still built and one at 257 is refused with everything
    // below it.
    RefPtr<Node> build(const json& j, const std::string& path, int depth = 0) {
        if (depth > kMaxDepth) {
            problem(path, "nested deeper than " + std::to_string(kMaxDepth) + " levels; not built");
            return nullptr;
        }
        // j must be an object, which both callers check first. Looking up a missing key with [] on
        // a const json is undefined behaviour, so every lookup in this class comes after a
        // contains check.
        std::string kind = "node";
        if (j.contains("kind")) {
            if (j["kind"].is_string()) kind = j["kind"].get<std::string>();
            else problem(path, "\"kind\" is not a string; built as a plain node");
        }
        RefPtr<Node> node;
        if (kind == "sprite") node = buildSprite(j, path);
        else if (kind == "button") node = buildButton(j, path);
        else if (kind == "slider") node = buildSlider(j, path);
        else {
            if (kind != "node") problem(path, "unknown kind \"" + kind + "\"; built as a plain node");
            node = Node::create();
            // From here on kind says what was built, not what was asked for. An unknown kind
            // therefore gets a plain node's field check, its (0, 0) anchor and its "size".
            kind = "node";
        }
        if (!node) {
            problem(path, "could not be made");
            return nullptr;
        }
        checkFields(j, kind, path);
        applyCommon(*node, j, kind, path);

        if (j.contains("children")) {
            const json& kids = j["children"];
            if (!kids.is_array()) {
                problem(path, "\"children\" is not an array; no children built");
            } else {
                for (size_t i = 0; i < kids.size(); ++i) {
                    // The label is made before the type check so that an entry that is not an
                    // object can be named too: an unnamed third child of the root is "root/#2".
                    std::string childPath = path + "/" + childLabel(kids[i], i);
                    if (!kids[i].is_object()) {
                        problem(childPath, "is not an object; skipped");
                        continue;
                    }
                    // applyCommon has already set the child's zOrder, so it is read back here and
                    // handed to addChild. A null child was reported inside build and is simply
                    // left out.
                    if (RefPtr<Node> child = build(kids[i], childPath, depth + 1))
                        node->addChild(child, child->getLocalZOrder());
                }
            }
        }
        return node;
    }

private:
    void problem(const std::string& path, const std::string& what) const {
        logError(kTag, "scene file \"%s\", node \"%s\": %s", source_.c_str(), path.c_str(), what.c_str());
    }

    // Labels are cut short: every level holds its whole path, so long names
    // on a deep tree would cost memory in the square of the file's size.
    static std::string childLabel(const json& j, size_t index) {
        constexpr size_t kMaxLabel = 64;
        if (j.is_object() && j.contains("name") && j["name"].is_string() && !j["name"].get<std::string>().empty()) {
            const std::string& name = j["name"].get_ref<const std::string&>();
            // A 70-byte name keeps its first 61 bytes and gains three dots, which makes 64.
            return name.size() <= kMaxLabel ? name : name.substr(0, kMaxLabel - 3) + "...";
        }
        return "#" + std::to_string(index);
    }

    // Only reports; it changes neither the JSON nor the node. A field newly read by a builder or
    // by applyCommon must be added to these lists as well, or it would be logged as ignored
    // although it took effect.
    void checkFields(const json& j, const std::string& kind, const std::string& path) const {
        static const std::set<std::string> common = {"kind",  "name",     "tag",          "position", "anchor",
                                                     "size",  "scale",    "rotation",     "visible",  "zOrder",
                                                     "globalZOrder", "color", "opacity", "children", "comment"};
        static const std::set<std::string> sprite = {"picture", "flipX", "flipY"};
        static const std::set<std::string> button = {"normal", "pressed", "disabled", "enabled", "touchEnabled"};
        static const std::set<std::string> slider = {"bar", "progress", "thumb", "thumbPressed", "percent",
                                                     "enabled", "touchEnabled"};
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& k = it.key();
            if (common.count(k)) continue;
            if (kind == "sprite" && sprite.count(k)) continue;
            if (kind == "button" && button.count(k)) continue;
            if (kind == "slider" && slider.count(k)) continue;
            problem(path, "unknown field \"" + k + "\" for a " + kind + "; ignored");
        }
        // "size" is in the common list, so the loop above lets it pass for every kind. This check
        // reports it where applyCommon will not read it.
        if (kind != "node" && j.contains("size"))
            problem(path, "\"size\" is ignored for a " + kind + " (its picture gives the size)");
    }

    // A picture field: a file path string or {"frame": NAME, "sheet": PLIST}.
    // Returns false when the field is absent; logs a malformed one.
    bool pictureField(const json& j, const char* key, const std::string& path, PictureRef& out) const {
        if (!j.contains(key)) return false;
        std::string err;
        if (studio_json::readPicture(j[key], out, err)) return true;
        problem(path, std::string("\"") + key + "\" " + err);
        return false;
    }

    // Sets the picture through `set`; a named picture that cannot be loaded is
    // reported with the file and node (the widget keeps no picture for it).
    template <class Set>
    void loadPicture(const json& j, const char* key, const std::string& path, bool required, Set set) {
        // set gets the parsed reference and returns whether the picture could be loaded. It is
        // called before this method returns and is not kept, so callers can pass lambdas that
        // capture their locals by reference.
        PictureRef p;
        if (!pictureField(j, key, path, p)) {
            if (required) problem(path, std::string("missing required picture \"") + key + "\"");
            return;
        }
        if (!set(p)) problem(path, std::string("picture \"") + key + "\" (\"" + p.name + "\") could not be loaded");
    }

    // A missing, malformed or unloadable picture is logged and an empty sprite takes its place, so
    // the node keeps its name, position and children. Null is returned only when even the empty
    // sprite cannot be created.
    RefPtr<Node> buildSprite(const json& j, const std::string& path) {
        RefPtr<Sprite> s;
        PictureRef p;
        if (pictureField(j, "picture", path, p)) {
            s = makePictureSprite(p);
            if (!s) problem(path, "picture \"" + p.name + "\" could not be loaded; empty sprite kept");
        } else if (!j.contains("picture")) {
            // Reached only when the field is absent; pictureField has already reported a malformed
            // one.
            problem(path, "missing required picture \"picture\"; empty sprite kept");
        }
        if (!s) s = Sprite::create();
        if (!s) return nullptr;
        bool b = false;
        if (readBool(j, "flipX", path, b)) s->setFlippedX(b);
        if (readBool(j, "flipY", path, b)) s->setFlippedY(b);
        return s;
    }

    RefPtr<Node> buildButton(const json& j, const std::string& path) {
        RefPtr<Button> b = Button::create();
        if (!b) return nullptr;
        loadPicture(j, "normal", path, true, [&](const PictureRef& p) { return b->setNormalPicture(p); });
        loadPicture(j, "pressed", path, false, [&](const PictureRef& p) { return b->setPressedPicture(p); });
        loadPicture(j, "disabled", path, false, [&](const PictureRef& p) { return b->setDisabledPicture(p); });
        // The initial value never reaches the button: a setter runs only after readBool has
        // written v, so an absent or malformed field leaves the button's own state alone.
        bool v = true;
        if (readBool(j, "enabled", path, v)) b->setEnabled(v);
        if (readBool(j, "touchEnabled", path, v)) b->setTouchEnabled(v);
        return b;
    }

    RefPtr<Node> buildSlider(const json& j, const std::string& path) {
        RefPtr<Slider> s = Slider::create();
        if (!s) return nullptr;
        loadPicture(j, "bar", path, true, [&](const PictureRef& p) { return s->setBarPicture(p); });
        loadPicture(j, "progress", path, false, [&](const PictureRef& p) { return s->setProgressPicture(p); });
        loadPicture(j, "thumb", path, false, [&](const PictureRef& p) { return s->setThumbPicture(p); });
        loadPicture(j, "thumbPressed", path, false,
                    [&](const PictureRef& p) { return s->setThumbPressedPicture(p); });
        if (j.contains("percent")) {
            const json& v = j["percent"];
            if (!v.is_number_integer()) {
                problem(path, "\"percent\" is not an integer; 0 kept");
            } else {
                // Clamped while still a long long, because narrowing first could wrap: 4294967346
                // would become 50 as a 32-bit int, but here it gives 100.
                long long p = v.get<long long>();
                if (p < 0 || p > 100) problem(path, "\"percent\" " + std::to_string(p) + " is outside 0..100; clamped");
                s->setPercent(int(std::clamp<long long>(p, 0, 100)));
            }
        }
        bool v = true;
        if (readBool(j, "enabled", path, v)) s->setEnabled(v);
        if (readBool(j, "touchEnabled", path, v)) s->setTouchEnabled(v);
        return s;
    }

    // Returns true only when out was written. There is no conversion from other types, so 1 or
    // "true" is logged and ignored.
    bool readBool(const json& j, const char* key, const std::string& path, bool& out) const {
        if (!j.contains(key)) return false;
        if (!j[key].is_boolean()) {
            problem(path, std::string("\"") + key + "\" is not a boolean; ignored");
            return false;
        }
        out = j[key].get<bool>();
        return true;
    }

    // This wrapper and the two below add the field lookup and the log line to the studio_json
    // readers of the same names. An absent field is silent and a wrong one is logged; both return
    // false and leave out as it was.
    bool readNumber(const json& j, const char* key, const std::string& path, float& out) const {
        if (!j.contains(key)) return false;
        std::string err;
        if (studio_json::readNumber(j[key], out, err)) return true;
        problem(path, std::string("\"") + key + "\" " + err + "; ignored");
        return false;
    }

    bool readVec2(const json& j, const char* key, const std::string& path, Vec2& out) const {
        if (!j.contains(key)) return false;
        std::string err;
        if (studio_json::readVec2(j[key], out, err)) return true;
        problem(path, std::string("\"") + key + "\" " + err + "; ignored");
        return false;
    }

    // Both bounds are inclusive, and a value outside them is refused, not clamped.
    bool readInt(const json& j, const char* key, const std::string& path, long long lo, long long hi,
                 int& out) const {
        if (!j.contains(key)) return false;
        std::string err;
        if (studio_json::readInt(j[key], lo, hi, out, err)) return true;
        problem(path, std::string("\"") + key + "\" " + err + "; ignored");
        return false;
    }

    // Apart from the anchor, a property is set only when its field is present and valid; otherwise
    // the node keeps what its creation gave it. The locals i, v, f and b are reused from field to
    // field, which works because each setter runs only after its reader has returned true.
    void applyCommon(Node& n, const json& j, const std::string& kind, const std::string& path) const {
        if (j.contains("name")) {
            if (j["name"].is_string()) n.setName(j["name"].get<std::string>());
            else problem(path, "\"name\" is not a string; ignored");
        }
        int i = 0;
        if (readInt(j, "tag", path, INT32_MIN, INT32_MAX, i)) n.setTag(i);

        // The default for the kind goes in first so that a valid "anchor" can replace it. An
        // invalid one leaves this default standing.
        n.setAnchorPoint(kind == "node" ? Vec2(0, 0) : Vec2(0.5f, 0.5f));
        Vec2 v;
        if (readVec2(j, "anchor", path, v)) n.setAnchorPoint(v);
        if (readVec2(j, "position", path, v)) n.setPosition(v);
        // The kind test comes first, so a "size" on a sprite, button or slider is never parsed
        // here. Zero is accepted on either axis; one negative axis rejects the whole pair.
        if (kind == "node" && readVec2(j, "size", path, v)) {
            if (v.x < 0 || v.y < 0) problem(path, "\"size\" is negative; ignored");
            else n.setContentSize(Size(v.x, v.y));
        }
        if (j.contains("scale")) {
            Vec2 s;
            std::string err;
            // Called directly because a scale has two forms: 2 gives (2, 2), and [2, 1] gives (2,
            // 1).
            if (studio_json::readScale(j["scale"], s, err)) n.setScale(s.x, s.y);
            else problem(path, "\"scale\" " + err + "; ignored");
        }
        float f = 0;
        if (readNumber(j, "rotation", path, f)) n.setRotation(f);
        bool b = true;
        if (readBool(j, "visible", path, b)) n.setVisible(b);
        if (readInt(j, "zOrder", path, INT32_MIN, INT32_MAX, i)) n.setLocalZOrder(i);
        if (readNumber(j, "globalZOrder", path, f)) n.setGlobalZOrder(f);
        if (j.contains("color")) {
            Color3B c;
            std::string err;
            if (studio_json::readColor(j["color"], c, err)) n.setColor(c);
            else problem(path, "\"color\" " + err + "; ignored");
        }
        // The 0..255 bound is what makes the cast lossless. An opacity of 300 is ignored, unlike a
        // slider's "percent", which is clamped.
        if (readInt(j, "opacity", path, 0, 255, i)) n.setOpacity(uint8_t(i));
    }

    // Names the scene in log lines only; nothing is opened through it.
    std::string source_;
};

}  // namespace

RefPtr<Node> loadSceneFromString(const std::string& text, const std::string& sourceName) {
    json doc;
    std::string err;
    if (!studio_json::parse(text, doc, err)) {
        logError(kTag, "scene file \"%s\": not valid JSON (%s)", sourceName.c_str(), err.c_str());
        return nullptr;
    }
    // The tests run from the outside in, so "root" is looked up only in an object that has it.
    // Text such as [] or {"root": 3} is valid JSON but stops here, since build needs an object.
    if (!doc.is_object() || !doc.contains("root") || !doc["root"].is_object()) {
        logError(kTag, "scene file \"%s\": no \"root\" object", sourceName.c_str());
        return nullptr;
    }
    // A reference into doc, which stays alive until the build has returned.
    const json& root = doc["root"];
    std::string label = "root";
    if (root.contains("name") && root["name"].is_string() && !root["name"].get<std::string>().empty())
        label = root["name"].get<std::string>();
    TreeBuilder builder(sourceName);
    return builder.build(root, label);
}

// The path also serves as the source name, so parse and node problems are logged under it.
RefPtr<Node> loadSceneFile(const std::string& path) {
    auto text = FileUtils::getInstance()->getStringFromFile(path);
    if (!text) {
        logError(kTag, "scene file \"%s\": not found or unreadable", path.c_str());
        return nullptr;
    }
    return loadSceneFromString(*text, path);
}

std::vector<std::string> sceneFilePictures(const std::string& path) {
    std::vector<std::string> pictures;
    // The inner block frees the raw bytes before parsing starts, so only the text copy is still
    // held then.
    std::string text;
    {
        const std::string full = FileUtils::getInstance()->fullPathForFilename(path);
        std::vector<uint8_t> bytes;
        if (full.empty() || !FileUtils::getInstance()->readFile(full, bytes, nullptr)) return pictures;
        text.assign(bytes.begin(), bytes.end());
    }
    json doc;
    std::string err;
    // The root's type is not checked here: a root that is not an object is dropped by the loop and
    // gives an empty list.
    if (!studio_json::parse(text, doc, err) || !doc.is_object() || !doc.contains("root")) return pictures;
    // The keys that name pictures, whatever kind of node holds them.
    static const std::set<std::string> kPictureKeys = {"picture", "normal",   "pressed", "disabled",
                                                       "bar",     "progress", "thumb",   "thumbPressed"};
    // The set rejects repeats while the vector keeps the order in which names were first met.
    std::set<std::string> seen;
    // Depth first in tree order, without recursion (a hostile file may nest deeply).
    std::vector<const json*> stack = {&doc["root"]};
    while (!stack.empty()) {
        const json* j = stack.back();
        stack.pop_back();
        if (!j->is_object()) continue;
        // The set iterates in alphabetical order, so one button lists its pictures as disabled,
        // normal, pressed, whatever their order in the file.
        for (const std::string& key : kPictureKeys) {
            if (!j->contains(key)) continue;
            PictureRef ref;
            // The name goes into seen only after the reference has parsed and proved to be a file,
            // so the order of these conditions matters. The reason left in err is dropped.
            if (studio_json::readPicture((*j)[key], ref, err) && !ref.fromSpriteFrame && seen.insert(ref.name).second)
                pictures.push_back(ref.name);
        }
        if (j->contains("children") && (*j)["children"].is_array()) {
            const json& kids = (*j)["children"];
            // Pushed last to first because the stack pops from the end: for children A, B, C, A
            // comes off next and its whole subtree is visited before B. Testing i before
            // decrementing it also handles an empty array. The pointers stay valid because doc is
            // not changed during the walk.
            for (size_t i = kids.size(); i-- > 0;) stack.push_back(&kids[i]);
        }
    }
    return pictures;
}

// With duplicate names the first in depth-first order wins, so a match deep under the first child
// beats the second child itself. The result is a plain pointer that holds no reference; a caller
// that keeps it must make sure the node stays alive.
Node* findNodeByName(Node* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->getName() == name) return root;
    for (const auto& c : root->getChildren())
        if (Node* found = findNodeByName(c.get(), name)) return found;
    return nullptr;
}

}  // namespace eng
