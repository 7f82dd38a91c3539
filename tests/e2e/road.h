#pragma once
// The child's road (tests/e2e/road/road.txt) read into legs: the commands of
// each leg, and the scene they lead to. "#trace LESSON" is written out here
// from the lesson's own trace points.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/io/file_utils.h"
#include "tests/e2e/lesson_points.h"
#include "tests/support/files.h"

namespace e2e {

inline const std::filesystem::path kRoadFile = std::filesystem::path(DS_SOURCE_DIR) / "tests/e2e/road/road.txt";

struct RoadLeg {
    std::string script;  // runner commands, one a line
    std::string scene;   // the scene they lead to; empty for a last leg that leads nowhere new
};

// Every step of the lesson traced in order along its points, with a pause
// between steps as a child lifts the finger.
inline std::string traceLesson(const std::string& lessonPath) {
    std::string s;
    const std::vector<std::vector<eng::Vec2>> steps = tracePoints(lessonPath);
    EXPECT_FALSE(steps.empty()) << "no trace points in " << lessonPath;
    for (const std::vector<eng::Vec2>& points : steps) {
        if (points.empty()) continue;
        s += downMovesUp(points, 0, points.size()) + "wait 0.3\n";
    }
    return s;
}

struct Road {
    std::vector<RoadLeg> legs;

    // The whole road as one script.
    std::string script() const {
        std::string s;
        for (const RoadLeg& leg : legs) s += leg.script;
        return s;
    }
    std::vector<std::string> scenes() const {
        std::vector<std::string> names;
        for (const RoadLeg& leg : legs)
            if (!leg.scene.empty()) names.push_back(leg.scene);
        return names;
    }
};

inline Road loadRoad(const std::filesystem::path& file = kRoadFile) {
    Road road;
    road.legs.emplace_back();
    std::istringstream in(testsupport::readFile(file));
    EXPECT_TRUE(in.good() && !in.str().empty()) << "cannot read " << file;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("#scene ", 0) == 0) {
            road.legs.back().scene = line.substr(7);
            road.legs.emplace_back();
        } else if (line.rfind("#trace ", 0) == 0) {
            road.legs.back().script += traceLesson(line.substr(7));
        } else {
            road.legs.back().script += line + "\n";
        }
    }
    return road;
}

// What a keep-data folder of the road holds: the names in it, and the
// stored "saveDraw" and "new".
struct Kept {
    std::vector<std::string> files;
    int64_t saveDraw = -1;
    bool isNew = false;
};
inline Kept kept(const std::filesystem::path& folder) {
    Kept k;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        k.files.push_back(entry.path().filename().string());
    EXPECT_FALSE(ec) << folder << ": " << ec.message();
    std::sort(k.files.begin(), k.files.end());
    eng::ValueMap stored;
    std::string why;
    EXPECT_TRUE(eng::FileUtils::getInstance()->readValueMap((folder / "settings.plist").string(), stored, &why))
        << folder << ": " << why;
    EXPECT_TRUE(stored["saveDraw"].asInt(k.saveDraw)) << folder << ": no saveDraw";
    EXPECT_TRUE(stored["new"].asBool(k.isNew)) << folder << ": no new";
    return k;
}

}  // namespace e2e
