#pragma once
// Timelines read from studio files.
#include <string>

#include "engine/studio/timeline.h"

namespace eng {

// The "timeline" section of a studio file; null (and a log line) when the
// file is missing, not JSON or has no timeline object.
RefPtr<ActionTimeline> loadTimeline(const std::string& path);
RefPtr<ActionTimeline> loadTimelineFromString(const std::string& json, const std::string& sourceName);

}  // namespace eng
