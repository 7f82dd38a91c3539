// Studio scene files (loadSceneFromString, the same path loadSceneFile takes
// after reading the file) on any text, with the game's own pictures in res/
// for the names a file may use. Whatever tree comes out must be searchable
// and drawable: a value the loader lets through must not break the drawing.
#include <cstdint>
#include <string>

#include "engine/io/file_utils.h"
#include "engine/io/sprite_frame_cache.h"
#include "engine/io/texture_cache.h"
#include "engine/render/image.h"
#include "engine/scene/draw_context.h"
#include "engine/studio/scene_file.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::installQuietLog();
    static bool once = (eng::FileUtils::getInstance()->setSearchPaths({std::string(DS_SOURCE_DIR) + "/res"}), true);
    (void)once;
    // Decoded pictures stay cached between runs; drop them now and then so
    // the cache cannot grow with every picture in res/.
    static unsigned runs = 0;
    if (++runs % 256 == 0) {
        eng::SpriteFrameCache::reset();
        eng::TextureCache::reset();
    }

    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::takeErrors();
    eng::RefPtr<eng::Node> root = eng::loadSceneFromString(text, "fuzz.csb");
    if (!root) {
        FUZZ_CHECK(fuzz::takeErrors() > 0);  // no tree is always explained
        return 0;
    }
    eng::findNodeByName(root.get(), "bg_1");
    eng::findNodeByName(root.get(), "no such node");
    // The design canvas at an eighth of its size.
    eng::Image frame(142, 80);
    eng::renderTree(root.get(), frame, eng::Affine::scale(0.125f, 0.125f));
    return 0;
}
