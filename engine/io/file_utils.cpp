/*
 * Turns asset names into absolute paths and reads, writes and removes files for the process
 * through one shared object. A name goes through the search paths in order, against a folder's
 * list of files where one was set and against the disk otherwise, and a hit is remembered in
 * found_. The reading methods then take the full path, first to the reader of the folder that
 * lists it, then to the disk. A change to the search paths or the indexes has to empty found_,
 * since its entries depend on both. Writing goes to a temporary file that is renamed over the
 * target.
 */
#include "engine/io/file_utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "engine/base/log.h"
#include "engine/io/plist.h"

namespace fs = std::filesystem;

namespace eng {

namespace {
constexpr const char* kTag = "FileUtils";

// The owner lives in a function-local static, so it is constructed at first use, whatever the
// order in which other files' globals are initialised.
std::unique_ptr<FileUtils>& instance() {
    static std::unique_ptr<FileUtils> p;
    return p;
}

// stat() follows symbolic links, so a link to a regular file counts; a folder, a device or a path
// that cannot be examined does not.
bool isRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

// A name that climbs out of the folder it is joined to ("../x", "a/../../x")
// would let asset names from data files reach any file; such names are refused.
bool climbsOut(const std::string& name) {
    // Goes step by step between slashes and refuses a ".." wherever it stands, so "a/../b" is
    // refused although it ends inside the folder. "..x" passes, because the whole step is
    // compared. For "a/" the last step starts at size() and is empty, which compare() accepts.
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return true;
        start = end + 1;
    }
    return false;
}

// "a/b.png": no empty, "." or ".." step, nothing before the first or after
// the last name; the form a folder index lists its files in.
bool isPlainRelative(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    size_t start = 0;
    for (;;) {
        // find() gives npos when no slash is left, and min() turns that into the end of the name.
        // In "a//b" the second step has length 0, which refuses the name.
        const size_t end = std::min(name.find('/', start), name.size());
        const size_t len = end - start;
        if (len == 0 || (len == 1 && name[start] == '.') || (len == 2 && name.compare(start, 2, "..") == 0))
            return false;
        if (end == name.size()) return true;
        start = end + 1;
    }
}

// An empty dir leaves the name as it is, which is how the working directory, held as "" in the
// search, is looked up.
std::string joinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// Larger files are refused before reading: no asset or stored file comes
// near it, and a damaged or hostile one must not take the memory.
constexpr uint64_t kMaxFileBytes = uint64_t(256) << 20;

// Reads a whole file; on failure says why (errno text) without logging.
bool readWhole(const std::string& path, std::vector<uint8_t>& out, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    // Callers build the text from errno as the argument, before close() runs here and can change
    // errno.
    auto fail = [&](std::string text) {
        why = std::move(text);
        ::close(fd);
        return false;
    };
    // The open descriptor is examined rather than the path, so type and size belong to the file
    // being read. The type check is needed because a folder can be opened read-only too.
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail("not a regular file");
    if (uint64_t(st.st_size) > kMaxFileBytes)
        return fail("too large (" + std::to_string(uint64_t(st.st_size)) + " bytes; the limit is 256 MB)");
    // Straight into the result; one byte more than the size, so a file that
    // grew meanwhile is noticed and read on.
    out.resize(size_t(st.st_size) + 1);
    size_t used = 0;
    for (;;) {
        // For a file of 100 bytes the buffer has 101: the first read can give 100, the next gives
        // 0 and ends the loop without growing. Only a file that fills the extra byte gets here,
        // and the buffer doubles.
        if (used == out.size()) {
            if (out.size() > kMaxFileBytes) return fail("too large (it grew past 256 MB while being read)");
            out.resize(out.size() * 2);
        }
        const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(std::strerror(errno));
        }
        if (n == 0) break;
        used += size_t(n);
    }
    ::close(fd);
    // Cuts off the spare byte and whatever the doubling added, so the size is the count of bytes
    // read.
    out.resize(used);
    return true;
}
}  // namespace

FileUtils* FileUtils::getInstance() {
    auto& p = instance();
    if (!p) p.reset(new FileUtils());
    return p.get();
}

// Destroys the object, so pointers from getInstance() are invalid afterwards; the next
// getInstance() makes a new one without the old search paths or indexes.
void FileUtils::reset() { instance().reset(); }

// A path already in the list keeps its place, even when `front` is set. When one is added, the
// remembered names are dropped, as the new folder may hold a file that now comes first.
void FileUtils::addSearchPath(const std::string& path, bool front) {
    for (const auto& p : searchPaths_)
        if (p == path) return;
    forgetFound();
    if (front)
        searchPaths_.insert(searchPaths_.begin(), path);
    else
        searchPaths_.push_back(path);
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    searchPaths_.clear();
    // Needed here as well as in addSearchPath(), which is not called when `paths` is empty.
    forgetFound();
    for (const auto& p : paths) addSearchPath(p);
}

// Gives the absolute path of the first match, or "" when there is none. An absolute name skips the
// search paths and the memory and only has to be a regular file. Misses are not remembered, so a
// file created later is found by the next call.
std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (filename.empty()) return "";
    if (isAbsolute(filename)) return isRegularFile(filename) ? filename : "";
    if (climbsOut(filename)) {
        logError(kTag, "refusing '%s': a relative name may not climb out of its folder", filename.c_str());
        return "";
    }
    // With no search paths a relative name is looked up in the working directory.
    static const std::vector<std::string> kWorkingDir{""};
    const auto& dirs = searchPaths_.empty() ? kWorkingDir : searchPaths_;
    {
        // The lock covers found_ alone and is not held during the search. Two threads may
        // therefore search for the same name at once; emplace() keeps the entry that came first.
        std::lock_guard<std::mutex> lock(foundMutex_);
        if (auto it = found_.find(filename); it != found_.end()) return it->second;
    }
    const bool plain = isPlainRelative(filename);
    for (const auto& dir : dirs) {
        // An index speaks for its whole folder: a plain name it does not list is taken as absent
        // there without asking the disk. A name such as "./a.png" could not match the list's form,
        // so it is looked up on disk even in an indexed folder.
        if (auto index = indexes_.find(dir); plain && index != indexes_.end()) {
            if (!index->second.files.count(filename)) continue;
            std::string full = index->second.absolute + "/" + filename;
            std::lock_guard<std::mutex> lock(foundMutex_);
            found_.emplace(filename, full);
            return full;
        }
        std::string candidate = joinPath(dir, filename);
        if (!isRegularFile(candidate)) continue;
        // Absolute, so that a full path handed back to us is used as it is.
        std::string full = candidate;
        // If the absolute path cannot be formed, the relative candidate is returned as it was
        // found.
        if (!isAbsolute(candidate)) {
            std::error_code ec;
            fs::path abs = fs::absolute(fs::path(candidate), ec);
            if (!ec) full = abs.lexically_normal().string();
        }
        std::lock_guard<std::mutex> lock(foundMutex_);
        found_.emplace(filename, full);
        return full;
    }
    return "";
}

// The index is stored under `folder` exactly as given, and the search finds it only by the same
// text in the search paths: "assets" and "assets/" are different keys. The absolute form, without
// a trailing slash, serves to build full paths and to recognise them in readListed().
void FileUtils::setFolderIndex(const std::string& folder, const std::vector<std::string>& files, FolderReader reader) {
    std::error_code ec;
    std::string absolute = fs::absolute(fs::path(folder), ec).lexically_normal().string();
    if (ec) {
        logError(kTag, "cannot index '%s': %s; its files are looked up one by one", folder.c_str(), ec.message().c_str());
        return;
    }
    while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
    FolderIndex& index = indexes_[folder];
    index.absolute = absolute;
    index.files = std::unordered_set<std::string>(files.begin(), files.end());
    index.reader = std::move(reader);
    // Names remembered before may have come from a disk lookup that the new list answers
    // differently.
    forgetFound();
}

// False means that no reader delivered the file, either because no folder with a reader lists it
// or because the reader itself failed; the callers then go to the disk.
bool FileUtils::readListed(const std::string& fullPath, size_t maxBytes, std::vector<uint8_t>& out) const {
    for (const auto& [folder, index] : indexes_) {
        const std::string& dir = index.absolute;
        // With the folder "/a/b" the path "/a/b/c.png" passes: it is longer than 5, has a slash at
        // index 4, and "c.png" is looked up in the list. The slash test keeps "/a/bc/d.png" from
        // matching, and the length test, coming first, keeps the index and substr() in range.
        if (!index.reader || fullPath.size() <= dir.size() + 1 || fullPath.compare(0, dir.size(), dir) != 0 ||
            fullPath[dir.size()] != '/' || !index.files.count(fullPath.substr(dir.size() + 1)))
            continue;
        return index.reader(fullPath, maxBytes, out);
    }
    return false;
}

void FileUtils::forgetFound() {
    std::lock_guard<std::mutex> lock(foundMutex_);
    found_.clear();
}

bool FileUtils::isFileExist(const std::string& filename) const {
    return !fullPathForFilename(filename).empty();
}

// Returns an absolute path where one can be formed, ending in a slash so that a file name can be
// appended directly. The folder is created on the way, and the path is returned even if that
// fails, with the failure logged.
std::string FileUtils::getWritablePath() const {
    std::string dir = writablePath_;
    if (dir.empty()) {
        // The host normally sets this; a fallback keeps tests and tools from
        // writing into the working tree.
        std::error_code ec;
        fs::path tmp = fs::temp_directory_path(ec);
        dir = (ec ? std::string("/tmp") : tmp.string()) + "/drawing-school";
    }
    std::error_code ec;
    // Absolute, so that files in it are never looked up through the search paths.
    if (dir[0] != '/') {
        fs::path abs = fs::absolute(fs::path(dir), ec);
        if (!ec) dir = abs.lexically_normal().string();
        // A failure to make the path absolute is dropped here and the relative path is used.
        ec.clear();
    }
    if (dir.back() != '/') dir += '/';
    fs::create_directories(dir, ec);
    if (ec) logError(kTag, "cannot create writable directory '%s': %s", dir.c_str(), ec.message().c_str());
    return dir;
}

void FileUtils::setWritablePath(const std::string& dir) { writablePath_ = dir; }

// The path is used as given, not looked up through the search paths.
bool FileUtils::removeFile(const std::string& path) const {
    if (!isRegularFile(path)) {
        logError(kTag, "cannot remove '%s': no such file", path.c_str());
        return false;
    }
    if (::unlink(path.c_str()) != 0) {
        logError(kTag, "cannot remove '%s': %s", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

std::optional<std::vector<uint8_t>> FileUtils::getDataFromFile(const std::string& filename) const {
    std::string full = fullPathForFilename(filename);
    if (full.empty()) {
        logError(kTag, "cannot read '%s': file not found", filename.c_str());
        return std::nullopt;
    }
    std::vector<uint8_t> data;
    std::string why;
    if (!readFile(full, data, &why)) {
        logError(kTag, "cannot read '%s': %s", full.c_str(), why.c_str());
        return std::nullopt;
    }
    return data;
}

// Takes a full path and does not log; the reason goes to *error unless that is null.
bool FileUtils::readFile(const std::string& fullPath, std::vector<uint8_t>& out, std::string* error) const {
    // One byte over the limit tells a file that is too large.
    if (readListed(fullPath, size_t(kMaxFileBytes) + 1, out)) {
        if (out.size() <= kMaxFileBytes) return true;
        out.clear();
        if (error) *error = "too large (the limit is 256 MB)";
        return false;
    }
    std::string why;
    if (readWhole(fullPath, out, why)) return true;
    if (error) *error = why;
    return false;
}

// Reads at most maxBytes from the beginning. A shorter file gives all it has and still succeeds,
// so the caller must check out.size().
bool FileUtils::readFileStart(const std::string& fullPath, size_t maxBytes, std::vector<uint8_t>& out,
                              std::string* error) const {
    auto failWith = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (readListed(fullPath, maxBytes, out)) return true;
    const int fd = ::open(fullPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failWith(std::strerror(errno));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return failWith("not a regular file");
    }
    out.resize(maxBytes);
    size_t used = 0;
    while (used < maxBytes) {
        const ssize_t n = ::read(fd, out.data() + used, maxBytes - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, because close() may overwrite errno.
            const int err = errno;
            ::close(fd);
            return failWith(std::strerror(err));
        }
        if (n == 0) break;
        used += size_t(n);
    }
    ::close(fd);
    out.resize(used);
    return true;
}

std::optional<std::string> FileUtils::getStringFromFile(const std::string& filename) const {
    auto data = getDataFromFile(filename);
    if (!data) return std::nullopt;
    return std::string(data->begin(), data->end());
}

// The target's name refers to the old content until rename() puts the complete new file in its
// place, so a failure before that leaves the old file as it was and removes the temporary one.
bool FileUtils::writeFileAtomically(const std::string& fullPath, const void* data, size_t size) {
    if (fullPath.empty() || fullPath.back() == '/') {
        logError(kTag, "cannot write '%s': not a file name", fullPath.c_str());
        return false;
    }
    // The temporary file sits next to the target so that rename() stays within
    // one file system and is atomic.
    std::string tmpl = fullPath + ".tmpXXXXXX";
    // mkostemp() writes the chosen name over the six X's, so it needs a writable, zero-terminated
    // buffer; later steps use that name.
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    // Close-on-exec, so a program started meanwhile never inherits the half-written file.
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        logError(kTag, "cannot write '%s': %s", fullPath.c_str(), std::strerror(errno));
        return false;
    }
    // For failures while the descriptor is open. Those of close() and rename() below are handled
    // apart, since the descriptor must not be closed a second time.
    auto fail = [&](const char* what) {
        int err = errno;
        ::close(fd);
        ::unlink(name.data());
        logError(kTag, "cannot write '%s': %s: %s", fullPath.c_str(), what, std::strerror(err));
        return false;
    };
    ::fchmod(fd, 0644);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t left = size;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("write");
        }
        // write() may take only part: of 10 bytes with 4 written, the next round offers the
        // remaining 6. With size 0 the loop is skipped and the file is empty.
        p += n;
        left -= size_t(n);
    }
    // The data must reach the disk before the rename does; otherwise a crash could leave the
    // target's name on a file with missing content.
    if (::fsync(fd) != 0) return fail("fsync");
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(name.data());
        logError(kTag, "cannot write '%s': close: %s", fullPath.c_str(), std::strerror(err));
        return false;
    }
    if (::rename(name.data(), fullPath.c_str()) != 0) {
        int err = errno;
        ::unlink(name.data());
        logError(kTag, "cannot write '%s': rename: %s", fullPath.c_str(), std::strerror(err));
        return false;
    }
    // Make the rename itself durable; failure here does not undo the write.
    std::string dir = fs::path(fullPath).parent_path().string();
    // A bare file name has an empty parent path, which stands for the working directory.
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// Fills `out` only once everything has succeeded; on failure it keeps its former content.
bool FileUtils::readValueMap(const std::string& filename, ValueMap& out, std::string* error) const {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    std::string full = fullPathForFilename(filename);
    if (full.empty()) return fail("file not found");
    std::vector<uint8_t> data;
    std::string why;
    if (!readWhole(full, data, why)) return fail(why);
    Value root;
    if (!plist::parse(std::string(data.begin(), data.end()), root, &why)) return fail("malformed property list: " + why);
    // getMap() gives null when the root is some other kind of value. The map can be moved out
    // because `root` is local and not used again.
    ValueMap* map = root.getMap();
    if (!map) return fail("malformed property list: the root is not a dictionary");
    out = std::move(*map);
    return true;
}

// A failed read is logged and gives an empty map, just as an empty dictionary does; a caller that
// must tell them apart uses readValueMap().
ValueMap FileUtils::getValueMapFromFile(const std::string& filename) const {
    ValueMap map;
    std::string why;
    if (!readValueMap(filename, map, &why)) {
        logError(kTag, "cannot read property list '%s': %s", filename.c_str(), why.c_str());
        return {};
    }
    return map;
}

}  // namespace eng
