// Studio timelines (loadTimelineFromString) on any text, then played: on a
// tree holding the nodes its tracks name, forwards, looping, with short and
// long steps, paused on frames and sampled. Nothing in a file may make
// playing overflow, hang or touch a node that is gone.
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/render/image.h"
#include "engine/render/texture.h"
#include "engine/scene/draw_context.h"
#include "engine/scene/node.h"
#include "engine/scene/sprite.h"
#include "engine/studio/timeline_reader.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::installQuietLog();
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::takeErrors();
    eng::RefPtr<eng::ActionTimeline> t = eng::loadTimelineFromString(text, "fuzz.csb");
    if (!t) {
        FUZZ_CHECK(fuzz::takeErrors() > 0);
        return 0;
    }
    const eng::TimelineData& d = t->getData();
    FUZZ_CHECK(d.duration >= 0);
    for (size_t i = 1; i < d.events.size(); ++i) FUZZ_CHECK(d.events[i - 1].frameIndex <= d.events[i].frameIndex);
    for (const auto& tr : d.tracks)
        for (size_t i = 1; i < tr.keys.size(); ++i) FUZZ_CHECK(tr.keys[i - 1].frame <= tr.keys[i].frame);

    // A tree with the first few track names, and one track left unbound.
    eng::RefPtr<eng::Node> root = eng::Node::create();
    root->setName("root");
    static eng::RefPtr<eng::Texture2D> texture = [] {
        eng::Image img(8, 8);
        for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = 255;
        img.opaque = true;
        return eng::makeRef<eng::Texture2D>(std::move(img), "box.png");
    }();
    for (size_t i = 0; i + 1 < d.tracks.size() && i < 8; ++i) {
        eng::RefPtr<eng::Node> n = eng::Sprite::createWithTexture(texture);
        n->setName(d.tracks[i].nodeName);
        root->addChild(n);
    }
    long events = 0;
    t->setFrameEventCallFunc([&](const eng::FrameEvent& e) {
        FUZZ_CHECK(e.getFrameIndex() >= 0 && e.getFrameIndex() <= d.duration);
        ++events;
    });
    t->startWithTarget(root.get());

    const int dur = d.duration;
    const struct { int start, end; bool loop; } plays[] = {
        {0, dur, false}, {0, dur, true}, {dur / 2, dur, true}, {dur, dur, true}, {-5, dur > INT_MAX - 5 ? INT_MAX : dur + 5, false}};
    const float steps[] = {1.0f / 60, 1.0f / 60, 0.5f, 1.0f / 30, 2.0f};
    for (const auto& p : plays) {
        t->gotoFrameAndPlay(p.start, p.end, p.loop);
        for (float dt : steps) {
            t->step(dt);
            const int f = t->getCurrentFrame();
            FUZZ_CHECK(f >= t->getStartFrame() && f <= t->getEndFrame());
        }
        // What the timeline set must draw (the design canvas at an eighth of its size).
        eng::Image frame(142, 80);
        eng::renderTree(root.get(), frame, eng::Affine::scale(0.125f, 0.125f));
    }
    t->gotoFrameAndPause(dur / 3);
    for (const auto& tr : d.tracks) {
        for (int f : {0, dur / 2, dur}) {
            eng::TimelineKey k = eng::ActionTimeline::sample(tr, f);
            if (k.opacity) FUZZ_CHECK(*k.opacity >= 0 && *k.opacity <= 255);
            if (k.rotation) FUZZ_CHECK(std::isfinite(*k.rotation));
        }
    }
    for (const auto& c : root->getChildren()) {
        FUZZ_CHECK(std::isfinite(c->getPosition().x) && std::isfinite(c->getPosition().y));
        FUZZ_CHECK(std::isfinite(c->getScaleX()) && std::isfinite(c->getScaleY()));
        FUZZ_CHECK(std::isfinite(c->getRotation()));
    }
    eng::RefPtr<eng::Action> copy = t->clone();
    FUZZ_CHECK(copy != nullptr);
    t->stop();
    return 0;
}
