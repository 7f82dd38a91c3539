#pragma once
// Command line of the drawing-school executable.
#include <string>
#include <vector>

namespace host {

struct HostOptions {
    bool headless = false;
    std::string scriptPath;  // headless only
    std::string outDir;      // headless only
    std::string frameTimesPath;  // headless only: one "SCENECLASS MILLISECONDS" line a frame
    bool paced = false;          // headless only: every frame lasts its 1/60 s of wall time
    std::string dataDir;     // empty: the host's default writable folder
    bool firstFrame = false;  // desktop only: quit once the first frame is shown, saying when
    bool help = false;
};

struct OptionsResult {
    HostOptions options;
    std::string error;  // empty on success
};

// args excludes the program name. Pure: no file is touched.
OptionsResult parseHostOptions(const std::vector<std::string>& args);

std::string usageText(const std::string& program);

}  // namespace host
