#pragma once
// A fresh folder under the system's temporary folder, removed with all it holds on
// destruction. Needs nothing but the standard library, so any test can use it.
#include <string>

namespace rbtest {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // A path inside the folder.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace rbtest
