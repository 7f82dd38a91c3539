// The desktop's link opener: a web address reaches the opener as its one
// argument, untouched, with no shell in between; anything that is not an
// http or https address is never handed over. A stand-in opener records the
// arguments it was started with.
#include "host/common/host_activity.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/log_guard.h"

namespace {

namespace fs = std::filesystem;

class OpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Writes its arguments, each ended by a NUL, next to itself; renamed
        // into place so a reader never sees half of them.
        opener = dir.write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.args\"\n");
        ::chmod(opener.c_str(), 0755);
    }
    std::vector<std::string> argumentsSeen() const {
        const std::string all = testsupport::readFile(opener + ".args");
        std::vector<std::string> out;
        for (size_t start = 0; start < all.size();) {
            const size_t end = all.find('\0', start);
            out.push_back(all.substr(start, end - start));
            start = end + 1;
        }
        return out;
    }
    bool openerRan() const { return fs::exists(opener + ".args"); }

    testsupport::TempDir dir;
    std::string opener;
};

TEST_F(OpenerTest, TheAddressIsTheOpenersOneArgumentAsItIs) {
    const std::string d = dir.path();
    const std::string cases[] = {
        "https://play.google.com/store/apps/developer?id=Tumble+Nook",
        "http://a.example/a b  c",
        // What a shell would run, were there one.
        "https://a.example/?q=$(touch " + d + "/p1)&r=`touch " + d + "/p2`;touch " + d + "/p3|touch " + d +
            "/p4 'x' \"y\" * > " + d + "/p5",
    };
    for (const std::string& url : cases) {
        SCOPED_TRACE(url);
        fs::remove(opener + ".args");
        const pid_t pid = host::startOpener(url, opener.c_str());
        ASSERT_GT(pid, 0);
        int status = -1;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(argumentsSeen(), std::vector<std::string>{url});
    }
    for (const char* p : {"p1", "p2", "p3", "p4", "p5"}) EXPECT_FALSE(fs::exists(dir / p)) << p << " was made";
}

TEST_F(OpenerTest, OnlyWebAddressesAreHandedOver) {
    const char* refused[] = {
        "", "file:///etc/passwd", "javascript:alert(1)", " https://a.example/", "-https://a.example/",
        "--help", "xdg-open https://a.example/", "ftp://a.example/", "https:/a.example/",
    };
    testsupport::expectErrorLine("only http and https addresses are opened", int(std::size(refused)));
    for (const char* url : refused) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(host::isWebAddress(url));
        EXPECT_EQ(host::startOpener(url, opener.c_str()), -1);
    }
    EXPECT_FALSE(openerRan());
}

TEST_F(OpenerTest, AMissingOpenerIsSaidAndNothingElseHappens) {
    testsupport::expectErrorLine("cannot start " + dir.path() + "/bin/none for https://a.example/", 1);
    EXPECT_EQ(host::startOpener("https://a.example/", (dir / "bin/none").c_str()), -1);
}

TEST_F(OpenerTest, TheDesktopsBrowserIsXdgOpenFromThePath) {
    const char* oldPath = std::getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    ::setenv("PATH", (dir / "bin:" + saved).c_str(), 1);
    host::openInBrowser("https://a.example/x?y=1");
    ::setenv("PATH", saved.c_str(), 1);
    // It is reaped in the background; the stand-in is done in milliseconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!openerRan() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(openerRan()) << "xdg-open was not started";
    EXPECT_EQ(argumentsSeen(), std::vector<std::string>{"https://a.example/x?y=1"});
}

}  // namespace
