#pragma once
// Particle effects described by a property list (format and motion in
// docs/particles.md). Random values come from the process-wide rand(), so a
// run is repeatable after srand().
#include <string>
#include <vector>

#include "engine/base/value.h"
#include "engine/render/texture.h"
#include "engine/scene/node.h"

namespace eng {

// Every field as the file describes it; the defaults are the file's defaults.
struct ParticleConfig {
    std::string texture;
    float durationSeconds = -1;  // -1: emits forever
    int maxParticles = 50;
    float emissionRate = -1;     // particles per second; < 0: maxParticles / life
    float life = 1, lifeVariance = 0;
    float angle = 90, angleVariance = 0;  // degrees counter-clockwise from +x
    float speed = 0, speedVariance = 0;
    Vec2 gravity;
    Vec2 positionVariance;
    float startSize = 16, startSizeVariance = 0;
    float endSize = -1, endSizeVariance = 0;  // -1: keeps the start size
    Color4F startColor{1, 1, 1, 1}, startColorVariance{0, 0, 0, 0};
    bool hasEndColor = false;                 // false: each particle ends in its own start colour
    Color4F endColor{1, 1, 1, 1}, endColorVariance{0, 0, 0, 0};
    float rotationStart = 0, rotationStartVariance = 0;  // degrees clockwise
    bool hasRotationEnd = false;                         // false: ends at its rotation at birth
    float rotationEnd = 0, rotationEndVariance = 0;
    bool positionRelative = false;  // "relative": living particles move with the emitter
    bool blendAdditive = false;

    // Births per second actually used.
    float effectiveEmissionRate() const;
};

// Reads the keys of a particle file. Unknown keys and values of the wrong type
// are logged (wrong ones keep their defaults); false, with one log line naming
// sourceName, when "texture" is missing.
bool parseParticleConfig(const ValueMap& map, const std::string& sourceName, ParticleConfig& out);

class ParticleEffect : public Node {
public:
    // Null (one log line naming the file) when the file is missing or
    // unreadable, has no texture, or its picture cannot be loaded.
    static RefPtr<ParticleEffect> create(const std::string& plistPath);
    static RefPtr<ParticleEffect> createWithConfig(const ParticleConfig& config, const RefPtr<Texture2D>& texture);

    // When set, the effect leaves its parent once it has finished.
    void setAutoRemoveOnFinish(bool on) { autoRemove_ = on; }
    bool isAutoRemoveOnFinish() const { return autoRemove_; }
    // Emitting: from the start until the duration has passed or stopSystem().
    bool isActive() const { return active_; }
    // Not emitting any more and no particle alive.
    bool isFinished() const { return !active_ && particles_.empty(); }
    // Ends the emission now; living particles play out.
    void stopSystem() { active_ = false; }
    // Starts again from nothing: no particles, emission from time 0.
    void resetSystem();

    // One step: ages and moves the particles (dead ones go), then emits.
    // Runs every frame while the node is in the running scene.
    void update(float dtSeconds);

    struct Particle {
        Vec2 position;  // world space ("free"), or the emitter's node space ("relative")
        Vec2 velocity;
        float ageSeconds = 0, lifeSeconds = 1;
        float startSize = 0, endSize = 0;
        Color4F startColor, endColor;
        float startRotation = 0, endRotation = 0;
        // Values at the particle's current age.
        float size() const;
        Color4F color() const;
        float rotation() const;
    };
    const std::vector<Particle>& getParticles() const { return particles_; }
    size_t getParticleCount() const { return particles_.size(); }
    const ParticleConfig& getConfig() const { return config_; }
    Texture2D* getTexture() const { return texture_.get(); }
    float getElapsedSeconds() const { return elapsed_; }

    void onEnter() override;
    void draw(DrawContext& ctx, const Affine& nodeToWorld) override;
    // Not followed: a frame with one is drawn whole.
    bool getDrawDamage(const DrawContext&, const Affine&, DrawDamage&) override { return false; }

private:
    ParticleEffect() = default;
    void emitOne();

    ParticleConfig config_;
    RefPtr<Texture2D> texture_;
    std::vector<Particle> particles_;
    float elapsed_ = 0;
    float emitCarry_ = 0;
    bool active_ = true;
    bool autoRemove_ = false;
};

}  // namespace eng
