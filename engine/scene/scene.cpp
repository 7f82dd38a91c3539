#include "engine/scene/scene.h"

#include "engine/scene/director.h"

namespace eng {

namespace {
// Full-screen containers: the bottom-left corner sits at the position, and
// scale and rotation turn around the middle of the screen.
void makeFullScreen(Node& n) {
    n.setIgnoreAnchorPointForPosition(true);
    n.setAnchorPoint({0.5f, 0.5f});
    n.setContentSize(Director::getInstance()->getVisibleSize());
}
}  // namespace

RefPtr<Scene> Scene::create() { return createNode<Scene>(); }

bool Scene::init() {
    makeFullScreen(*this);
    return true;
}

RefPtr<Layer> Layer::create() { return createNode<Layer>(); }

bool Layer::init() {
    makeFullScreen(*this);
    return true;
}

}  // namespace eng
