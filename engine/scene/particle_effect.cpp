/*
 * Builds particle emitters from a key/value map and runs them on the CPU. Creation parses the map
 * into a config, loads the picture it names and hands both to a new node, which gets a per-frame
 * timer when it enters a running scene. Each tick ages, culls and moves the living particles
 * before new ones are born, and drawing derives size, colour and turn from a particle's age
 * without changing it. The particle list, the elapsed time, the birth carry and the active flag
 * are the state shared between ticks, and a reset clears them to start over.
 */
#include "engine/scene/particle_effect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <new>
#include <utility>

#include "engine/base/log.h"
#include "engine/io/file_utils.h"
#include "engine/io/texture_cache.h"
#include "engine/render/rasterizer.h"
#include "engine/scene/draw_context.h"

namespace eng {

namespace {

const char* kTag = "ParticleEffect";
const char* kTimerKey = "ParticleEffect.update";
// Keeps lifetimes above zero and bounds the derived emission rate: 100 particles with life 0 give
// 100 / 0.01 = 10000 births per second, not a division by zero.
constexpr float kMinLifeSeconds = 0.01f;

// Uniform in -1..1 from the process generator.
float rand11() { return float(std::rand()) / float(RAND_MAX) * 2.0f - 1.0f; }

// Written with v > 0 first so that a NaN, which fails the comparison, comes out as 0.
float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// Does not clamp t. Particles kept by update() have an age below their life, so t stays under 1
// for them.
float lerp(float a, float b, float t) { return a + (b - a) * t; }

// Readers for one key each: true when the key was handled (good or logged).
struct Reader {
    // Borrowed from the parse loop, so a Reader must not outlive the map entry it was made for.
    const std::string& source;
    const std::string& key;
    const Value& value;

    void wrong(const char* want) const {
        logError(kTag, "%s: \"%s\" should be %s; default kept", source.c_str(), key.c_str(), want);
    }
    // On failure out is left alone, which is how the default already in the config survives. NaN
    // and infinity are refused like a non-number.
    bool real(float& out) const {
        double d;
        if (value.isNumber() && value.asNumber(d) && std::isfinite(d)) {
            out = float(d);
            return true;
        }
        wrong("a number");
        return false;
    }
    // Reads all four channels into a local array before touching out, so a bad third number cannot
    // leave a colour half replaced.
    bool colour(Color4F& out) const {
        const ValueVector* v = value.getVector();
        double c[4];
        bool ok = v && v->size() == 4;
        for (size_t i = 0; ok && i < 4; ++i) ok = (*v)[i].isNumber() && (*v)[i].asNumber(c[i]) && std::isfinite(c[i]);
        if (ok) out = {float(c[0]), float(c[1]), float(c[2]), float(c[3])};
        else wrong("an array of 4 numbers");
        return ok;
    }
};

}  // namespace

// A negative rate means "not set". The derived rate then keeps the emitter about full: 200
// particles living 2 seconds give 100 births per second, replacing those that die. Life variance
// is not considered.
float ParticleConfig::effectiveEmissionRate() const {
    if (emissionRate >= 0) return emissionRate;
    return float(maxParticles) / std::max(life, kMinLifeSeconds);
}

namespace {
// The plain number keys and the fields they set.
const std::pair<const char*, float ParticleConfig::*> kNumberKeys[] = {
    {"duration", &ParticleConfig::durationSeconds},
    {"life", &ParticleConfig::life},
    {"lifeVariance", &ParticleConfig::lifeVariance},
    {"angle", &ParticleConfig::angle},
    {"angleVariance", &ParticleConfig::angleVariance},
    {"speed", &ParticleConfig::speed},
    {"speedVariance", &ParticleConfig::speedVariance},
    {"startSize", &ParticleConfig::startSize},
    {"startSizeVariance", &ParticleConfig::startSizeVariance},
    {"endSize", &ParticleConfig::endSize},
    {"endSizeVariance", &ParticleConfig::endSizeVariance},
    {"rotationStart", &ParticleConfig::rotationStart},
    {"rotationStartVariance", &ParticleConfig::rotationStartVariance},
    {"rotationEndVariance", &ParticleConfig::rotationEndVariance},
};
}  // namespace

// Fills a local config and copies it to out only on success, so a false return leaves out
// untouched. Bad values and unknown keys are logged and skipped; only a missing texture fails the
// parse.
bool parseParticleConfig(const ValueMap& map, const std::string& sourceName, ParticleConfig& out) {
    ParticleConfig c;
    for (const auto& [key, value] : map) {
        Reader r{sourceName, key, value};
        // The lambda captures key under a new name because C++17 does not allow a structured
        // binding to be captured directly.
        auto number = std::find_if(std::begin(kNumberKeys), std::end(kNumberKeys),
                                   [&name = key](const auto& k) { return name == k.first; });
        if (number != std::end(kNumberKeys)) {
            r.real(c.*(number->second));
        } else if (key == "texture") {
            if (const std::string* s = value.getString(); s && !s->empty()) c.texture = *s;
            else r.wrong("a picture path");
        } else if (key == "maxParticles") {
            int64_t n;
            // The type must be Integer itself, so a real such as 250.0 is refused even though it
            // is whole.
            if (value.getType() == Value::Type::Integer && value.asInt(n) && n > 0 && n <= 100000) c.maxParticles = int(n);
            else r.wrong("an integer 1..100000");
        } else if (key == "emissionRate") {
            // Read into a local first: a negative number stored in the config would silently mean
            // "derive the rate". An explicit 0 is accepted and emits nothing.
            float rate = -1;
            if (r.real(rate)) {
                if (rate >= 0) c.emissionRate = rate;
                else r.wrong("a number >= 0");
            }
        } else if (key == "gravityX") {
            r.real(c.gravity.x);
        } else if (key == "gravityY") {
            r.real(c.gravity.y);
        } else if (key == "positionVarianceX") {
            r.real(c.positionVariance.x);
        } else if (key == "positionVarianceY") {
            r.real(c.positionVariance.y);
        } else if (key == "startColor") {
            r.colour(c.startColor);
        } else if (key == "startColorVariance") {
            r.colour(c.startColorVariance);
        } else if (key == "endColor") {
            // A malformed colour leaves the flag false, so particles then end on a colour based on
            // their start colour instead of the default end colour.
            c.hasEndColor = r.colour(c.endColor);
        } else if (key == "endColorVariance") {
            r.colour(c.endColorVariance);
        } else if (key == "rotationEnd") {
            c.hasRotationEnd = r.real(c.rotationEnd);
        } else if (key == "positionType") {
            const std::string* s = value.getString();
            if (s && *s == "free") c.positionRelative = false;
            else if (s && *s == "relative") c.positionRelative = true;
            else r.wrong("\"free\" or \"relative\"");
        } else if (key == "blendAdditive") {
            bool b;
            if (value.getType() == Value::Type::Bool && value.asBool(b)) c.blendAdditive = b;
            else r.wrong("a boolean");
        } else {
            logError(kTag, "%s: unknown key \"%s\" ignored", sourceName.c_str(), key.c_str());
        }
    }
    if (c.texture.empty()) {
        logError(kTag, "%s: no \"texture\"; no effect", sourceName.c_str());
        return false;
    }
    out = c;
    return true;
}

// --- particles ---

float ParticleEffect::Particle::size() const {
    // Linear over the lifetime: from 20 to 10, at age 1 of 4 seconds, gives 17.5. A lifetime of
    // zero counts as already at the end.
    return std::max(0.0f, lerp(startSize, endSize, lifeSeconds > 0 ? ageSeconds / lifeSeconds : 1.0f));
}
Color4F ParticleEffect::Particle::color() const {
    const float t = lifeSeconds > 0 ? ageSeconds / lifeSeconds : 1.0f;
    return {lerp(startColor.r, endColor.r, t), lerp(startColor.g, endColor.g, t), lerp(startColor.b, endColor.b, t),
            lerp(startColor.a, endColor.a, t)};
}
float ParticleEffect::Particle::rotation() const {
    return lerp(startRotation, endRotation, lifeSeconds > 0 ? ageSeconds / lifeSeconds : 1.0f);
}

RefPtr<ParticleEffect> ParticleEffect::create(const std::string& plistPath) {
    ValueMap map;
    std::string error;
    if (!FileUtils::getInstance()->readValueMap(plistPath, map, &error)) {
        logError(kTag, "no effect from \"%s\": %s", plistPath.c_str(), error.c_str());
        return nullptr;
    }
    ParticleConfig config;
    // No log here, as the parser has already reported the reason.
    if (!parseParticleConfig(map, plistPath, config)) return nullptr;
    RefPtr<Texture2D> tex = TextureCache::getInstance()->addImage(config.texture);
    if (!tex) {
        logError(kTag, "no effect from \"%s\": picture \"%s\" cannot be loaded", plistPath.c_str(),
                 config.texture.c_str());
        return nullptr;
    }
    return createWithConfig(config, tex);
}

RefPtr<ParticleEffect> ParticleEffect::createWithConfig(const ParticleConfig& config,
                                                        const RefPtr<Texture2D>& texture) {
    if (!texture) {
        logError(kTag, "no effect: no texture given");
        return nullptr;
    }
    RefPtr<ParticleEffect> e(new (std::nothrow) ParticleEffect());
    if (!e || !e->init()) return nullptr;
    e->config_ = config;
    // A config built in code has not been through the parser's range check, so the lower bound is
    // enforced again.
    e->config_.maxParticles = std::max(1, config.maxParticles);
    e->texture_ = texture;
    return e;
}

// Living particles vanish at once and emission is armed again, even after the duration ran out.
// The timer is not touched, so nothing moves unless the node is scheduled.
void ParticleEffect::resetSystem() {
    particles_.clear();
    elapsed_ = 0;
    emitCarry_ = 0;
    active_ = true;
}

void ParticleEffect::onEnter() {
    // Sets running_ first, so that schedule() adds the timer unpaused.
    Node::onEnter();
    // Here rather than at creation, so a node removed with cleanup and added
    // again keeps playing.
    schedule([this](float dt) { update(dt); }, 0, kTimerKey);
}

void ParticleEffect::emitOne() {
    const ParticleConfig& c = config_;
    Particle p;
    // Always the same draws in the same order, so a run repeats after srand().
    const float dx = c.positionVariance.x * rand11();
    const float dy = c.positionVariance.y * rand11();
    p.lifeSeconds = std::max(kMinLifeSeconds, c.life + c.lifeVariance * rand11());
    // Degrees counterclockwise from the x axis, so 90 shoots upwards; picture rotation, in
    // contrast, is clockwise.
    const float angle = degreesToRadians(c.angle + c.angleVariance * rand11());
    const float speed = c.speed + c.speedVariance * rand11();
    p.startSize = std::max(0.0f, c.startSize + c.startSizeVariance * rand11());
    // Drawn even when an end size of -1 ("same as the start") discards it, to keep the random
    // sequence independent of the config. The end rotation below does the same.
    const float endSize = c.endSize + c.endSizeVariance * rand11();
    p.endSize = c.endSize == -1 ? p.startSize : std::max(0.0f, endSize);
    auto vary = [](const Color4F& base, const Color4F& var) {
        Color4F out;
        out.r = clamp01(base.r + var.r * rand11());
        out.g = clamp01(base.g + var.g * rand11());
        out.b = clamp01(base.b + var.b * rand11());
        out.a = clamp01(base.a + var.a * rand11());
        return out;
    };
    p.startColor = vary(c.startColor, c.startColorVariance);
    // Without an end colour the base is this particle's own, already varied start colour, and the
    // end variance is still applied to it.
    p.endColor = vary(c.hasEndColor ? c.endColor : p.startColor, c.endColorVariance);
    p.startRotation = c.rotationStart + c.rotationStartVariance * rand11();
    const float rotEnd = c.rotationEnd + c.rotationEndVariance * rand11();
    p.endRotation = c.hasRotationEnd ? rotEnd : p.startRotation;

    const Vec2 offset(dx, dy);
    // Free particles live in the world, so moving the emitter leaves them be.
    p.position = c.positionRelative ? offset : getNodeToWorldTransform().apply(Vec2::zero()) + offset;
    p.velocity = Vec2(std::cos(angle), std::sin(angle)) * speed;
    particles_.push_back(p);
}

void ParticleEffect::update(float dtSeconds) {
    // The negated comparison also catches NaN, which would otherwise spread into every age and
    // position.
    if (!(dtSeconds >= 0) || !std::isfinite(dtSeconds)) return;
    RefPtr<ParticleEffect> keep(this);  // a self-removal may drop the last outside reference

    // Ageing and culling come before emission, so places freed in this step can be refilled in it,
    // and newborns are first aged and moved in the next one.
    for (Particle& p : particles_) p.ageSeconds += dtSeconds;
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [](const Particle& p) { return p.ageSeconds >= p.lifeSeconds; }),
                     particles_.end());
    for (Particle& p : particles_) {
        // Velocity changes before position, so the step uses the new speed: 50 with gravity -100
        // over 0.1 s becomes 40 and moves 4.
        p.velocity += config_.gravity * dtSeconds;
        p.position += p.velocity * dtSeconds;
    }

    if (active_) {
        elapsed_ += dtSeconds;
        // The fraction is carried over so that low rates are not lost: 25 per second at 0.05 s
        // steps adds 1.25, giving one birth and 0.25 kept, and a fifth birth on the fourth step.
        emitCarry_ += config_.effectiveEmissionRate() * dtSeconds;
        // Births due beyond the free places are dropped at once, not counted
        // down one by one: a huge rate from a file must not stall the frame.
        const float due = std::floor(emitCarry_);
        emitCarry_ -= due;
        const size_t room = particles_.size() < size_t(config_.maxParticles)
                                ? size_t(config_.maxParticles) - particles_.size()
                                : 0;
        // Compared as floats before the cast, so a count too large for size_t is never converted;
        // with 30 free places it just yields 30.
        const size_t births = due < float(room) ? size_t(due) : room;
        for (size_t i = 0; i < births; ++i) emitOne();
        // Checked after the births, so a duration of 0 still emits for one step. A negative
        // duration never ends.
        if (config_.durationSeconds >= 0 && elapsed_ >= config_.durationSeconds) active_ = false;
    }

    // Removal with cleanup unschedules the timer that is making this call, so it stays the last
    // step.
    if (autoRemove_ && isFinished() && getParent()) removeFromParent();
}

void ParticleEffect::draw(DrawContext& ctx, const Affine& nodeToWorld) {
    if (particles_.empty() || !texture_ || opacity_ == 0) return;
    const Image& img = texture_->getImage();
    if (img.empty()) return;
    const float w = float(img.width), h = float(img.height);
    const IntRect rect{0, 0, img.width, img.height};
    // Free particles are already in world space, so the node's transform must not be applied
    // again; its scale and rotation therefore do not affect them.
    const Affine toPixel = (config_.positionRelative ? nodeToWorld : Affine::identity()).then(ctx.worldToPixel());
    const float nodeOpacity = opacity_ / 255.0f;
    for (const Particle& p : particles_) {
        const float size = p.size();
        const Color4F col = p.color();
        if (size <= 0 || col.a <= 0) continue;
        // Both sides are fitted to the same size, so a picture that is not square is stretched
        // into one. At size 32 a 64 pixel width gets scale 0.5 and spans -16 to 16.
        const float sx = size / w, sy = size / h;
        // Picture pixels (y down) centred on the particle, y flipped to up,
        // turned clockwise, moved to the particle.
        const Affine quad = Affine{sx, 0, 0, -sy, -w * 0.5f * sx, h * 0.5f * sy}
                                .then(Affine::rotation(-degreesToRadians(p.rotation())))
                                .then(Affine::translation(p.position.x, p.position.y))
                                .then(toPixel);
        // Particle and node opacity travel in the second argument; the tint's alpha stays 1 so
        // that fading is not counted twice.
        raster::Paint paint = ctx.paint({col.r, col.g, col.b, 1.0f}, col.a * nodeOpacity);
        if (!config_.blendAdditive) {
            raster::drawImage(ctx.target(), img, rect, quad, paint);
            continue;
        }
        // Additive: draw the particle alone, then add it onto the target.
        Image& dst = ctx.target();
        const Rect box = quad.applyRect(Rect(0, 0, w, h));
        // Cut to the target before the scratch image is made, so its size is bounded by the target
        // however large the particle is.
        const int x0 = std::max(0, int(std::floor(box.getMinX()))), y0 = std::max(0, int(std::floor(box.getMinY())));
        const int x1 = std::min(dst.width, int(std::ceil(box.getMaxX())) + 1);
        const int y1 = std::min(dst.height, int(std::ceil(box.getMaxY())) + 1);
        if (x0 >= x1 || y0 >= y1) continue;
        Image alone(x1 - x0, y1 - y0);
        raster::Paint own = paint;
        // The mask is addressed in target pixels while the scratch image starts at (x0, y0), so
        // clipping here would be shifted. It is applied in the loop below instead.
        own.clip = nullptr;
        raster::drawImage(alone, img, rect, quad.then(Affine::translation(-float(x0), -float(y0))), own);
        const Mask* clip = paint.clip;
        for (int y = y0; y < y1; ++y) {
            uint8_t* d = dst.row(y);
            const uint8_t* s = alone.row(y - y0);
            for (int x = x0; x < x1; ++x) {
                uint32_t m = 255;
                // Pixels beyond the mask's edge count as fully clipped; with no mask, everything
                // passes.
                if (clip) m = (x < clip->width && y < clip->height) ? clip->at(x, y) : 0;
                for (int ch = 0; ch < 4; ++ch) {
                    // Adding 127 rounds to nearest: 201 at coverage 128 is 100.9 and gives 101,
                    // where plain division would give 100.
                    uint32_t add = (uint32_t(s[4 * (x - x0) + ch]) * m + 127) / 255;
                    // Saturates instead of wrapping: 200 + 100 stays at 255 rather than becoming
                    // 44. Alpha is added in the same way as the colours.
                    d[4 * x + ch] = uint8_t(std::min<uint32_t>(255, d[4 * x + ch] + add));
                }
            }
        }
    }
}

}  // namespace eng
