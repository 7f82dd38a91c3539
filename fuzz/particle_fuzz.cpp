// Particle-effect files (parseParticleConfig over the property list, as
// ParticleEffect::create reads it) with any content, then run for a few
// frames and drawn. A value the reader lets through must not make a frame
// hang, overflow or grow without bound.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/io/plist.h"
#include "engine/render/image.h"
#include "engine/render/texture.h"
#include "engine/scene/draw_context.h"
#include "engine/scene/particle_effect.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::installQuietLog();
    eng::Value root;
    std::string why;
    if (!eng::plist::parse(std::string(reinterpret_cast<const char*>(data), size), root, &why) || !root.getMap())
        return 0;
    eng::ParticleConfig config;
    fuzz::takeErrors();
    if (!eng::parseParticleConfig(*root.getMap(), "fuzz.plist", config)) {
        FUZZ_CHECK(fuzz::takeErrors() > 0);
        return 0;
    }
    static eng::RefPtr<eng::Texture2D> texture = [] {
        eng::Image img(8, 8);
        for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = uint8_t(i % 4 == 3 ? 200 : 100);
        return eng::makeRef<eng::Texture2D>(std::move(img), "particle.png");
    }();
    std::srand(1);
    eng::RefPtr<eng::ParticleEffect> fx = eng::ParticleEffect::createWithConfig(config, texture);
    FUZZ_CHECK(fx != nullptr);
    fx->setPosition({70, 40});
    eng::Image frame(142, 80);
    const float steps[] = {1.0f / 60, 1.0f / 60, 0.25f, 1.0f / 60, 3.0f, 1.0f / 60};
    for (float dt : steps) {
        fx->update(dt);
        FUZZ_CHECK(fx->getParticles().size() <= size_t(config.maxParticles > 0 ? config.maxParticles : 1));
        eng::renderTree(fx.get(), frame, eng::Affine::scale(0.125f, 0.125f));
    }
    return 0;
}
