/*
 * Checks how the host picks its folders, language and display, and what the activity opens. The
 * environment is passed in as a lookup function, so the tests describe one in a map and leave the
 * real variables alone. Tests that need real files build them in a temporary folder with the
 * process id in its name, which keeps parallel runs apart, and clear it before and after.
 */
#include "host/common/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "host/common/host_activity.h"

namespace fs = std::filesystem;

namespace {

// The map moves into the returned function, so the pointers it hands out stay good as long as that
// function lives. An unset name gives nullptr and a variable set to nothing gives "", a difference
// several rows depend on.
host::EnvLookup envOf(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](const char* name) -> const char* {
        auto it = vars.find(name);
        return it == vars.end() ? nullptr : it->second.c_str();
    };
}

TEST(DefaultDataDir, XdgDataHomeElseHome) {
    struct Case {
        std::map<std::string, std::string> env;
        const char* expected;
    } cases[] = {
        {{{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/home/kid"}}, "/x/data/drawing-school"},
        {{{"HOME", "/home/kid"}}, "/home/kid/.local/share/drawing-school"},
        {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/kid"}}, "/home/kid/.local/share/drawing-school"},
        // The XDG rules say a relative value is to be ignored.
        {{{"XDG_DATA_HOME", "rel/data"}, {"HOME", "/home/kid"}}, "/home/kid/.local/share/drawing-school"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::defaultDataDir(envOf(c.env)), c.expected);
    }
    // Without HOME the password database still names a home folder.
    std::string fromPasswd = host::defaultDataDir(envOf({}));
    // The user running the tests may have no entry there; an empty answer is accepted then.
    if (!fromPasswd.empty()) {
        EXPECT_EQ(fs::path(fromPasswd).filename(), "drawing-school");
    }
}

// The res folder marks the base, and only app has one. The program files are never created; their
// paths are enough. From app the search goes up 0 folders, from build/default 2 and from deep 3,
// which is the limit; from er it would need 4.
TEST(FindAssetBase, LooksBesideTheProgramAndUpToThreeFoldersUp) {
    fs::path root = fs::temp_directory_path() / ("ds-asset-base-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "app" / "res");
    fs::create_directories(root / "app" / "build" / "default" / "deep" / "er");
    // The temporary folder may itself be reached through a symbolic link, so the expected path is
    // resolved first. The answer ends with a slash.
    const std::string app = fs::weakly_canonical(root / "app").string() + "/";

    EXPECT_EQ(host::findAssetBase((root / "app" / "drawing-school").string()), app);
    EXPECT_EQ(host::findAssetBase((root / "app" / "build" / "default" / "drawing-school").string()), app);
    EXPECT_EQ(host::findAssetBase((root / "app" / "build" / "default" / "deep" / "drawing-school").string()), app);
    // Four folders up is too far; the current folder (the source tree when run
    // by ctest) is the fallback.
    const std::string far =
        host::findAssetBase((root / "app" / "build" / "default" / "deep" / "er" / "drawing-school").string());
    // The fallback depends on where the test is started, so only the wrong answer is ruled out.
    EXPECT_NE(far, app);
    fs::remove_all(root);
}

// LC_ALL wins over LC_MESSAGES, which wins over LANG, and an empty one is passed over. What
// follows a dot or an @ is cut off, so sr_RS@latin gives sr_RS. C and POSIX name no language and
// give en.
TEST(HostActivity, LanguageFromTheLocale) {
    struct Case {
        std::map<std::string, std::string> env;
        const char* expected;
    } cases[] = {
        {{}, "en"},
        {{{"LANG", "de_AT.UTF-8"}}, "de_AT"},
        {{{"LANG", "C.UTF-8"}}, "en"},
        {{{"LANG", "POSIX"}}, "en"},
        {{{"LANG", "fr_FR.UTF-8"}, {"LC_MESSAGES", "it_IT"}}, "it_IT"},
        {{{"LANG", "fr_FR"}, {"LC_MESSAGES", "it_IT"}, {"LC_ALL", "sr_RS@latin"}}, "sr_RS"},
        {{{"LC_ALL", ""}, {"LANG", "es_ES"}}, "es_ES"},
    };
    for (const Case& c : cases) EXPECT_EQ(host::languageFromEnvironment(envOf(c.env)), c.expected);
}

// The opener passed in only collects addresses, so no browser is started.
TEST(HostActivity, OpensTheStorePageAndGivenAddresses) {
    std::vector<std::string> opened;
    host::HostActivity activity("en", [&](const std::string& url) { opened.push_back(url); });
    activity.openPlayStroreUrl();
    activity.openURL("https://example.org/dev");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], host::kStorePageUrl);
    EXPECT_EQ(opened[1], "https://example.org/dev");
    EXPECT_EQ(activity.getLanguage(), "en");
}

}  // namespace

namespace {

// The folders the game writes into are checked before anything runs.
TEST(PrepareWritableFolder, MakesMissingFoldersAndRefusesWhatCannotHoldFiles) {
    const fs::path root = fs::temp_directory_path() / ("ds-writable-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "exists");
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the checks begin.
    std::ofstream(root / "a-file") << "x";
    struct Case {
        fs::path path;
        const char* why;  // nullptr: usable
    } cases[] = {
        {root / "exists", nullptr},
        {root / "new" / "deeper", nullptr},
        {root / "a-file", "it is a file, not a folder"},
        {root / "a-file" / "below", "Not a directory"},
        // A folder that exists but takes no files, whatever its permissions say
        // (the tests may run as root): found by trying.
        {"/proc", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        const std::string why = host::prepareWritableFolder(c.path.string());
        if (!c.why) {
            EXPECT_EQ(why, "");
            EXPECT_TRUE(fs::is_directory(c.path));
            // Usability is found by writing a test file, so an empty folder also shows that it was
            // removed.
            EXPECT_TRUE(fs::is_empty(c.path)) << "the test file is gone again";
        } else {
            EXPECT_NE(why, "");
            // An empty text is found in any string, so for /proc this line accepts every message
            // and the check above is the one that counts.
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        }
    }
    fs::remove_all(root);
}

// Either display variable is enough, but an empty one counts as unset. A chosen SDL driver also
// counts, since dummy needs no display. XDG_RUNTIME_DIR alone says nothing about one.
TEST(DisplayAvailable, ADisplayOrAChosenVideoDriver) {
    struct Case {
        std::map<std::string, std::string> env;
        bool available;
    } cases[] = {
        {{}, false},
        {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, false},
        {{{"DISPLAY", ":0"}}, true},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, true},
        {{{"SDL_VIDEODRIVER", "dummy"}}, true},
        {{{"XDG_RUNTIME_DIR", "/run/user/0"}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(host::displayAvailable(envOf(c.env)), c.available) << c.env.size();
}

}  // namespace
