// drawing-school: the game in a window, or scripted without one (--headless).
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdlib>
#include <iostream>

#include "host/common/options.h"
#include "host/common/paths.h"
#include "host/desktop/desktop_host.h"
#include "host/headless/headless_host.h"

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // glibc raises its mmap threshold whenever a large block (a decoded
    // picture, a frame) is freed; after that such blocks come from the heap
    // and leave holes it seldom gives back, and over hours of scene changes
    // the process grows by a tenth to a fifth. A fixed threshold keeps every
    // picture in its own mapping, returned whole when it is freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    const std::string program = "drawing-school";
    std::vector<std::string> args(argv + 1, argv + argc);
    const host::OptionsResult parsed = host::parseHostOptions(args);
    if (!parsed.error.empty()) {
        std::cerr << program << ": " << parsed.error << "\n" << host::usageText(program);
        return 2;
    }
    const host::HostOptions& o = parsed.options;
    if (o.help) {
        std::cout << host::usageText(program);
        return 0;
    }
    // Without a display SDL would fall back to a window no one can see and
    // run for ever.
    if (!o.headless && !host::displayAvailable(std::getenv)) {
        std::cerr << program << ": no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so no window can open; "
                  << "without one run: " << program << " --headless --script FILE --out DIR\n";
        return 1;
    }

    // Paths from the command line are taken before moving into the app's folder.
    const std::string dataDir = o.dataDir.empty() ? std::string() : host::absolutePath(o.dataDir);
    const std::string scriptPath = o.scriptPath.empty() ? std::string() : host::absolutePath(o.scriptPath);
    const std::string outDir = o.outDir.empty() ? std::string() : host::absolutePath(o.outDir);
    const std::string frameTimes = o.frameTimesPath.empty() ? std::string() : host::absolutePath(o.frameTimesPath);
    // The game names its assets relative to "res", which sits in the app's folder.
    const std::string assetBase = host::findAssetBase(host::executablePath(argv[0]));
    if (assetBase.empty() || chdir(assetBase.c_str()) != 0) {
        std::cerr << program << ": no folder holding 'res' found next to the program; assets will be missing\n";
    }

    if (o.headless) {
        host::HeadlessSettings s;
        s.scriptPath = scriptPath;
        s.outDir = outDir;
        s.frameTimesPath = frameTimes;
        s.paced = o.paced;
        // A scripted run keeps its saved pictures and settings beside its shots,
        // away from the player's own.
        s.dataDir = dataDir.empty() ? outDir + "/data" : dataDir;
        return host::runHeadless(s, std::cout, std::cerr);
    }

    host::DesktopSettings s;
    s.quitAfterFirstFrame = o.firstFrame;
    s.dataDir = dataDir.empty() ? host::defaultDataDir(std::getenv) : dataDir;
    if (s.dataDir.empty()) {
        std::cerr << program << ": no home folder to keep the drawings in; use --data-dir DIR\n";
        return 2;
    }
    // Nothing the child saves would be kept: say so now, not after the first drawing.
    if (std::string why = host::prepareWritableFolder(s.dataDir); !why.empty()) {
        std::cerr << program << ": the data folder " << s.dataDir << " cannot be used: " << why
                  << (dataDir.empty() ? "; use --data-dir DIR\n" : "\n");
        return dataDir.empty() ? 1 : 2;
    }
    return host::runDesktop(s);
}
