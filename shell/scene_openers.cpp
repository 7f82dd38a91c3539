#include "shell/scene_openers.h"

#include "gallery/photo_scene.h"
#include "lessons/iearn_drawing_scene.h"
#include "shell/hello_world.h"

namespace {

std::string noArguments(const std::vector<std::string>& args) {
    if (args.empty()) return {};
    return "expected 0 arguments, got " + std::to_string(args.size());
}

// The lesson path names asset folders, so only the shape the lesson list
// makes is accepted: "iearnDrawing/" + category digit + "/" + lesson digit, 1..6 each.
std::string checkLesson(const std::vector<std::string>& args) {
    if (args.size() != 2) return "expected a category and a lesson path";
    const std::string& c = args[0];
    const std::string& path = args[1];
    if (c.size() != 1 || c[0] < '1' || c[0] > '6') return "the category must be 1..6";
    const std::string prefix = "iearnDrawing/";
    auto digit = [](char ch) { return ch >= '1' && ch <= '6'; };
    if (path.size() != prefix.size() + 3 || path.compare(0, prefix.size(), prefix) != 0 || !digit(path[13]) ||
        path[14] != '/' || !digit(path[15]))
        return "the lesson path must be iearnDrawing/C/L with C and L in 1..6";
    return {};
}

// The lesson hub, for category C, as the lesson list opens it.
eng::RefPtr<eng::Scene> openLesson(const std::vector<std::string>& args) {
    return IearnDrawingScene::createScene(args[0][0] - '0', args[1]);
}

// The main menu, as the loading scene opens it when it ends.
eng::RefPtr<eng::Scene> openMenu(const std::vector<std::string>&) { return HelloWorld::createScene(); }

// The gallery, as the menu's "photo" button opens it.
eng::RefPtr<eng::Scene> openGallery(const std::vector<std::string>&) { return PhotoScene::createScene(); }

}  // namespace

const std::vector<SceneOpener>& sceneOpeners() {
    static const std::vector<SceneOpener> openers = {
        {"open-lesson", "open-lesson C iearnDrawing/C/L", checkLesson, openLesson},
        {"open-menu", "open-menu", noArguments, openMenu},
        {"open-gallery", "open-gallery", noArguments, openGallery},
    };
    return openers;
}
