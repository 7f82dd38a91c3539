/*
 * Checks FileUtils against real files that each test writes into its own temporary folder. A test
 * points the one shared FileUtils at that folder through search paths, a folder index or the
 * writable path, then compares the paths, bytes or log lines that come back. Search paths, indexes
 * and remembered names live in that shared instance, so the order of the calls inside a test is
 * part of what it checks. Where log lines are counted, the capture is opened just before the calls
 * it should see, so its place matters too.
 */
#include "engine/io/file_utils.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/engine_fixture.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"

using eng::FileUtils;
using testsupport::LogCapture;
using testsupport::TempDir;

namespace {

// GoogleTest builds a new fixture object for each test, so tmp is a different TempDir object each
// time and files written by one test are not reached through another's.
class FileUtilsTest : public testsupport::IoTest {
protected:
    // Fetches the instance at each use instead of keeping a pointer, so the test that calls
    // FileUtils::reset() midway holds nothing from before the reset.
    FileUtils* fu() { return FileUtils::getInstance(); }
    TempDir tmp;
};

TEST_F(FileUtilsTest, SearchPathsAreTriedInOrder) {
    tmp.write("first/both.txt", "1");
    tmp.write("second/both.txt", "2");
    tmp.write("second/only2.txt", "2");
    tmp.write("front/both.txt", "0");
    fu()->addSearchPath(tmp / "first");
    fu()->addSearchPath(tmp / "second/");  // a trailing slash makes no difference

    struct Case {
        const char* name;
        std::string expected;
    } cases[] = {
        {"both.txt", tmp / "first/both.txt"},
        {"only2.txt", tmp / "second/only2.txt"},
        {"missing.txt", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(fu()->fullPathForFilename(c.name), c.expected) << c.name;

    // With true the path goes ahead of those already there. The name was resolved to
    // first/both.txt just above, so this also shows that the remembered answer is given up when a
    // path is added.
    fu()->addSearchPath(tmp / "front", true);
    EXPECT_EQ(fu()->fullPathForFilename("both.txt"), tmp / "front/both.txt");
    fu()->addSearchPath(tmp / "first");  // already there: not added twice
    // Three are front, first and second; a repeated entry would make it four.
    EXPECT_EQ(fu()->getSearchPaths().size(), 3u);

    // A name found is remembered, but not past a change of the search paths;
    // a name not found is looked for again.
    fu()->setSearchPaths({tmp / "second"});
    EXPECT_EQ(fu()->fullPathForFilename("both.txt"), tmp / "second/both.txt");
    tmp.write("second/missing.txt", "late");
    EXPECT_EQ(fu()->fullPathForFilename("missing.txt"), tmp / "second/missing.txt");
    fu()->setSearchPaths({});  // the working directory, which has neither
    EXPECT_EQ(fu()->fullPathForFilename("both.txt"), "");
}

TEST_F(FileUtilsTest, AbsolutePathsAreUsedAsTheyAre) {
    std::string file = tmp.write("a.txt", "x");
    // Nothing is ever written to this folder. It is there so that a search path exists, and the
    // absolute names below must still be answered from the names themselves.
    fu()->addSearchPath(tmp / "elsewhere");
    EXPECT_EQ(fu()->fullPathForFilename(file), file);
    EXPECT_EQ(fu()->fullPathForFilename(tmp / "nope.txt"), "");
    EXPECT_TRUE(fu()->isFileExist(file));
    EXPECT_FALSE(fu()->isFileExist(tmp / "nope.txt"));
}

TEST_F(FileUtilsTest, RelativeSearchPathGivesAnAbsoluteResult) {
    std::string file = tmp.write("res/pic.png", "x");
    std::string rel = std::filesystem::relative(tmp / "res", std::filesystem::current_path()).string();
    // If the path were absolute here, the rest of the test would pass without trying a relative
    // search path at all.
    ASSERT_NE(rel[0], '/');
    fu()->addSearchPath(rel);
    std::string full = fu()->fullPathForFilename("pic.png");
    // Both sides are made canonical because the result may reach the file by another spelling, for
    // instance through ".." steps or a link; only the place has to agree.
    EXPECT_EQ(std::filesystem::weakly_canonical(full), std::filesystem::weakly_canonical(file));
    EXPECT_EQ(full[0], '/');
    // and handing the result back finds the same file
    EXPECT_EQ(fu()->fullPathForFilename(full), full);
}

// A folder with an index of its files answers from the list, for plain
// names (others are looked up on disk as before): each name gives what the
// disk gives, and the list is what counts (a file made after the list is
// not found under it, one removed after it still is). A search path spelt
// otherwise, and the next search path, are not touched by the index.
TEST_F(FileUtilsTest, AnIndexedFolderAnswersFromItsList) {
    tmp.write("res/a.png", "a");
    tmp.write("res/sub/b.png", "b");
    tmp.write("res/sub/deeper/c.png", "c");
    tmp.write("more/only-more.png", "m");
    const std::string rel = std::filesystem::relative(tmp / "res", std::filesystem::current_path()).string();
    // The names cover listed files, a folder, a file in no folder, spellings that are not plain,
    // and a file that only the second search path has.
    const std::vector<std::string> names = {"a.png",     "sub/b.png",  "sub/deeper/c.png", "sub",        "missing.png",
                                            "./a.png",   "sub//b.png", "sub/./b.png",      "only-more.png", "sub/"};
    fu()->setSearchPaths({rel, tmp / "more"});
    std::vector<std::string> onDisk;
    // The first pass runs without an index and records the disk's answers, which are the expected
    // values for the second pass.
    for (const std::string& n : names) onDisk.push_back(fu()->fullPathForFilename(n));

    FileUtils::reset();
    fu()->setFolderIndex(rel, {"a.png", "sub/b.png", "sub/deeper/c.png"});
    fu()->setSearchPaths({rel, tmp / "more"});  // the index outlives a change of the search paths
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(fu()->fullPathForFilename(names[i]), onDisk[i]);
    }

    // From here the disk and the list disagree both ways: late.png exists but is not listed, a.png
    // is listed but gone. The answers therefore show which of the two was consulted.
    tmp.write("res/late.png", "late");
    std::filesystem::remove(tmp / "res/a.png");
    EXPECT_EQ(fu()->fullPathForFilename("late.png"), "") << "not in the list: the index was not asked";
    EXPECT_EQ(fu()->fullPathForFilename("a.png"), onDisk[0]) << "in the list: the index was not asked";
    EXPECT_EQ(fu()->fullPathForFilename("./late.png"), std::filesystem::absolute(tmp / "res/late.png").lexically_normal().string())
        << "a name that is not plain is looked up on disk";
    fu()->setSearchPaths({tmp / "res"});  // the same folder spelt otherwise: no index
    EXPECT_EQ(fu()->fullPathForFilename("late.png"), tmp / "res/late.png");
}

// An index may come with a reader for its listed files (the web page's
// packed assets): reads of a listed file's full path, spelt as the index
// spells it, go to it, whichever way the file is read; anything else, and
// a file it cannot read, is read from disk.
TEST_F(FileUtilsTest, AnIndexedFolderMayReadItsFilesItself) {
    // The text on disk differs from the "memory a" the reader supplies, so the bytes read tell
    // where they came from.
    tmp.write("res/a.png", "disk a");
    tmp.write("res/sub/b.png", "disk b");
    tmp.write("res/c.png", "disk c");
    const std::string rel = std::filesystem::relative(tmp / "res", std::filesystem::current_path()).string();
    // The absolute, normalised form of the folder, which is the spelling the reader is given and
    // the one a path must have to reach it.
    const std::string dir = std::filesystem::absolute(tmp / "res").lexically_normal().string();
    std::vector<std::pair<std::string, size_t>> asked;
    // The reader gets the full path and the most bytes wanted, fills out and returns true; false
    // passes the read on to the disk. It records every request before deciding, so refused ones
    // are counted as well.
    fu()->setFolderIndex(rel, {"a.png", "sub/b.png"}, [&](const std::string& full, size_t maxBytes, std::vector<uint8_t>& out) {
        asked.push_back({full, maxBytes});
        if (full != dir + "/a.png") return false;
        const std::string text = "memory a";
        // Cuts the text to the limit: with maxBytes 3, "memory a" becomes "mem", as the header
        // read below expects.
        out.assign(text.begin(), text.begin() + long(std::min(maxBytes, text.size())));
        return true;
    });
    fu()->setSearchPaths({rel});
    auto text = [](const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); };

    const struct Case {
        std::string path;
        std::string whole;  // readFile
        bool reader;        // asked
    } cases[] = {
        {dir + "/a.png", "memory a", true},
        {dir + "/sub/b.png", "disk b", true},  // the reader cannot: from disk
        {dir + "/c.png", "disk c", false},     // not listed
        {dir + "/./a.png", "disk a", false},   // not spelt as the index spells it
        {dir + "//a.png", "disk a", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Emptied for each path, so that a request made for an earlier case is not taken for this
        // one.
        asked.clear();
        std::vector<uint8_t> out;
        std::string error;
        ASSERT_TRUE(fu()->readFile(c.path, out, &error)) << error;
        EXPECT_EQ(text(out), c.whole);
        EXPECT_EQ(!asked.empty(), c.reader);
    }

    asked.clear();
    std::vector<uint8_t> head;
    ASSERT_TRUE(fu()->readFileStart(dir + "/a.png", 3, head, nullptr));
    EXPECT_EQ(text(head), "mem");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].second, 3u) << "a header read asks for the header only";
    // The name is resolved through the relative search path first; the full path that gives has
    // the index's spelling, so the reader recognises it.
    auto data = fu()->getDataFromFile("a.png");
    ASSERT_TRUE(data);
    EXPECT_EQ(text(*data), "memory a") << "a read by name goes through the reader too";
}

TEST_F(FileUtilsTest, FoldersAreNotFiles) {
    // Writing a file inside makes "sub" a real folder, so the lookup below fails because of what
    // it is and not because it is absent.
    tmp.write("res/sub/x.txt", "x");
    fu()->addSearchPath(tmp / "res");
    EXPECT_EQ(fu()->fullPathForFilename("sub"), "");
    EXPECT_FALSE(fu()->isFileExist(tmp / "res"));
}

TEST_F(FileUtilsTest, RelativeNamesMayNotClimbOut) {
    // This file lies next to res, where "../secret.txt" and "sub/../../secret.txt" really lead.
    // Without the refusal both would be found.
    tmp.write("secret.txt", "s");
    tmp.write("res/..x/f.txt", "f");
    tmp.write("res/a..b", "f");
    tmp.write("res/sub/f.txt", "f");
    fu()->addSearchPath(tmp / "res");
    // Only a whole ".." step counts. "..x" and "a..b" merely contain two dots, so a plain search
    // for ".." in the name would wrongly refuse them.
    struct Case {
        const char* name;
        bool found;
    } cases[] = {
        {"../secret.txt", false},
        {"sub/../../secret.txt", false},
        {"sub/../sub/f.txt", false},  // stays inside, but any ".." step is refused
        {"..x/f.txt", true},
        {"a..b", true},
        {"./sub/f.txt", true},
    };
    for (const auto& c : cases) {
        // A new capture for each name keeps the count below to that name's own error line.
        LogCapture log;
        std::string full = fu()->fullPathForFilename(c.name);
        EXPECT_EQ(!full.empty(), c.found) << c.name << " -> " << full;
        if (!c.found) {
            EXPECT_EQ(log.errors().size(), 1u) << c.name;
        }
    }
}

TEST_F(FileUtilsTest, WritablePathIsCreatedAndEndsWithSlash) {
    // Neither w nor inner exists yet, so both levels have to be created.
    fu()->setWritablePath(tmp / "w/inner");
    std::string w = fu()->getWritablePath();
    EXPECT_EQ(w, tmp / "w/inner/");
    EXPECT_TRUE(std::filesystem::is_directory(w));

    // A relative folder is taken from the working directory, not from the search paths.
    fu()->addSearchPath(tmp.path());
    std::string rel = std::filesystem::relative(tmp / "w2", std::filesystem::current_path()).string();
    fu()->setWritablePath(rel);
    std::string w2 = fu()->getWritablePath();
    EXPECT_EQ(w2[0], '/') << w2;
    EXPECT_EQ(w2.back(), '/');
    // Compares the folders themselves, not their spelling, and needs both to exist, so it also
    // shows that w2 was created.
    EXPECT_TRUE(std::filesystem::equivalent(w2, tmp / "w2"));
}

TEST_F(FileUtilsTest, ReadsFilesAndSaysWhenItCannot) {
    // The length is given because a string built from the bare literal would stop at the zero byte
    // and hold only "a". The zero must survive both the byte and the text reader.
    tmp.write("res/data.bin", std::string("a\0b", 3));
    fu()->addSearchPath(tmp / "res");
    auto data = fu()->getDataFromFile("data.bin");
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, (std::vector<uint8_t>{'a', 0, 'b'}));
    auto text = fu()->getStringFromFile("data.bin");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, std::string("a\0b", 3));

    // Opened after the successful reads, so the two failures below should give exactly two lines,
    // in the order of the calls.
    LogCapture log;
    EXPECT_FALSE(fu()->getDataFromFile("gone.bin"));
    EXPECT_FALSE(fu()->getStringFromFile("gone.txt"));
    auto errors = log.errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].text.find("gone.bin"), std::string::npos);
    EXPECT_NE(errors[1].text.find("gone.txt"), std::string::npos);
}

// readFile takes full paths only and says why it cannot, without logging.
TEST_F(FileUtilsTest, ReadFileSaysWhyAndRefusesFilesOver256MB) {
    const std::string small = tmp.write("small.bin", "abc");
    // Sparse: the size is there, no bytes are written or read.
    const std::string big = tmp.write("big.bin", "x");
    // 256 << 20 is 268435456 bytes; one more is the smallest size that must be refused.
    std::filesystem::resize_file(big, (uintmax_t(256) << 20) + 1);
    struct Case {
        std::string path;
        const char* why;  // nullptr: read
        size_t size;
    } cases[] = {
        {small, nullptr, 3},
        {big, "too large", 0},
        {tmp / "gone.bin", "No such file", 0},
        {tmp.path(), "not a regular file", 0},
    };
    LogCapture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<uint8_t> out;
        std::string why;
        if (!c.why) {
            ASSERT_TRUE(fu()->readFile(c.path, out, &why)) << why;
            EXPECT_EQ(out.size(), c.size);
        } else {
            EXPECT_FALSE(fu()->readFile(c.path, out, &why));
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        }
    }
    EXPECT_TRUE(log.errors().empty()) << log.dump();
    // Has to follow the check for an empty log, since the readers that take a name log their
    // failures while readFile does not.
    EXPECT_FALSE(fu()->getDataFromFile(big)) << "the named readers share the limit";
}

TEST_F(FileUtilsTest, RemoveFile) {
    std::string file = tmp.write("n.png", "x");
    EXPECT_TRUE(fu()->removeFile(file));
    EXPECT_FALSE(std::filesystem::exists(file));
    LogCapture log;
    EXPECT_FALSE(fu()->removeFile(file));
    // Counted before the folder case below, so the line belongs to the second removal of a file
    // that is already gone.
    EXPECT_EQ(log.errors().size(), 1u);
    EXPECT_FALSE(fu()->removeFile(tmp.path()));  // never a folder
    EXPECT_TRUE(std::filesystem::is_directory(tmp.path()));
}

TEST_F(FileUtilsTest, AtomicWriteReplacesWholeAndLeavesNoTemporaryFile) {
    std::string target = tmp / "settings.plist";
    const std::string first = "first version";
    // Much longer than the first text, and followed by an empty write, so the file both grows and
    // shrinks. Old bytes left at the end after a shorter write would show.
    const std::string second(100000, 'z');
    ASSERT_TRUE(fu()->writeFileAtomically(target, first.data(), first.size()));
    EXPECT_EQ(testsupport::readFile(target), first);
    ASSERT_TRUE(fu()->writeFileAtomically(target, second.data(), second.size()));
    EXPECT_EQ(testsupport::readFile(target), second);
    ASSERT_TRUE(fu()->writeFileAtomically(target, "", 0));
    EXPECT_EQ(testsupport::readFile(target), "");
    EXPECT_EQ(tmp.listNames(), std::vector<std::string>{"settings.plist"});
}

TEST_F(FileUtilsTest, FailedAtomicWriteLeavesNothingBehind) {
    std::string old = tmp.write("keep.txt", "old");
    std::filesystem::create_directory(tmp / "adir");
    // Each target fails for its own reason, and each failure must give one error line. The
    // existing file and folder are there to show that nothing around them changes.
    struct Case {
        const char* what;
        std::string target;
    } cases[] = {
        {"folder missing", tmp / "missing/file.txt"},
        {"target is a folder", tmp / "adir"},
        {"no file name", tmp / "x/"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_FALSE(fu()->writeFileAtomically(c.target, "new", 3)) << c.what;
        EXPECT_EQ(log.errors().size(), 1u) << c.what << "\n" << log.dump();
    }
    auto names = tmp.listNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"adir", "keep.txt"}));
    // A temporary file moved into the folder, instead of being refused, would turn up here.
    EXPECT_TRUE(tmp.listNames("adir").empty());
    EXPECT_EQ(testsupport::readFile(old), "old");
}

TEST_F(FileUtilsTest, ValueMapFromFile) {
    tmp.write("res/good.plist",
              "<plist version=\"1.0\"><dict><key>a</key><integer>1</integer></dict></plist>");
    fu()->addSearchPath(tmp / "res");
    eng::ValueMap m = fu()->getValueMapFromFile("good.plist");
    // Comparing whole maps checks the number's type and also that no other key appeared.
    EXPECT_EQ(m, (eng::ValueMap{{"a", eng::Value(1)}}));
}

TEST_F(FileUtilsTest, BadValueMapFileGivesEmptyAndOneLineNamingIt) {
    fu()->addSearchPath(tmp / "res");
    struct Case {
        const char* file;
        const char* content;  // null: no file
        const char* problem;
    } cases[] = {
        {"missing.plist", nullptr, "not found"},
        {"empty.plist", "", "malformed"},
        {"torn.plist", "<plist version=\"1.0\"><dict><key>a</key><integ", "malformed"},
        {"array.plist", "<plist><array/></plist>", "not a dictionary"},
        {"dupe.plist", "<plist><dict><key>a</key><true/><key>a</key><true/></dict></plist>", "duplicate key"},
    };
    for (const auto& c : cases) {
        // A null content leaves the file unwritten, which tests the lookup; an empty one makes a
        // file of no bytes, which is found and must then fail in the parser.
        if (c.content) tmp.write(std::string("res/") + c.file, c.content);
        LogCapture log;
        EXPECT_TRUE(fu()->getValueMapFromFile(c.file).empty()) << c.file;
        auto errors = log.errors();
        // Stops the test on any other count, because the lines below read errors[0].
        ASSERT_EQ(errors.size(), 1u) << c.file << "\n" << log.dump();
        EXPECT_NE(errors[0].text.find(c.file), std::string::npos) << errors[0].text;
        EXPECT_NE(errors[0].text.find(c.problem), std::string::npos) << errors[0].text;
    }
}

}  // namespace
