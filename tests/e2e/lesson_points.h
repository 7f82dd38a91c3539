#pragma once
// The trace points of every step of a lesson, read straight from its
// data.plist (not through the game's loader), so that a script can trace a
// lesson as a finger would.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/math.h"
#include "engine/base/value.h"
#include "engine/io/plist.h"
#include "tests/support/files.h"

namespace e2e {

inline std::vector<std::vector<eng::Vec2>> tracePoints(const std::string& lessonPath) {
    eng::Value root;
    std::string why;
    const std::filesystem::path file = std::filesystem::path(DS_SOURCE_DIR) / "res" / lessonPath / "data.plist";
    EXPECT_TRUE(eng::plist::parse(testsupport::readFile(file), root, &why)) << file << ": " << why;
    std::vector<std::vector<eng::Vec2>> steps;
    if (!root.getMap()) return steps;
    for (size_t i = 1; root.getMap()->count(std::to_string(i)); ++i) {
        const eng::ValueMap* step = root.getMap()->at(std::to_string(i)).getMap();
        const eng::ValueVector* flat = step ? step->at("collisionValueVector").getVector() : nullptr;
        std::vector<eng::Vec2> pts;
        for (size_t k = 0; flat && k + 1 < flat->size(); k += 2) {
            double x = 0, y = 0;
            (*flat)[k].asNumber(x);
            (*flat)[k + 1].asNumber(y);
            pts.push_back({float(x), float(y)});
        }
        steps.push_back(pts);
    }
    return steps;
}

// A finger along points from..to-1 of a step: down on the first, a move to
// each of the others, up on the last.
inline std::string downMovesUp(const std::vector<eng::Vec2>& pts, size_t from, size_t to) {
    std::ostringstream s;
    for (size_t i = from; i < to; ++i) s << (i == from ? "down " : "move ") << pts[i].x << " " << pts[i].y << "\n";
    s << "up " << pts[to - 1].x << " " << pts[to - 1].y << "\n";
    return s.str();
}

}  // namespace e2e
