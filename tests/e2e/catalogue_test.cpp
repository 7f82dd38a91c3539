// The lesson catalogue end to end, in the real program: from the menu the
// wheel is turned with "next", the picture in front is touched, the lesson
// list shows, a prompt lesson brings the rating prompt, and "cancel" opens the
// lesson hub; back in the list "rate" does too, and the next run remembers it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "engine/base/math.h"
#include "engine/io/image_codec.h"
#include "tests/e2e/headless_run.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ProgramRun;

// The splash hands over to the menu after 6 s; then the wheel from the menu,
// and the picture in front of the wheel (upright at the top, centre (568, 350)).
constexpr const char* kToTheWheel =
    "wait 7\n"
    "tap-node iearnDrawing\n"
    "wait 0.3\n";
constexpr const char* kTouchTheFrontPicture =
    "down 568 350\n"
    "wait 0.1\n"
    "up 568 350\n"
    "wait 0.3\n";

class CatalogueEndToEnd : public e2e::HeadlessProgramTest {
protected:
    CatalogueEndToEnd() : HeadlessProgramTest("catalogue-e2e") {}
};

// The "scene: NAME" lines in order.
std::vector<std::string> scenes(const std::string& out) {
    std::vector<std::string> names;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("scene: ", 0) == 0) names.push_back(line.substr(7));
    return names;
}

eng::Color4B at(const eng::Image& img, float x, float y) { return img.at(int(x), img.height - 1 - int(y)); }
bool isDark(eng::Color4B c) { return c.r < 70 && c.g < 70 && c.b < 70; }

// The dark pixels (the black previews' lines) inside a box of the list: how
// many, and their centre.
struct Ink {
    size_t count = 0;
    eng::Vec2 centre;
};
Ink inkIn(const eng::Image& img, const eng::Rect& box) {
    Ink ink;
    double sx = 0, sy = 0;
    for (int y = int(box.getMinY()); y < int(box.getMaxY()); ++y)
        for (int x = int(box.getMinX()); x < int(box.getMaxX()); ++x)
            if (isDark(at(img, float(x), float(y)))) ++ink.count, sx += x, sy += y;
    if (ink.count) ink.centre = {float(sx / double(ink.count)), float(sy / double(ink.count))};
    return ink;
}

TEST_F(CatalogueEndToEnd, FromTheMenuThroughTheWheelAndTheListToThePromptAndTheHubRateRemembered) {
    const std::string script = std::string(kToTheWheel) +
                               "shot wheel-rest.png\n"
                               "tap-node next\n"
                               "wait 0.15\n"
                               "shot wheel-turning.png\n"
                               "wait 0.4\n"
                               "shot wheel-turned.png\n" +
                               kTouchTheFrontPicture +
                               "shot list.png\n"
                               "tap-node iearnDrawing/2/2\n"
                               "wait 0.3\n"
                               "shot prompt.png\n"
                               "tap-node cancel\n"
                               "wait 0.3\n"
                               "shot hub.png\n"
                               // back to the list of the same category, and this time "rate"
                               "tap-node return\n"
                               "wait 0.3\n"
                               "tap-node iearnDrawing/2/5\n"
                               "wait 0.2\n"
                               "tap-node rate\n"
                               "wait 0.3\n";
    const ProgramRun r = runScript(script);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(scenes(r.out), (std::vector<std::string>{"LoadingLayer", "HelloWorld", "SelectScene_1", "SelectScene_2",
                                                       "IearnDrawingScene", "SelectScene_2", "IearnDrawingScene"}))
        << r.out;
    // The lesson touch wrote the local date and time, before the hub came.
    const size_t list = r.out.find("scene: SelectScene_2\n"), hub = r.out.find("scene: IearnDrawingScene\n");
    ASSERT_TRUE(list != std::string::npos && hub != std::string::npos);
    const std::string between = r.out.substr(list, hub - list);
    EXPECT_TRUE(std::regex_search(between, std::regex("\n[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\n")))
        << between;
    const size_t rated = r.out.find("host: openPlayStroreUrl\n");
    ASSERT_NE(rated, std::string::npos) << r.out;
    EXPECT_GT(rated, hub) << "cancel asked nothing of the host; rate did";

    // The front card's coloured label band: Sky's blue at rest, Animals'
    // yellow once turned; mid-turn neither card stands there.
    const eng::Image rest = shot("wheel-rest.png"), turning = shot("wheel-turning.png"), turned = shot("wheel-turned.png");
    const eng::Color4B band0 = at(rest, 460, 255), band1 = at(turned, 460, 255);
    EXPECT_TRUE(band0.b > 180 && band0.r < 140) << "blue Sky card in front";
    EXPECT_TRUE(band1.r > 200 && band1.g > 150 && band1.b < 120) << "yellow Animals card in front";
    size_t movedFromRest = 0, movedFromTurned = 0;
    for (int y = 230; y < 470; y += 4)
        for (int x = 440; x < 700; x += 4) {
            movedFromRest += !(at(turning, float(x), float(y)) == at(rest, float(x), float(y)));
            movedFromTurned += !(at(turning, float(x), float(y)) == at(turned, float(x), float(y)));
        }
    EXPECT_GT(movedFromRest, 1000u);
    EXPECT_GT(movedFromTurned, 1000u);

    // Six cards, each with its lesson's black lines gathered about its centre.
    const eng::Image shown = shot("list.png");
    const float cols[] = {298, 568, 838}, rows[] = {298, 104};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE("lesson " + std::to_string(k + 1));
        const eng::Vec2 centre(cols[k % 3], rows[k / 3]);
        const Ink ink = inkIn(shown, eng::Rect(centre.x - 115, centre.y - 80, 230, 160));
        EXPECT_GT(ink.count, 400u) << "a legible preview";
        EXPECT_LT(ink.centre.distance(centre), 30.0f) << "centred: ink at " << ink.centre.x << ", " << ink.centre.y;
    }

    // The prompt dims the list and shows its panel.
    const eng::Image prompt = shot("prompt.png");
    const eng::Color4B before = at(shown, 1050, 300), dimmed = at(prompt, 1050, 300);
    EXPECT_LT(int(dimmed.r) + dimmed.g + dimmed.b, int(before.r) + before.g + before.b - 60);
    const eng::Color4B panel = at(prompt, 568, 150);
    EXPECT_TRUE(panel.r > 230 && panel.g > 220 && panel.b > 180) << "the cream panel";

    // The next run (same settings folder): the prompt lessons open at once.
    const ProgramRun next = runScript(std::string(kToTheWheel) + kTouchTheFrontPicture +
                                      "tap-node iearnDrawing/1/2\n"
                                      "wait 0.2\n");
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(scenes(next.out).back(), "IearnDrawingScene") << next.out;
    EXPECT_EQ(next.out.find("host: openPlayStroreUrl"), std::string::npos);
}

}  // namespace
