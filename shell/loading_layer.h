#pragma once
// The first scene of every launch. For now it only exists as the scene the
// start-up sequence shows; the logo show and the background loading arrive later.
#include "engine/base/ref.h"
#include "engine/scene/scene.h"

class LoadingLayer : public eng::Scene {
public:
    // Null when the scene fails to build.
    static eng::RefPtr<LoadingLayer> create();

    bool init() override;
};
