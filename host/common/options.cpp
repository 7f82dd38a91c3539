/*
 * Reads the argument list in one pass from left to right, then checks which options may stand
 * together. A bad argument ends the pass at once, while the combination checks wait for its end,
 * so the order of the options does not matter to them. Options read before an error stay filled
 * in, so a caller has to look at the error text first. The usage text is written out by hand, so a
 * new option has to be added there too.
 */
#include "host/common/options.h"

namespace host {

OptionsResult parseHostOptions(const std::vector<std::string>& args) {
    OptionsResult r;
    HostOptions& o = r.options;
    // Stores the argument after position i and leaves i on it, so the loop's own step goes on
    // behind the value: for "--out shots --paced", i goes from 0 to 1 here and the loop continues
    // at 2.
    auto needValue = [&](size_t& i, std::string& into) {
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            r.error = args[i] + " needs a value";
            return false;
        }
        into = args[++i];
        return true;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--script") {
            if (!needValue(i, o.scriptPath)) return r;
        } else if (a == "--out") {
            if (!needValue(i, o.outDir)) return r;
        } else if (a == "--frame-times") {
            if (!needValue(i, o.frameTimesPath)) return r;
        } else if (a == "--paced") {
            o.paced = true;
        } else if (a == "--data-dir") {
            if (!needValue(i, o.dataDir)) return r;
        } else if (a == "--first-frame") {
            o.firstFrame = true;
        } else if (a == "-h" || a == "--help") {
            o.help = true;
        } else {
            r.error = "unknown argument '" + a + "'";
            return r;
        }
    }
    // Help skips the combination rules, so "--headless --help" is no error, but an unknown
    // argument has already returned, even after --help.
    if (o.help) return r;
    if (o.headless) {
        if (o.scriptPath.empty()) r.error = "--headless needs --script FILE";
        else if (o.outDir.empty()) r.error = "--headless needs --out DIR";
        else if (o.firstFrame) r.error = "--first-frame is only used without --headless";
    } else if (!o.scriptPath.empty() || !o.outDir.empty() || !o.frameTimesPath.empty() || o.paced) {
        r.error = "--script, --out, --frame-times and --paced are only used with --headless";
    }
    return r;
}

std::string usageText(const std::string& program) {
    // The line made of spaces puts [--paced] under --script: one space for each character of the
    // program name, then 12 for " --headless ".
    return "usage: " + program + " [--data-dir DIR] [--first-frame]\n"
           "       " + program + " --headless --script FILE --out DIR [--data-dir DIR] [--frame-times FILE]\n"
           "       " + std::string(program.size(), ' ') + "            [--paced]\n"
           "  without --headless the game opens in a window;\n"
           "  --headless runs the touch script FILE in virtual time and writes its shots to DIR;\n"
           "  --frame-times FILE writes one line a frame: the scene's class and the milliseconds\n"
           "  of wall time the frame took (touch handling, updates and drawing);\n"
           "  --paced makes every frame last its 1/60 s of wall time, as a display paces it\n"
           "  (frame times on a busy machine);\n"
           "  --first-frame quits once the window shows its first frame, after printing\n"
           "  \"first frame shown at UNIX_NANOSECONDS\" (start-up measurements).\n";
}

}  // namespace host
