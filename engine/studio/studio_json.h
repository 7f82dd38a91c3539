#pragma once
// Value readers shared by the scene-file and timeline loaders. Each returns
// false and a short reason (for the caller's log line) on a wrong type or an
// out-of-range value; nothing throws.
#include <string>

#include <nlohmann/json.hpp>

#include "engine/base/math.h"
#include "engine/ui/picture.h"

namespace eng::studio_json {

bool parse(const std::string& text, nlohmann::json& out, std::string& err);
bool readNumber(const nlohmann::json& v, float& out, std::string& err);
bool readInt(const nlohmann::json& v, long long lo, long long hi, int& out, std::string& err);
bool readVec2(const nlohmann::json& v, Vec2& out, std::string& err);
// A number (both axes) or [sx, sy].
bool readScale(const nlohmann::json& v, Vec2& out, std::string& err);
bool readColor(const nlohmann::json& v, Color3B& out, std::string& err);
bool readPicture(const nlohmann::json& v, PictureRef& out, std::string& err);

}  // namespace eng::studio_json
