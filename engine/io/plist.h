#pragma once
// XML property lists (dict, array, string, real, integer, true, false).
#include <string>

#include "engine/base/value.h"

namespace eng::plist {

// Parses a whole document. On failure returns false and says why in *error.
bool parse(const std::string& xml, Value& out, std::string* error);
// Writes a document (used by tools and the settings file).
std::string write(const Value& root);

}  // namespace eng::plist
