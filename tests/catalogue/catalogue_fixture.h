#pragma once
// Fixture of the catalogue tests: the shell fixture (fresh scene driver, the
// game's assets, a scratch writable folder, the headless audio player and a
// bridge that records host calls) plus entering the wheel or a lesson list
// as the game does, and a local clock the test sets.
#include <string>

#include "catalogue/select_scene_1.h"
#include "catalogue/select_scene_2.h"
#include "engine/base/local_clock.h"
#include "engine/ui/button.h"
#include "tests/shell/shell_fixture.h"

namespace cataloguetest {

using eng::Vec2;

class CatalogueTest : public shelltest::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        setDate(2020, 5, 17);
    }
    void TearDown() override {
        eng::setLocalClock({});
        ShellTest::TearDown();
    }

    void setDate(int year, int month, int day, int hour = 10, int minute = 30, int second = 5) {
        eng::setLocalClock([=] { return eng::LocalDateTime{year, month, day, hour, minute, second}; });
    }

    // Replaces (or starts) the running scene with s and runs its first frame.
    void show(const eng::RefPtr<eng::Scene>& s) {
        ASSERT_TRUE(s);
        if (running()) director()->replaceScene(s);
        else director()->runWithScene(s);
        tick();
    }
    SelectScene_1* enterWheel() {
        show(SelectScene_1::createScene());
        return runningLayer<SelectScene_1>();
    }
    SelectScene_2* enterList(int32_t category) {
        show(SelectScene_2::createScene(category));
        return runningLayer<SelectScene_2>();
    }
};

}  // namespace cataloguetest
