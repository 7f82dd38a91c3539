#include "shell/loading_layer.h"

eng::RefPtr<LoadingLayer> LoadingLayer::create() {
    return eng::createNode<LoadingLayer>();
}

bool LoadingLayer::init() {
    return eng::Scene::init();
}
