#pragma once
// Asset lookup and the writable directory. Relative paths resolve against the
// search paths in order; absolute paths are used as they are.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/base/value.h"

namespace eng {

class FileUtils {
public:
    static FileUtils* getInstance();
    static void reset();  // back to no search paths (tests)

    void addSearchPath(const std::string& path, bool front = false);
    void setSearchPaths(const std::vector<std::string>& paths);
    const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }
    // The full (absolute) path of an existing regular file, or "" when it is
    // found nowhere. A relative name is joined to each search path in turn (to
    // the working directory when there are none); a name with a ".." step is
    // refused, so data files cannot reach outside the asset folders. A
    // relative name once found is remembered until the search paths change
    // (the asset folders do not change while the game runs), so asking again
    // costs no file-system call: in the browser each one is a call into
    // JavaScript's file system that makes garbage for its collector.
    std::string fullPathForFilename(const std::string& filename) const;
    bool isFileExist(const std::string& filename) const;
    // The regular files of a folder that does not change while the game runs
    // (the web build's packed assets), named relative to it ("a/b.png"): a
    // plain name ("a/b.png", no "." step, no doubled or trailing "/") looked
    // up in a search path spelt as `folder` is answered from this list,
    // found or not, with no file-system call. Replaces an earlier list for
    // the same folder; kept across changes of the search paths.
    // `reader`, when given, reads the listed files instead of the file system
    // (the web page's packed assets are in the page's memory already; each
    // file-system call is several calls into JavaScript): the first maxBytes
    // bytes of the file at the full path into `out`, or false, and the file
    // system reads it instead. Reads of a full path spelt as the index spells
    // it (its full path, "/", a listed name) are the ones given to it.
    using FolderReader = std::function<bool(const std::string& fullPath, size_t maxBytes, std::vector<uint8_t>& out)>;
    void setFolderIndex(const std::string& folder, const std::vector<std::string>& files, FolderReader reader = {});

    // Ends with '/'. Created on first use.
    std::string getWritablePath() const;
    void setWritablePath(const std::string& dir);

    // `path` is a full path (for example getWritablePath() + name); never a folder.
    bool removeFile(const std::string& path) const;
    std::optional<std::vector<uint8_t>> getDataFromFile(const std::string& filename) const;
    std::optional<std::string> getStringFromFile(const std::string& filename) const;
    // The whole file at `fullPath` (used as it is, no search paths), without
    // logging: false and the reason in *error. Files over 256 MB are refused;
    // every read of a file goes through here.
    bool readFile(const std::string& fullPath, std::vector<uint8_t>& out, std::string* error) const;
    // The same for the first maxBytes bytes only (fewer when the file is
    // shorter), for readers of a file's header.
    bool readFileStart(const std::string& fullPath, size_t maxBytes, std::vector<uint8_t>& out,
                       std::string* error) const;
    // Writes to a temporary file in the same folder, flushes, then renames, so
    // a reader never sees a half-written file. On failure the temporary file
    // is removed and one line names the file and the reason. Uses no state of
    // the instance, so background writers may call it at any time.
    static bool writeFileAtomically(const std::string& fullPath, const void* data, size_t size);

    // XML property list whose root is a dictionary; empty (and a log line naming
    // the file and the problem) when the file is missing or malformed.
    ValueMap getValueMapFromFile(const std::string& filename) const;
    // The same without logging: false and the problem in *error (for callers
    // that write their own, more specific line).
    bool readValueMap(const std::string& filename, ValueMap& out, std::string* error) const;

private:
    void forgetFound();

    std::vector<std::string> searchPaths_;
    mutable std::mutex foundMutex_;
    mutable std::unordered_map<std::string, std::string> found_;  // relative name -> full path
    // True when an index's reader read the file.
    bool readListed(const std::string& fullPath, size_t maxBytes, std::vector<uint8_t>& out) const;

    struct FolderIndex {
        std::string absolute;  // the folder's full path, no trailing '/'
        std::unordered_set<std::string> files;
        FolderReader reader;   // may be empty
    };
    std::unordered_map<std::string, FolderIndex> indexes_;  // by the folder as the search paths spell it
    std::string writablePath_;
};

}  // namespace eng
