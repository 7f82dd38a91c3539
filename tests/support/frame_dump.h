#pragma once
// Writes the frame the Director last rendered as a PNG under
// <build>/test-frames/<Suite>.<Test>.png, so a person can look at what a
// failing pixel test saw. Does nothing when no frame has been rendered.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/io/image_codec.h"
#include "engine/scene/director.h"

namespace testsupport {

inline void saveFrame() {
    const eng::Image& f = eng::Director::getInstance()->getFrame();
    if (f.empty()) return;
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path dir = std::filesystem::path(DS_BINARY_DIR) / "test-frames";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    std::string out = (dir / (name + ".png")).string();
    if (eng::codec::savePng(f, out)) std::fprintf(stderr, "frame written to %s\n", out.c_str());
}

}  // namespace testsupport
