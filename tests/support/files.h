#pragma once
// Scratch folders and whole-file reading and writing for tests.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes the bytes, making the folders on the way.
inline void writeFile(const std::filesystem::path& p, const std::string& content) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}
inline void writeFile(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    writeFile(p, std::string(bytes.begin(), bytes.end()));
}

// A fresh folder under the system's temporary folder (its own name, made
// with mkdtemp), removed with everything in it when the object goes.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "ds-test-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data())) path_ = buf.data();
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // Absolute path of a name inside the folder.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Writes a file (making its folders); returns its absolute path.
    std::string write(const std::string& name, const std::string& content) const {
        writeFile(*this / name, content);
        return *this / name;
    }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        writeFile(*this / name, bytes);
        return *this / name;
    }

    // The names in the folder (or in a sub-folder), in no particular order.
    std::vector<std::string> listNames(const std::string& sub = "") const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(sub.empty() ? path_ : *this / sub, ec))
            names.push_back(e.path().filename().string());
        return names;
    }

private:
    std::string path_;
};

}  // namespace testsupport
